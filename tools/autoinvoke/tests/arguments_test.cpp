// The argument parser against input that would make it recurse or work without bound.
#include <gtest/gtest.h>

#include <string>

#include "arguments.h"

using namespace autoinvoke;

namespace {

std::string Nested(int depth, const std::string& inside = "i4:1")
{
    return "array:" + std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// The usage error's text, or "" when the argument was read.
std::string Refusal(const std::string& text)
{
    Argument a;
    try {
        ParseArgument(text, a);
    } catch (const UsageError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(AutoinvokeArguments, NestingIsBounded)
{
    const std::string tooDeep = "arrays nest deeper than 60 levels";
    struct Row {
        std::string text;
        std::string refusal;
    };
    const Row rows[] = {
        {Nested(kMaxArrayNesting), ""},  // 60 dimensions of one element each
        {Nested(kMaxArrayNesting + 1), tooDeep},
        {Nested(100000), tooDeep},  // once overflowed the stack
        {Nested(100000, ""), tooDeep},
        // Unbalanced: refused for its depth before its balance is looked at.
        {"array:" + std::string(100000, '[') + "]", tooDeep},
        // Arrays as elements of arrays count as well as dimensions do.
        {"array:[array:[array:[i4:1]]]", ""},
        {[] {
             std::string s = "i4:1";
             for (int i = 0; i <= kMaxArrayNesting; ++i) s = "array:[" + s + "]";
             return s;
         }(),
         tooDeep},
        // Brackets in quoted text are text.
        {"array:[bstr:\"" + std::string(1000, '[') + "\"]", ""},
        // Outside an array a string is taken as written, brackets and all.
        {"bstr:" + std::string(1000, '['), ""},
        {"var&:" + Nested(100000), tooDeep},
    };
    for (const Row& row : rows) EXPECT_EQ(Refusal(row.text), row.refusal) << row.text.substr(0, 80);
}
