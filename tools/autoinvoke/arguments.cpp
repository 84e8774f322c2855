/*
 * Turns the written form of a call argument, such as i4:5 or array:[bstr:a,bstr:b], into a VARIANT
 * and, for by-reference arguments, a second VARIANT that points into the first. ParseArgument is
 * the entry: it splits off the type, then leaves the value to ParseValue, which calls ParseArray
 * for lists, which in turn calls ParseValue for the elements. Malformed text ends in a UsageError.
 * The pieces are string_views into the caller's text, so that text has to outlive the parsing.
 */
#include "arguments.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace autoinvoke {

namespace {

std::u16string Unescape(std::string_view s)
{
    // s is the text between the quotes.
    std::string utf8;
    std::u16string out;
    auto flush = [&] {
        out += FromUtf8(utf8);
        utf8.clear();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            utf8 += s[i];
            continue;
        }
        if (++i >= s.size()) throw UsageError("a string ends in a backslash");
        char e = s[i];
        // Reads n hex digits after the escape letter at i and leaves i on the last of them, so the
        // loop's ++i moves past. from_chars stops at the first non-hex character, hence the check
        // that it consumed all n.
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
        case 'x':
            // The bytes gathered so far come before this unit, so they must be converted first to
            // keep the order.
            flush();
            out += static_cast<char16_t>(hex(2));
            break;
        case 'u':
            flush();
            out += static_cast<char16_t>(hex(4));
            break;
        default: utf8 += e; break;
        }
    }
    flush();
    return out;
}

// Only text in quotes has its escapes read; unquoted text is taken as it stands, backslashes
// included. Inside a list, text with a comma or bracket needs the quotes, because SplitList cuts
// at bare commas.
std::u16string TextValue(std::string_view v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return Unescape(v.substr(1, v.size() - 2));
    return FromUtf8(v);
}

// The whole text must be one number: "1.5x" stops before the end and is refused, as are empty text
// and values out of range.
double Real(std::string_view v)
{
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
        throw UsageError("not a number: " + std::string(v));
    return d;
}

// Splits the inside of a [...] list at top-level commas (outside brackets and quotes).
std::vector<std::string_view> SplitList(std::string_view s)
{
    std::vector<std::string_view> items;
    // Empty text means no items, so [] is an empty list rather than a list with one empty item.
    if (s.empty()) return items;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted) {
            // Skips the escaped character, so \" does not end the quoted part.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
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
    // The last item has no comma after it; text ending in a comma therefore gives a final empty
    // item.
    items.push_back(s.substr(start));
    return items;
}

// Refuses a list whose brackets (outside quotes, read as SplitList reads them) nest deeper than
// arrays may: every level below costs the parser a call and a pass over the text.
void CheckNesting(std::string_view s)
{
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            if (++depth > kMaxArrayNesting)
                throw UsageError("arrays nest deeper than " + std::to_string(kMaxArrayNesting) + " levels");
        } else if (c == ']') {
            --depth;
        }
    }
}

// Looks at the two ends only. Text like [a],[b] passes here, but its inside, a],[b, makes
// SplitList throw on the unbalanced bracket.
bool IsList(std::string_view s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }

// An object with one method that prints the text of its first argument to standard output, or an
// empty string when it gets none, so a call back into the host can be seen.
IDispatch* MakeHostObject()
{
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

// Declared ahead because ParseArray and ParseValue call each other.
void ParseValue(std::string_view text, VARIANT& out);

// An array of VARIANT from "[...]" (nested lists: more dimensions) and the lower bounds.
SAFEARRAY* ParseArray(std::string_view list, const std::vector<LONG>& lower)
{
    if (!IsList(list)) throw UsageError("an array value is written [A,B,...]");
    // Comes before any splitting, since both the probe below and the recursion do work for each
    // level.
    CheckNesting(list);
    // Dimensions from the nesting: a list whose items are all lists has another dimension.
    std::vector<ULONG> extents;
    std::string_view probe = list;
    // Follows the first item of each level only: [[i4:1,i4:2],[i4:3,i4:4]] gives extents 2 and 2.
    // The other rows are checked against these extents while filling.
    while (IsList(probe)) {
        auto items = SplitList(probe.substr(1, probe.size() - 2));
        extents.push_back(static_cast<ULONG>(items.size()));
        if (items.empty() || !IsList(items[0])) break;
        probe = items[0];
    }
    std::vector<SAFEARRAYBOUND> bounds(extents.size());
    for (std::size_t d = 0; d < extents.size(); ++d) {
        // Dimensions without a written lower bound start at 0. The sum below is done in long long
        // so it cannot overflow: a bound of 2147483647 allows one element, two are refused.
        bounds[d] = {extents[d], d < lower.size() ? lower[d] : 0};
        // Every index, up to the last, must be a LONG.
        if (extents[d] > 0 &&
            static_cast<long long>(bounds[d].lLbound) + extents[d] - 1 > std::numeric_limits<LONG>::max())
            throw UsageError("the array's last index is past " + std::to_string(std::numeric_limits<LONG>::max()));
    }
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
    if (!psa) throw UsageError("cannot create the array");
    std::vector<LONG> index(extents.size());  // leftmost dimension first
    try {
        // Recurses one dimension per call, keeping the current position in index. The length check
        // refuses rows that differ from the first one, which would otherwise leave gaps or run
        // past the bounds.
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
                    // SafeArrayPutElement expects the rightmost dimension's index first, the
                    // reverse of the order kept here. It stores a copy of the VARIANT, so v
                    // remains this scope's own.
                    std::vector<LONG> rightmostFirst(index.rbegin(), index.rend());
                    SafeArrayPutElement(psa, rightmostFirst.data(), &v);
                }
            }
        };
        fill(fill, list, 0);
    } catch (...) {
        // A bad element can throw midway; the array and the elements already stored are freed
        // before the error goes on.
        SafeArrayDestroy(psa);
        throw;
    }
    return psa;
}

// Splits "type[@bounds][&]:value"; keywords without a colon have an empty value.
struct TypedText {
    std::string type;
    // Leftmost dimension first, matching the order of the nested lists.
    std::vector<LONG> lower;
    bool byRef = false;
    std::string_view value;
};

TypedText SplitTypedText(std::string_view s)
{
    TypedText sp;
    // The first colon ends the type, so later ones belong to the value: bstr:a:b is the text a:b.
    std::size_t colon = s.find(':');
    std::string_view head = colon == std::string_view::npos ? s : s.substr(0, colon);
    sp.value = colon == std::string_view::npos ? std::string_view{} : s.substr(colon + 1);
    // The & is the last character of the head, after any bounds, as in array@1,0&:[...], so it is
    // removed before the bounds are read.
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

// Frees what out held before, so out must already be a valid VARIANT. Refusing & here keeps
// references out of array elements.
void ParseValue(std::string_view s, VARIANT& out)
{
    VariantClear(&out);
    TypedText sp = SplitTypedText(s);
    if (sp.byRef) throw UsageError("by-reference values are arguments, not array elements: " + std::string(s));
    const std::string& t = sp.type;
    std::string_view v = sp.value;
    if (t == "i1") {
        out.vt = VT_I1;
        out.cVal = Integer<std::int8_t>(v);
    } else if (t == "ui1") {
        out.vt = VT_UI1;
        out.bVal = Integer<std::uint8_t>(v);
    } else if (t == "i2") {
        out.vt = VT_I2;
        out.iVal = Integer<std::int16_t>(v);
    } else if (t == "ui2") {
        out.vt = VT_UI2;
        out.uiVal = Integer<std::uint16_t>(v);
    } else if (t == "i4") {
        out.vt = VT_I4;
        out.lVal = Integer<std::int32_t>(v);
    } else if (t == "ui4") {
        out.vt = VT_UI4;
        out.ulVal = Integer<std::uint32_t>(v);
    } else if (t == "i8") {
        out.vt = VT_I8;
        out.llVal = Integer<std::int64_t>(v);
    } else if (t == "r4") {
        out.vt = VT_R4;
        out.fltVal = static_cast<float>(Real(v));
    } else if (t == "r8") {
        out.vt = VT_R8;
        out.dblVal = Real(v);
    } else if (t == "error") {
        out.vt = VT_ERROR;
        // Read as unsigned so codes with the high bit set can be written as positive numbers:
        // 4294967295 becomes -1.
        out.scode = static_cast<SCODE>(Integer<std::uint32_t>(v));
    } else if (t == "bool") {
        if (v == "true" || v == "-1") {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_TRUE;
        } else if (v == "false" || v == "0") {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_FALSE;
        } else
            throw UsageError("bool is true, false, -1 or 0: " + std::string(s));
    } else if (t == "bstr") {
        // The type is set only after the text has been parsed and allocated. If that throws, out
        // is still empty and clearing it frees no stray pointer; the array case keeps the same
        // order.
        out.bstrVal = AllocBstr(TextValue(v));
        out.vt = VT_BSTR;
    } else if (t == "null") {
        out.vt = VT_NULL;
    } else if (t == "empty") {
        out.vt = VT_EMPTY;
    } else if (t == "missing") {
        // COM's convention for an optional argument left out is this error code, not an empty
        // VARIANT.
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
    } else if (t == "disp") {
        out.vt = VT_DISPATCH;
        if (v == "host")
            out.pdispVal = MakeHostObject();
        else if (v == "bare")
            out.pdispVal = SimpleDispatchBuilder().Create();
        else if (v == "nothing")
            out.pdispVal = nullptr;
        else
            throw UsageError("disp is host, bare or nothing: " + std::string(s));
    } else if (t == "array") {
        out.parray = ParseArray(v, sp.lower);
        out.vt = VT_ARRAY | VT_VARIANT;
    } else {
        throw UsageError("unknown type '" + t + "' in " + std::string(s));
    }
}

}  // namespace

// By value, passed is a bitwise copy of variable. By reference, passed points into variable, so
// the Argument must stay where it is while passed is in use, and whatever the callee writes is
// found in variable. The declared type is recorded for references only.
void ParseArgument(std::string_view s, Argument& a)
{
    TypedText sp = SplitTypedText(s);
    a.byRef = sp.byRef;
    if (!sp.byRef) {
        ParseValue(s, a.variable);
        a.passed = a.variable;  // a shallow view; the variable owns the value
        return;
    }
    if (sp.type == "var") {
        // The value carries its own type: var&:i4:5 puts an i4 in the variable and passes a
        // reference to the whole VARIANT, so the callee may also change its type.
        ParseValue(sp.value, a.variable);
        a.passed.vt = VT_VARIANT | VT_BYREF;
        a.passed.pvarVal = &a.variable;
        a.declared = VT_VARIANT;
        return;
    }
    // These types have no storage of their own to point at, so the reference is to the whole
    // VARIANT.
    if (sp.type == "null" || sp.type == "empty") {  // a VARIANT variable holding them
        a.variable.vt = sp.type == "null" ? VT_NULL : VT_EMPTY;
        a.passed.vt = VT_VARIANT | VT_BYREF;
        a.passed.pvarVal = &a.variable;
        a.declared = VT_VARIANT;
        return;
    }
    // The same value by reference: the reference points into the variable's own storage.
    std::string byValue(s);
    // ParseValue refuses the &, so i4&:5 is parsed as i4:5.
    byValue.erase(byValue.find('&'), 1);
    ParseValue(byValue, a.variable);
    // Kept apart because the reference in passed carries the type with VT_BYREF added: VT_I4
    // becomes VT_I4 | VT_BYREF.
    a.declared = a.variable.vt;
    a.passed.vt = static_cast<VARTYPE>(a.variable.vt | VT_BYREF);
    // Arrays are told by their flag, since their type also includes the element type.
    if (a.variable.vt & VT_ARRAY)
        a.passed.pparray = &a.variable.parray;
    else if (a.variable.vt == VT_BSTR)
        a.passed.pbstrVal = &a.variable.bstrVal;
    else if (a.variable.vt == VT_DISPATCH)
        a.passed.ppdispVal = &a.variable.pdispVal;
    else
        a.passed.byref = &a.variable.llVal;  // the union's start: every scalar lives there
}

}  // namespace autoinvoke
