// Allocation-free building blocks behind the public stages: each appends to a caller's buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "encoder/pdf417.h"

namespace glyphcoder::detail {

// Largest text sub-mode value sequence that the encoder's 16-bit count can hold.
inline constexpr int kMaxTextValues = 16383;
// Largest text (in characters) before the 16-bit position counter overflows.
inline constexpr std::size_t kMaxTextLength = 32766;

// ToCodePageBytes into out, which has room for text.size() bytes; returns how many.
std::size_t WriteCodePageBytes(std::u16string_view text, int codePage, char* out);

// Bytes of the segment of length bytes from position start1 (1-based, as the segment walk counts),
// checked against the text.
std::string_view SegmentBytes(ByteView text, int start1, int length);

void AppendTextSegment(std::string_view segment, Codewords& out);
void AppendNumericSegment(std::string_view segment, Codewords& out);
void AppendByteSegment(std::string_view segment, Codewords& out);

// The segments of the encoder's fixed rules: SplitIntoSegments, ReclassifyNumericSegments,
// MergeSegments, ReclassifyTextSegments and MergeSegments in one walk. out has room for
// text.size() segments; returns how many were written.
std::size_t StandardSegments(ByteView text, Segment* out);

// The data codeword list of the segments, appended to out; DataCodewordsBound is room enough.
std::size_t DataCodewordsBound(ByteView text, std::size_t segmentCount);
void AppendDataCodewords(ByteView text, std::span<const Segment> segments, Codewords& out);

// The fewest data codewords over every sequence of modes and text sub-modes, appended to out.
void AppendMinimalDataCodewords(ByteView text, Codewords& out);

// Turns region = [any, data codewords...] into the data region at the final level: the pads
// appended behind the data and the length descriptor written into region[0].
void FinishDataRegion(Codewords& region, std::int16_t level, std::int16_t columns);

// T(L) = n + 1 + 2^(L+1), failing with Pdf417Overflow where the 16-bit total cannot hold it.
std::int16_t TotalCodewords(std::int32_t dataCount, std::int32_t level);

}  // namespace glyphcoder::detail

namespace glyphcoder::detail {
// Appends the 2^(level+1) error-correction codewords of the data region to out.
void AppendErrorCorrection(std::span<const std::uint16_t> dataRegion, int level, Codewords& out);
}  // namespace glyphcoder::detail
