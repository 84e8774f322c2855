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

#include "automation/automation.h"

using namespace automation;

namespace {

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

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- values ------------------------------------------------------------------------------------

std::u16string Unescape(std::string_view s) {
    // s is the text between the quotes.
    std::string utf8;
    std::u16string out;
    auto flush = [&] { out += FromUtf8(utf8); utf8.clear(); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') { utf8 += s[i]; continue; }
        if (++i >= s.size()) throw UsageError("a string ends in a backslash");
        char e = s[i];
        auto hex = [&](std::size_t n) {
            if (i + n >= s.size()) throw UsageError("an escape is cut short");
            unsigned v = 0;
            auto r = std::from_chars(s.data() + i + 1, s.data() + i + 1 + n, v, 16);
            if (r.ptr != s.data() + i + 1 + n) throw UsageError("bad escape in a string");
            i += n;
            return v;
        };
        switch (e) {
        case 'n': utf8 += '\n'; break;
        case 'r': utf8 += '\r'; break;
        case 't': utf8 += '\t'; break;
        case 'x': flush(); out += static_cast<char16_t>(hex(2)); break;
        case 'u': flush(); out += static_cast<char16_t>(hex(4)); break;
        default: utf8 += e; break;
        }
    }
    flush();
    return out;
}

std::u16string TextValue(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return Unescape(v.substr(1, v.size() - 2));
    return FromUtf8(v);
}

template <class T>
T Integer(std::string_view v) {
    T out{};
    std::string_view digits = v;
    int base = 10;
    bool neg = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        neg = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long wide = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), wide, base);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw UsageError("not an integer: " + std::string(v));
    if (neg) wide = -wide;
    if (wide < static_cast<long long>(std::numeric_limits<T>::min()) ||
        (wide > 0 && static_cast<unsigned long long>(wide) > std::numeric_limits<T>::max()))
        throw UsageError("out of range: " + std::string(v));
    out = static_cast<T>(wide);
    return out;
}

double Real(std::string_view v) {
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        throw UsageError("not a number: " + std::string(v));
    return d;
}

// Splits the inside of a [...] list at top-level commas (outside brackets and quotes).
std::vector<std::string_view> SplitList(std::string_view s) {
    std::vector<std::string_view> items;
    if (s.empty()) return items;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth < 0) throw UsageError("unbalanced ']'");
        } else if (c == ',' && depth == 0) {
            items.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (depth != 0 || quoted) throw UsageError("unbalanced '[' or '\"'");
    items.push_back(s.substr(start));
    return items;
}

bool IsList(std::string_view s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }

IDispatch* MakeHostObject() {
    return SimpleDispatchBuilder()
        .Method(u"RegisterProfileAs",
                [](std::span<VARIANT* const> args, VARIANT*) {
                    std::u16string text;
                    if (!args.empty()) VarToText(*args[0], text);
                    std::printf("host: RegisterProfileAs(\"%s\")\n", ToUtf8(text).c_str());
                    return S_OK;
                })
        .Create();
}

void ParseValue(std::string_view text, VARIANT& out);

// An array of VARIANT from "[...]" (nested lists: more dimensions) and the lower bounds.
SAFEARRAY* ParseArray(std::string_view list, const std::vector<LONG>& lower) {
    if (!IsList(list)) throw UsageError("an array value is written [A,B,...]");
    // Dimensions from the nesting: a list whose items are all lists has another dimension.
    std::vector<ULONG> extents;
    std::string_view probe = list;
    while (IsList(probe)) {
        auto items = SplitList(probe.substr(1, probe.size() - 2));
        extents.push_back(static_cast<ULONG>(items.size()));
        if (items.empty() || !IsList(items[0])) break;
        probe = items[0];
    }
    std::vector<SAFEARRAYBOUND> bounds(extents.size());
    for (std::size_t d = 0; d < extents.size(); ++d) {
        bounds[d] = {extents[d], d < lower.size() ? lower[d] : 0};
        // Every index, up to the last, must be a LONG.
        if (extents[d] > 0 && static_cast<long long>(bounds[d].lLbound) + extents[d] - 1 >
                                  std::numeric_limits<LONG>::max())
            throw UsageError("the array's last index is past " +
                             std::to_string(std::numeric_limits<LONG>::max()));
    }
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
    if (!psa) throw UsageError("cannot create the array");
    std::vector<LONG> index(extents.size());  // leftmost dimension first
    try {
        auto fill = [&](auto& self, std::string_view l, std::size_t dim) -> void {
            auto items = SplitList(l.substr(1, l.size() - 2));
            if (items.size() != extents[dim]) throw UsageError("array rows differ in length");
            for (std::size_t k = 0; k < items.size(); ++k) {
                index[dim] = bounds[dim].lLbound + static_cast<LONG>(k);
                if (dim + 1 < extents.size()) {
                    if (!IsList(items[k])) throw UsageError("array rows differ in depth");
                    self(self, items[k], dim + 1);
                } else {
                    Variant v;
                    ParseValue(items[k], v);
                    std::vector<LONG> rightmostFirst(index.rbegin(), index.rend());
                    SafeArrayPutElement(psa, rightmostFirst.data(), &v);
                }
            }
        };
        fill(fill, list, 0);
    } catch (...) {
        SafeArrayDestroy(psa);
        throw;
    }
    return psa;
}

// Splits "type[@bounds][&]:value"; keywords without a colon have an empty value.
struct TypedText {
    std::string type;
    std::vector<LONG> lower;
    bool byRef = false;
    std::string_view value;
};

TypedText SplitTypedText(std::string_view s) {
    TypedText sp;
    std::size_t colon = s.find(':');
    std::string_view head = colon == std::string_view::npos ? s : s.substr(0, colon);
    sp.value = colon == std::string_view::npos ? std::string_view{} : s.substr(colon + 1);
    if (!head.empty() && head.back() == '&') {
        sp.byRef = true;
        head.remove_suffix(1);
    }
    std::size_t at = head.find('@');
    if (at != std::string_view::npos) {
        for (std::string_view b : SplitList(head.substr(at + 1))) sp.lower.push_back(Integer<LONG>(b));
        head = head.substr(0, at);
    }
    sp.type = std::string(head);
    for (char& c : sp.type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (sp.type.empty()) throw UsageError("an argument needs a type: " + std::string(s));
    return sp;
}

void ParseValue(std::string_view s, VARIANT& out) {
    VariantClear(&out);
    TypedText sp = SplitTypedText(s);
    if (sp.byRef) throw UsageError("by-reference values are arguments, not array elements: " + std::string(s));
    const std::string& t = sp.type;
    std::string_view v = sp.value;
    if (t == "i1") { out.vt = VT_I1; out.cVal = Integer<std::int8_t>(v); }
    else if (t == "ui1") { out.vt = VT_UI1; out.bVal = Integer<std::uint8_t>(v); }
    else if (t == "i2") { out.vt = VT_I2; out.iVal = Integer<std::int16_t>(v); }
    else if (t == "ui2") { out.vt = VT_UI2; out.uiVal = Integer<std::uint16_t>(v); }
    else if (t == "i4") { out.vt = VT_I4; out.lVal = Integer<std::int32_t>(v); }
    else if (t == "ui4") { out.vt = VT_UI4; out.ulVal = Integer<std::uint32_t>(v); }
    else if (t == "i8") { out.vt = VT_I8; out.llVal = Integer<std::int64_t>(v); }
    else if (t == "r4") { out.vt = VT_R4; out.fltVal = static_cast<float>(Real(v)); }
    else if (t == "r8") { out.vt = VT_R8; out.dblVal = Real(v); }
    else if (t == "error") { out.vt = VT_ERROR; out.scode = static_cast<SCODE>(Integer<std::uint32_t>(v)); }
    else if (t == "bool") {
        if (v == "true" || v == "-1") { out.vt = VT_BOOL; out.boolVal = VARIANT_TRUE; }
        else if (v == "false" || v == "0") { out.vt = VT_BOOL; out.boolVal = VARIANT_FALSE; }
        else throw UsageError("bool is true, false, -1 or 0: " + std::string(s));
    } else if (t == "bstr") {
        out.bstrVal = AllocBstr(TextValue(v));
        out.vt = VT_BSTR;
    } else if (t == "null") { out.vt = VT_NULL; }
    else if (t == "empty") { out.vt = VT_EMPTY; }
    else if (t == "missing") { out.vt = VT_ERROR; out.scode = DISP_E_PARAMNOTFOUND; }
    else if (t == "disp") {
        out.vt = VT_DISPATCH;
        if (v == "host") out.pdispVal = MakeHostObject();
        else if (v == "bare") out.pdispVal = SimpleDispatchBuilder().Create();
        else if (v == "nothing") out.pdispVal = nullptr;
        else throw UsageError("disp is host, bare or nothing: " + std::string(s));
    } else if (t == "array") {
        out.parray = ParseArray(v, sp.lower);
        out.vt = VT_ARRAY | VT_VARIANT;
    } else {
        throw UsageError("unknown type '" + t + "' in " + std::string(s));
    }
}

// One command-line argument: the VARIANT passed, and for by-reference arguments the caller's
// variable it points to.
struct Argument {
    Variant variable;  // the value, or the variable a reference points to
    VARIANT passed{};
    bool byRef = false;
    VARTYPE declared = VT_EMPTY;  // the type of the variable, for printing
};

void ParseArgument(std::string_view s, Argument& a) {
    TypedText sp = SplitTypedText(s);
    a.byRef = sp.byRef;
    if (!sp.byRef) {
        ParseValue(s, a.variable);
        a.passed = a.variable;  // a shallow view; the variable owns the value
        return;
    }
    if (sp.type == "var") {
        ParseValue(sp.value, a.variable);
        a.passed.vt = VT_VARIANT | VT_BYREF;
        a.passed.pvarVal = &a.variable;
        a.declared = VT_VARIANT;
        return;
    }
    if (sp.type == "null" || sp.type == "empty") {  // a VARIANT variable holding them
        a.variable.vt = sp.type == "null" ? VT_NULL : VT_EMPTY;
        a.passed.vt = VT_VARIANT | VT_BYREF;
        a.passed.pvarVal = &a.variable;
        a.declared = VT_VARIANT;
        return;
    }
    // The same value by reference: the reference points into the variable's own storage.
    std::string byValue(s);
    byValue.erase(byValue.find('&'), 1);
    ParseValue(byValue, a.variable);
    a.declared = a.variable.vt;
    a.passed.vt = static_cast<VARTYPE>(a.variable.vt | VT_BYREF);
    if (a.variable.vt & VT_ARRAY) a.passed.pparray = &a.variable.parray;
    else if (a.variable.vt == VT_BSTR) a.passed.pbstrVal = &a.variable.bstrVal;
    else if (a.variable.vt == VT_DISPATCH) a.passed.ppdispVal = &a.variable.pdispVal;
    else a.passed.byref = &a.variable.llVal;  // the union's start: every scalar lives there
}

// ---- printing ------------------------------------------------------------------------------------

std::string Escape(std::u16string_view text) {
    std::string out = "\"";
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

std::string Format(const VARIANT& v);

std::string FormatArray(SAFEARRAY* psa) {
    if (!psa) return "array (none)";
    std::string out = "array [";
    UINT dims = SafeArrayGetDim(psa);
    std::size_t count = 1;
    for (UINT d = 1; d <= dims; ++d) {
        LONG lo = 0, hi = 0;
        SafeArrayGetLBound(psa, d, &lo);
        SafeArrayGetUBound(psa, d, &hi);
        out += (d > 1 ? "," : "") + std::to_string(lo) + ".." + std::to_string(hi);
        count *= static_cast<std::size_t>(hi - lo + 1);
    }
    out += "] {";
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(psa, &vt);
    void* data = nullptr;
    SafeArrayAccessData(psa, &data);
    for (std::size_t i = 0; i < count && vt == VT_VARIANT; ++i)
        out += (i ? ", " : "") + Format(static_cast<VARIANT*>(data)[i]);
    SafeArrayUnaccessData(psa);
    return out + "}";
}

std::string Format(const VARIANT& v) {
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
        if (FAILED(VariantChangeTypeEx(&text, &v, LOCALE_INVARIANT, 0, VT_BSTR))) return VarTypeName(v.vt);
        return VarTypeName(v.vt) + " " + ToUtf8(BstrView(text.bstrVal));
    }
    }
}

void PrintRaw(const VARIANT& v) {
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

int Run(int argc, char** argv) {
    LCID lcid = LOCALE_USER_DEFAULT;
    std::optional<int> raw;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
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
        args.push_back(std::make_unique<Argument>());
        ParseArgument(positional[i], *args.back());
    }
    if (raw && (*raw < 0 || static_cast<std::size_t>(*raw) > args.size()))
        throw UsageError("--raw names no argument");

    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    ComPtr<IDispatch> object;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              object.outVoid());
    if (FAILED(hr)) {
        std::fprintf(stderr, "autoinvoke: cannot create %s: %s %s\n", positional[0].c_str(),
                     HresultHex(hr).c_str(), HresultName(hr).c_str());
        ErrorRecord why;
        if (TakeErrorInfo(why) && !why.description.empty())
            std::fprintf(stderr, "autoinvoke: %s\n", ToUtf8(why.description).c_str());
        std::fprintf(stderr, "autoinvoke: class registry: %s\n", RegistryPath().c_str());
        return 3;
    }

    DISPID dispid = DISPID_UNKNOWN;
    if (!member.empty() && member[0] == '#') {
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
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back((*it)->passed);
    DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant result;
    EXCEPINFO ei{};
    UINT argErr = UINT(-1);
    hr = object->Invoke(dispid, IID_NULL, lcid, DISPATCH_METHOD, &dp, &result, &ei, &argErr);
    if (hr == DISP_E_EXCEPTION && ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);

    if (raw) {
        if (SUCCEEDED(hr)) PrintRaw(*raw == 0 ? static_cast<const VARIANT&>(result) : args[*raw - 1]->passed);
    } else {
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
            SCODE code = ei.scode ? ei.scode : MakeHresult(0x800A0000u | ei.wCode);
            std::fprintf(stderr, "exception: %s %s %s (source %s)\n", HresultHex(code).c_str(),
                         HresultName(code).c_str(), Escape(BstrView(ei.bstrDescription)).c_str(),
                         ToUtf8(BstrView(ei.bstrSource)).c_str());
        } else if (argErr < reversed.size()) {
            std::fprintf(stderr, "argument: %u\n", static_cast<unsigned>(reversed.size() - argErr));
        }
    }
    ClearExcepInfo(&ei);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    int status;
    try {
        status = Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "autoinvoke: %s\n(autoinvoke --help shows the argument syntax)\n", e.what());
        status = 2;
    }
    CoUninitialize();
    return status;
}
