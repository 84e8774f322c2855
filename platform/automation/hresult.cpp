/*
 * Turns result codes into text: a code in the table gives its symbolic name, any other its
 * hexadecimal form, so a lookup always yields something printable.
 */
#include "automation/hresult.h"

#include <cstdio>

namespace automation {

std::string HresultHex(HRESULT hr)
{
    char buf[16];
    // The cast gives %X the unsigned argument it expects; a failure code is negative as an
    // HRESULT, and E_FAIL prints as 0x80004005. Ten characters and the NUL fit in buf.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string HresultName(HRESULT hr)
{
    struct Entry {
        HRESULT hr;
        const char* name;
    };
    // Searched in order, so if two entries shared a value, the earlier name would win.
    static constexpr Entry names[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_ABORT, "E_ABORT"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_ACCESSDENIED, "E_ACCESSDENIED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE"},
        {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
        {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
        {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
        {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
        {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
        {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
        {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
        {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
        {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
        {DISP_E_BADINDEX, "DISP_E_BADINDEX"},
        {DISP_E_UNKNOWNLCID, "DISP_E_UNKNOWNLCID"},
        {DISP_E_ARRAYISLOCKED, "DISP_E_ARRAYISLOCKED"},
        {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
        {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
        {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
        {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
        {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
        {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
        {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
        {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
        {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
        {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
        {CTL_E_OBJECTNOTSET, "CTL_E_OBJECTNOTSET"},
        {CTL_E_INVALIDUSEOFNULL, "CTL_E_INVALIDUSEOFNULL"},
        {CTL_E_OBJECTDOESNTSUPPORT, "CTL_E_OBJECTDOESNTSUPPORT"},
    };
    // Compares the whole value, not just the failure bit: S_FALSE has its own name, while a
    // success code outside the table, such as 2, comes out as 0x00000002.
    for (const Entry& e : names)
        if (e.hr == hr) return e.name;
    return HresultHex(hr);
}

}  // namespace automation
