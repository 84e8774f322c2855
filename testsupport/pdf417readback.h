#pragma once
// Reading PDF417 symbols back out of a picture with zxing-cpp, for tests, benchmarks and the fuzz
// target: one place that sets the reader up, so that every check reads the same way.

#include <cstdint>
#include <string>
#include <vector>

namespace readback {

// An 8-bit grey picture that the caller owns; stride is the bytes from one row to the next
// (0: width).
struct GrayView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

enum class Binarizer { LocalAverage, GlobalHistogram, FixedThreshold, BoolCast };

struct ReadOptions {
    bool tryHarder = true;
    bool tryRotate = true;
    bool pure = false;  // a synthetic picture: one symbol, no rotation, no noise
    Binarizer binarizer = Binarizer::LocalAverage;
};

// One symbol's reading: the bytes it carries, before any character-set conversion (text
// compaction as ASCII, byte compaction as the bytes themselves), or why it could not be read.
struct Reading {
    bool ok = false;
    std::string bytes;
    std::string error;
};

// The first PDF417 symbol the reader finds.
Reading ReadOne(const GrayView& picture, const ReadOptions& options = {});

// The bytes of every PDF417 symbol in the picture, each once (the multi-symbol reader may report
// one symbol from two start points), in the order found.
std::vector<std::string> ReadAll(const GrayView& picture, const ReadOptions& options = {});

}  // namespace readback
