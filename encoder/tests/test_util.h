// Small helpers shared by the encoder tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "encoder/pdf417.h"

namespace glyphcoder::test {

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The data codeword list of a byte view: every stage before error correction, in order.
inline Codewords DataCodewords(ByteView bytes)
{
    std::vector<Segment> segments = SplitIntoSegments(bytes);
    ReclassifyNumericSegments(segments);
    MergeSegments(segments);
    ReclassifyTextSegments(segments);
    MergeSegments(segments);
    return AssembleDataCodewords(bytes, segments);
}

inline std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The lines of a code string without their CR LF ends.
inline std::vector<std::u16string> Lines(const std::u16string& codeString)
{
    std::vector<std::u16string> lines;
    std::size_t pos = 0;
    while (pos < codeString.size()) {
        const std::size_t end = codeString.find(u"\r\n", pos);
        if (end == std::u16string::npos) {
            lines.push_back(codeString.substr(pos));
            break;
        }
        lines.push_back(codeString.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace glyphcoder::test
