// autoinvoke: creates a registered automation class by its programmatic identifier and calls one
// member by name with typed arguments, the way a script host would; then prints the values of the
// by-reference arguments, the return value, or the failure with its exception information.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "automation/automation.h"

using namespace automation;
using autoinvoke::Argument;
using autoinvoke::Integer;
using autoinvoke::ParseArgument;
using autoinvoke::UsageError;

namespace {

// The exit statuses listed at the end are the values Run and main return, so a change to either
// has to be made here too.
constexpr const char* kUsage = R"(usage: autoinvoke [options] PROGID MEMBER [ARG...]

Creates PROGID (looked up without regard to case) for IDispatch, looks up MEMBER (or uses
#DISPID, e.g. #0x60030013) and invokes it as a method with the arguments in order. Prints each
by-reference argument after the call ("arg N (type&) = value"), the return value
("result = value"), or the failure ("failed: ..." and "exception: ...").

arguments:
  TYPE:VALUE        a value: i1 ui1 i2 ui2 i4 ui4 i8 r4 r8 bool bstr error (an SCODE)
  TYPE&:VALUE       the same in a variable passed by reference (VT_BYREF); e.g. 'bstr&:' is a
                    reference to an empty string
  var&:ARG          a VARIANT variable holding ARG, by reference (VT_VARIANT|VT_BYREF)
  null  empty       Null and Empty (also 'null&:' / 'empty&:' for VARIANT variables holding them)
  missing           an omitted optional argument (VT_ERROR DISP_E_PARAMNOTFOUND)
  disp:host         an object offering RegisterProfileAs (it prints each call)
  disp:bare         an object without members;  disp:nothing  a null object
  array:[A,B,...]   a one-dimensional array of VARIANT, lower bound 0; elements are ARGs
  array@L:[...]     lower bound L; nested lists add dimensions: array@1,0:[[i4:1,i4:2],[i4:3,i4:4]]
  array&:[...]      the array by reference (VT_ARRAY|VT_VARIANT|VT_BYREF)
  A bstr value is taken as written (spaces kept); inside an array it ends at the next ',' or ']'
  unless written in double quotes with \" \\ \n \r \t \xHH \uHHHH escapes.

options:
  --registry FILE   class registry file (default: $BARLOG_AUTOMATION_REGISTRY, else the user's)
  --lcid N          locale identifier for argument conversion (default 0x400, the user's)
  --raw N           print only the final value of argument N (0: the return value), unescaped
  -h, --help        this text

exit status: 0 success, 1 the call failed, 2 bad usage, 3 the class was not created,
  4 the member name is unknown
)";

// ---- printing ------------------------------------------------------------------------------------

std::string Escape(std::u16string_view text)
{
    std::string out = "\"";
    // The loop walks UTF-8 bytes, not characters. Bytes from 0x80 up are tested as unsigned and so
    // pass through unchanged; with a signed char they would compare below 0x20 and be printed as
    // escapes.
    for (char c : ToUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Declared ahead because Format and FormatArray call each other: an array's elements may be arrays
// themselves.
std::string Format(const VARIANT& v);

// Prints the bounds of each dimension, then the elements in one flat list in the order they lie in
// memory. A two-by-two array built with array@1,0 starts with "array [1..2,0..1] {" and lists four
// elements.
std::string FormatArray(SAFEARRAY* psa)
{
    if (!psa) return "array (none)";
    std::string out = "array [";
    UINT dims = SafeArrayGetDim(psa);
    std::size_t count = 1;
    for (UINT d = 1; d <= dims; ++d) {
        LONG lo = 0, hi = 0;
        SafeArrayGetLBound(psa, d, &lo);
        SafeArrayGetUBound(psa, d, &hi);
        out += (d > 1 ? "," : "") + std::to_string(lo) + ".." + std::to_string(hi);
        // The element count is the product of the extents: 1..2 and 0..1 give 2 * 2 = 4. An empty
        // dimension has its upper bound one below the lower, which makes the product 0.
        count *= static_cast<std::size_t>(hi - lo + 1);
    }
    out += "] {";
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(psa, &vt);
    void* data = nullptr;
    SafeArrayAccessData(psa, &data);
    // Only VARIANT elements can be handed to Format. For another element type the loop does not
    // run, and the bounds are followed by empty braces.
    for (std::size_t i = 0; i < count && vt == VT_VARIANT; ++i)
        out += (i ? ", " : "") + Format(static_cast<VARIANT*>(data)[i]);
    SafeArrayUnaccessData(psa);
    return out + "}";
}

std::string Format(const VARIANT& v)
{
    // This test has to come before the array test: an array by reference carries both flags, and
    // its parray member is not the array itself. The referenced value is copied into a local
    // Variant and formatted from there.
    if (v.vt & VT_BYREF) {
        Variant value;
        if (FAILED(VariantCopyInd(&value, &v))) return "(unreadable reference)";
        return Format(value);
    }
    if (v.vt & VT_ARRAY) return FormatArray(v.parray);
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_BSTR: return "bstr " + Escape(BstrView(v.bstrVal));
    case VT_DISPATCH: return v.pdispVal ? "disp (object)" : "disp nothing";
    case VT_UNKNOWN: return v.punkVal ? "unknown (object)" : "unknown nothing";
    case VT_ERROR: return "error " + HresultName(v.scode);
    case VT_BOOL: return std::string("bool ") + (v.boolVal ? "true" : "false");
    default: {
        Variant text;
        // The invariant locale keeps the printed numbers the same whatever the user's settings or
        // --lcid say. A value that cannot be turned into text shows its type name alone.
        if (FAILED(VariantChangeTypeEx(&text, &v, LOCALE_INVARIANT, 0, VT_BSTR))) return VarTypeName(v.vt);
        return VarTypeName(v.vt) + " " + ToUtf8(BstrView(text.bstrVal));
    }
    }
}

// Writes the bare value without type name, quotes, escapes or a final line end, so that a script
// can take the output as it is. A value with no text form falls back to what Format shows.
void PrintRaw(const VARIANT& v)
{
    Variant value;
    VariantCopyInd(&value, &v);
    std::string out;
    if (value.vt == VT_BSTR) {
        out = ToUtf8(BstrView(value.bstrVal));
    } else {
        Variant text;
        if (SUCCEEDED(VariantChangeTypeEx(&text, &value, LOCALE_INVARIANT, 0, VT_BSTR)))
            out = ToUtf8(BstrView(text.bstrVal));
        else
            out = Format(value);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int Run(int argc, char** argv)
{
    LCID lcid = LOCALE_USER_DEFAULT;
    // Optional because 0 is a real choice, the return value, and cannot also mean that --raw was
    // not given.
    std::optional<int> raw;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            // Help ends the run at once, so arguments after it are not looked at.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--registry") {
            if (i + 1 == argc) throw UsageError("--registry needs a FILE");
            SetRegistryPath(argv[++i]);
        } else if (a == "--lcid" && i + 1 < argc) {
            lcid = Integer<std::uint32_t>(argv[++i]);
        } else if (a == "--raw" && i + 1 < argc) {
            raw = Integer<int>(argv[++i]);
        } else if (a == "--") {
            for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) throw UsageError("PROGID and MEMBER are needed");
    const std::u16string progId = FromUtf8(positional[0]);
    const std::string member = positional[1];
    std::vector<std::unique_ptr<Argument>> args;
    for (std::size_t i = 2; i < positional.size(); ++i) {
        // Each Argument gets its own allocation because passed may point at variable inside the
        // same object. Stored directly in the vector, the objects would move when it grows and
        // leave those pointers dangling.
        args.push_back(std::make_unique<Argument>());
        ParseArgument(positional[i], *args.back());
    }
    // Arguments count from 1 and 0 is the return value, so with two arguments 0 to 2 are accepted.
    // Checking here reports the mistake before any object is created or called.
    if (raw && (*raw < 0 || static_cast<std::size_t>(*raw) > args.size())) throw UsageError("--raw names no argument");

    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    ComPtr<IDispatch> object;
    // A failed lookup skips the creation and keeps its own hr, so the block below reports either
    // failure.
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              object.OutVoid());
    if (FAILED(hr)) {
        std::fprintf(stderr, "autoinvoke: cannot create %s: %s %s\n", positional[0].c_str(), HresultHex(hr).c_str(),
                     HresultName(hr).c_str());
        ErrorRecord why;
        if (TakeErrorInfo(why) && !why.description.empty())
            std::fprintf(stderr, "autoinvoke: %s\n", ToUtf8(why.description).c_str());
        std::fprintf(stderr, "autoinvoke: class registry: %s\n", RegistryPath().c_str());
        return 3;
    }

    DISPID dispid = DISPID_UNKNOWN;
    if (!member.empty() && member[0] == '#') {
        // Read as unsigned so that identifiers with the top bit set can be written in hex:
        // #0xFFFFFFFC becomes -4 through the cast. The form #-4 is refused as out of range.
        dispid = static_cast<DISPID>(Integer<std::uint32_t>(std::string_view(member).substr(1)));
    } else {
        std::u16string name = FromUtf8(member);
        LPOLESTR p = name.data();
        hr = object->GetIDsOfNames(IID_NULL, &p, 1, lcid, &dispid);
        if (FAILED(hr)) {
            std::fprintf(stderr, "autoinvoke: no member %s: %s %s\n", member.c_str(), HresultHex(hr).c_str(),
                         HresultName(hr).c_str());
            return 4;
        }
    }

    std::vector<VARIANT> reversed;
    // DISPPARAMS holds its arguments last first, so the list is filled from the back. These are
    // copies of the VARIANT structures alone; args must outlive the call and the printing, because
    // by-reference entries point into it.
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back((*it)->passed);
    DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant result;
    EXCEPINFO ei{};
    // Starts at the largest UINT, which is never below the argument count, so the report further
    // down can tell whether the callee set an index.
    UINT argErr = UINT(-1);
    hr = object->Invoke(dispid, IID_NULL, lcid, DISPATCH_METHOD, &dp, &result, &ei, &argErr);
    // A server may leave the exception details to a callback; it has to run before any field of ei
    // is read.
    if (hr == DISP_E_EXCEPTION && ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);

    if (raw) {
        if (SUCCEEDED(hr)) PrintRaw(*raw == 0 ? static_cast<const VARIANT&>(result) : args[*raw - 1]->passed);
    } else {
        // By-reference arguments are printed even when the call failed, since the callee may have
        // changed them before it gave up.
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i]->byRef)
                std::printf("arg %zu (%s&) = %s\n", i + 1, VarTypeName(args[i]->declared).c_str(),
                            Format(args[i]->passed).c_str());
        if (SUCCEEDED(hr)) std::printf("result = %s\n", Format(result).c_str());
    }
    int status = 0;
    if (FAILED(hr)) {
        status = 1;
        std::fprintf(stderr, "failed: %s %s\n", HresultHex(hr).c_str(), HresultName(hr).c_str());
        if (hr == DISP_E_EXCEPTION) {
            // A server fills in either scode or the older wCode. A wCode is placed in the 0x800A
            // range: 1001 (0x3E9) becomes 0x800A03E9.
            SCODE code = ei.scode ? ei.scode : MakeHresult(0x800A0000u | ei.wCode);
            std::fprintf(stderr, "exception: %s %s %s (source %s)\n", HresultHex(code).c_str(),
                         HresultName(code).c_str(), Escape(BstrView(ei.bstrDescription)).c_str(),
                         ToUtf8(BstrView(ei.bstrSource)).c_str());
        } else if (argErr < reversed.size()) {
            // Turns the index into the reversed list back into the command line's numbering: of
            // three arguments, index 0 is argument 3 and index 2 is argument 1.
            std::fprintf(stderr, "argument: %u\n", static_cast<unsigned>(reversed.size() - argErr));
        }
    }
    // The strings in ei belong to the caller, and the messages above still read them, so they are
    // released last.
    ClearExcepInfo(&ei);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    CoInitialize(nullptr);
    int status;
    try {
        // Everything Run creates, the automation object included, is released when it returns or
        // throws, and therefore before CoUninitialize below.
        status = Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "autoinvoke: %s\n(autoinvoke --help shows the argument syntax)\n", e.what());
        status = 2;
    }
    CoUninitialize();
    return status;
}
