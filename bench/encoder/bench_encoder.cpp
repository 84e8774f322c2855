/*
 * Measures the PDF417 encoder on a short literal and two data files, both end to end and one stage
 * at a time. The BM_ functions obtain their input before the timed loop, so file reading and the
 * preparatory conversions stay out of the figures. The whole-encoder runs share two helpers, one
 * for text and one for bytes. The stage runs use input c only, and two of them first build a
 * complete symbol to take their arguments from.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "encoder/pdf417.h"

namespace {

using namespace glyphcoder;

std::string ReadFile(const char* name)
{
    const std::string path = std::string(BARLOG_BENCH_DATA) + "/" + name;
    // Binary mode keeps the bytes exactly as stored, with no line-ending translation on any
    // platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string& InputB()
{
    // Read on the first call and kept until exit; later calls return the same string, so repeated
    // runs share one read.
    static const std::string b = ReadFile("input_b.txt");
    return b;
}
const std::string& InputC()
{
    static const std::string c = ReadFile("input_c_cp1251.bin");
    return c;
}

// The application's call: automatic level, 5 columns, text in Windows-1251.
void EncodeText(benchmark::State& state, const std::u16string& text)
{
    std::size_t size = 0;
    for (auto _ : state) {
        // Reset on every pass because the encoder writes the level and column count it settled on
        // back into these variables. Otherwise the second pass would no longer ask for the
        // automatic level.
        std::int16_t level = -1, columns = 5, code = 0;
        std::u16string s = EncodePdf417(text, level, columns, code);
        // Any code but kPdf417Ok marks the run as failed, a lowered level included. The call does
        // not leave the body, so the remaining statements still run once.
        if (code != kPdf417Ok) state.SkipWithError("encoder error");
        size = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["chars"] = static_cast<double>(size);
}

void EncodeBytes(benchmark::State& state, const std::string& bytes)
{
    for (auto _ : state) {
        std::int16_t level = -1, columns = 5, code = 0;
        std::u16string s = EncodePdf417Bytes(bytes, level, columns, code);
        if (code != kPdf417Ok) state.SkipWithError("encoder error");
        benchmark::DoNotOptimize(s);
    }
}

void BM_EncodePdf417_A(benchmark::State& state) { EncodeText(state, u"PDF417"); }
void BM_EncodePdf417_B(benchmark::State& state) { EncodeText(state, FromCodePageBytes(InputB(), 1251)); }
void BM_EncodePdf417_C(benchmark::State& state) { EncodeText(state, FromCodePageBytes(InputC(), 1251)); }
void BM_EncodePdf417Bytes_B(benchmark::State& state) { EncodeBytes(state, InputB()); }
void BM_EncodePdf417Bytes_C(benchmark::State& state) { EncodeBytes(state, InputC()); }

// Stages on input c, to see where the time goes.
void BM_Stage_DataCodewords_C(benchmark::State& state)
{
    const std::string& c = InputC();
    for (auto _ : state) {
        // Rebuilt on every pass, since the four calls below change the list in place.
        std::vector<Segment> segments = SplitIntoSegments(c);
        ReclassifyNumericSegments(segments);
        MergeSegments(segments);
        ReclassifyTextSegments(segments);
        MergeSegments(segments);
        Codewords data = AssembleDataCodewords(c, segments);
        benchmark::DoNotOptimize(data);
    }
}

void BM_Stage_ErrorCorrection_C(benchmark::State& state)
{
    std::int16_t level = -1, columns = 5;
    Symbol symbol;
    EncodeSymbol(InputC(), level, columns, symbol);
    // Error-correction codewords double with each level: 2 << level gives 8 at level 2 and 64 at
    // level 5.
    const std::size_t k = std::size_t{2} << symbol.level;
    // The input is the sequence without its last k codewords: 300 codewords at level 5 leave 236.
    // The span only borrows them, so symbol must outlive the loop.
    const std::span<const std::uint16_t> region(symbol.sequence.data(), symbol.sequence.size() - k);
    for (auto _ : state) {
        Codewords ec = ComputeErrorCorrection(region, symbol.level);
        benchmark::DoNotOptimize(ec);
    }
    state.counters["level"] = symbol.level;
    state.counters["region"] = static_cast<double>(region.size());
}

void BM_Stage_CodeString_C(benchmark::State& state)
{
    std::int16_t level = -1, columns = 5;
    Symbol symbol;
    EncodeSymbol(InputC(), level, columns, symbol);
    for (auto _ : state) {
        // Unlike the error-correction stage, this takes the whole sequence, correction codewords
        // included.
        std::u16string s = BuildCodeString(symbol.sequence, symbol.level, symbol.columns);
        benchmark::DoNotOptimize(s);
    }
    state.counters["rows"] = symbol.rows;
}

void BM_ToCodePageBytes_C(benchmark::State& state)
{
    const std::u16string text = FromCodePageBytes(InputC(), 1251);
    for (auto _ : state) {
        std::string bytes = ToCodePageBytes(text, 1251);
        benchmark::DoNotOptimize(bytes);
    }
}

// The library may call a function several times while settling its iteration count, so setup ahead
// of a loop can run more than once.
BENCHMARK(BM_EncodePdf417_A);
BENCHMARK(BM_EncodePdf417_B);
BENCHMARK(BM_EncodePdf417_C);
BENCHMARK(BM_EncodePdf417Bytes_B);
BENCHMARK(BM_EncodePdf417Bytes_C);
BENCHMARK(BM_Stage_DataCodewords_C);
BENCHMARK(BM_Stage_ErrorCorrection_C);
BENCHMARK(BM_Stage_CodeString_C);
BENCHMARK(BM_ToCodePageBytes_C);

}  // namespace

BENCHMARK_MAIN();
