// Result codes of the automation layer. The values are the ones callers of the platform's
// automation interfaces know, so that a failure reads the same here as there.
#pragma once

#include <cstdint>
#include <string>

namespace automation {

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using LCID = std::uint32_t;

// The test is on the sign bit alone, so S_FALSE (1) counts as success just as S_OK (0) does; code
// that must tell the two apart has to compare with the constant.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// The failure codes have their top bit set and do not fit a signed 32-bit integer, so the cast
// wraps them to negative values, which is what FAILED looks for: 0x80004005 becomes -2147467259.
// ErrorTextOf casts back to unsigned before it compares.
constexpr HRESULT MakeHresult(std::uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
// Codes of the form 0x8007nnnn carry a Win32 error number in their low 16 bits: 0x0005 is error 5,
// 0x000E is 14 and 0x0057 is 87.
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);

inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003);
// ErrorTextOf gives this code the text "Argument not optional"; DISP_E_PARAMNOTOPTIONAL, despite
// its name, has no text there.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008);
// Says that the called member itself failed; its own code and text travel in EXCEPINFO, so a
// caller has to look there for the cause.
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHresult(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000F);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
// RegEdit returns this before it runs the edit, when the file cannot be read or parsed, and leaves
// the file as it was.
inline constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHresult(0x80040151);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201);

inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);

// Run-time errors of the automation language (facility "control"): they have no DISP_E_ code.
inline constexpr HRESULT CTL_E_OBJECTNOTSET = MakeHresult(0x800A005B);         // error 91
// The low 16 bits hold the language's error number in hex: 0x005E is 94, and 0x01B6 below is 438.
inline constexpr HRESULT CTL_E_INVALIDUSEOFNULL = MakeHresult(0x800A005E);     // error 94
inline constexpr HRESULT CTL_E_OBJECTDOESNTSUPPORT = MakeHresult(0x800A01B6);  // error 438

// The constant's name for a known code ("DISP_E_EXCEPTION"), else "0x800A0009"-style hex.
std::string HresultName(HRESULT hr);
// Eight upper-case hex digits with the 0x prefix.
std::string HresultHex(HRESULT hr);

}  // namespace automation
