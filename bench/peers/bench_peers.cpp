// glyphcoder against two well-known PDF417 encoders on the same inputs: libzint
// (ZBarcode_Encode, the same level and number of columns, no output file) and zxing-cpp, both
// its writer as the project's tools call it and its compaction step alone. Prints Google
// Benchmark's figures, then the time per symbol of each library, the ratios, and the symbols'
// sizes as read back from their modules. The runs are interleaved unless asked otherwise, so
// that a burst of load on a shared machine does not fall on one library's runs only.
//
//   bench_peers --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <zint.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/modules.h"
#include "encoder/pdf417.h"
#include "symbol_readback.h"

namespace {

struct Input {
    std::string name;
    std::string bytes;            // the byte view: what zint and zxing-cpp get
    std::u16string text;          // the same as EncodePdf417 gets it (Windows-1251)
    std::int16_t columns = 5;     // asked of glyphcoder
    int peer_columns = 5;         // given to zint: the count glyphcoder settled on
    int level = -1;               // the level glyphcoder chose; both peers are given the same
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// 1,000 bytes of every value, the same on every run.
std::string BinaryInput() {
    std::mt19937 gen(1000);
    std::string s(1000, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

std::vector<Input> MakeInputs() {
    const std::string data = BARLOG_BENCH_DATA;
    std::vector<Input> inputs = {
        {"a_PDF417", "PDF417", {}},
        {"b_input_b", ReadFile(data + "/input_b.txt"), {}},
        {"c_input_c_cp1251", ReadFile(data + "/input_c_cp1251.bin"), {}},
        // 1,000 bytes do not fit 90 rows of 5 columns; every library gets the column count
        // that glyphcoder chooses automatically.
        {"d_binary_1000", BinaryInput(), {}, 0},
    };
    for (Input& in : inputs) {
        in.text = glyphcoder::FromCodePageBytes(in.bytes, 1251);
        if (glyphcoder::ToCodePageBytes(in.text, 1251) != in.bytes)
            std::fprintf(stderr, "note: %s does not round-trip through Windows-1251; "
                                 "EncodePdf417 encodes a slightly different text\n",
                         in.name.c_str());
        std::int16_t level = -1, columns = in.columns, error = 0;
        glyphcoder::EncodePdf417(in.text, level, columns, error);
        if (error != glyphcoder::kPdf417Ok && error != glyphcoder::kPdf417LevelLowered)
            throw std::runtime_error(in.name + ": glyphcoder error " + std::to_string(error));
        in.peer_columns = columns;
        in.level = level;
        if (error == glyphcoder::kPdf417LevelLowered)
            std::fprintf(stderr, "note: %s: glyphcoder lowered the level to %d\n", in.name.c_str(),
                         level);
    }
    return inputs;
}

// ---- the three encoders ----------------------------------------------------------------------

struct ZintSymbol {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> p{ZBarcode_Create(), ZBarcode_Delete};
    ZintSymbol(int level, int columns) {
        p->symbology = BARCODE_PDF417;
        p->input_mode = DATA_MODE;  // bytes as they are, no character set conversion
        // The level glyphcoder settled on: zint's automatic choice differs on some inputs, and
        // a level more or less is twice or half the error-correction work.
        p->option_1 = level;
        p->option_2 = columns;
    }
    int Encode(const std::string& bytes) {
        ZBarcode_Clear(p.get());
        return ZBarcode_Encode(p.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
    }
};

std::wstring Widen(const std::string& bytes) {
    std::wstring w;
    for (unsigned char c : bytes) w += static_cast<wchar_t>(c);
    return w;
}

ZXing::MultiFormatWriter ZxingWriter(int level) {
    // The writer offers no column count: it picks the shape itself. Without a level it would
    // use 2 for every input, so it gets the level glyphcoder chose automatically.
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::PDF417)
        .setEncoding(ZXing::CharacterSet::ISO8859_1)
        .setEccLevel(level)
        .setMargin(0);
}

void BM_glyphcoder(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        std::int16_t level = -1, columns = in->columns, error = 0;
        std::u16string code = glyphcoder::EncodePdf417(in->text, level, columns, error);
        benchmark::DoNotOptimize(code.data());
    }
}

void BM_glyphcoder_bytes(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        std::int16_t level = -1, columns = in->columns, error = 0;
        std::u16string code = glyphcoder::EncodePdf417Bytes(in->bytes, level, columns, error);
        benchmark::DoNotOptimize(code.data());
    }
}

void BM_zint(benchmark::State& state, const Input* in) {
    ZintSymbol symbol(in->level, in->peer_columns);
    for (auto _ : state) {
        const int rc = symbol.Encode(in->bytes);
        if (rc >= ZINT_ERROR) {
            state.SkipWithError(symbol.p->errtxt);
            break;
        }
        benchmark::DoNotOptimize(symbol.p->encoded_data);
    }
}

void BM_zxing(benchmark::State& state, const Input* in) {
    const auto writer = ZxingWriter(in->level);
    const std::wstring text = Widen(in->bytes);
    for (auto _ : state) {
        ZXing::BitMatrix m = writer.encode(text, 0, 0);
        benchmark::DoNotOptimize(m);
    }
}

// zxing-cpp's compaction step alone: text to data codewords, as its writer does it first. The
// function is exported by the library but declared in no installed header; main() checks that
// it answers as many codewords as the writer's symbol holds before timing it.
}  // namespace
namespace ZXing::Pdf417 {
enum class Compaction { Auto = 0 };
struct HighLevelEncoder {
    static std::vector<int> EncodeHighLevel(const std::wstring& msg, Compaction compaction,
                                            CharacterSet encoding);
};
}  // namespace ZXing::Pdf417
namespace {

std::vector<int> ZxingCompaction(const std::wstring& text) {
    return ZXing::Pdf417::HighLevelEncoder::EncodeHighLevel(text, ZXing::Pdf417::Compaction::Auto,
                                                            ZXing::CharacterSet::ISO8859_1);
}

void BM_zxing_compaction(benchmark::State& state, const Input* in) {
    const std::wstring text = Widen(in->bytes);
    for (auto _ : state) {
        std::vector<int> codewords = ZxingCompaction(text);
        benchmark::DoNotOptimize(codewords.data());
    }
}

// ---- symbol sizes -----------------------------------------------------------------------------

peers::SymbolShape GlyphcoderShape(const Input& in, glyphcoder::Symbol* truth) {
    std::int16_t level = -1, columns = in.columns, error = 0;
    const auto rows = glyphcoder::CodeStringToModules(
        glyphcoder::EncodePdf417(in.text, level, columns, error));
    level = -1, columns = in.columns;
    glyphcoder::EncodeSymbol(glyphcoder::ToCodePageBytes(in.text, 1251), level, columns, *truth);
    return peers::ReadSymbol(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                             [&](int x, int y) { return rows[y][x] != 0; });
}

peers::SymbolShape ZintShape(const Input& in) {
    ZintSymbol symbol(in.level, in.peer_columns);
    if (symbol.Encode(in.bytes) >= ZINT_ERROR) {
        peers::SymbolShape s;
        s.error = symbol.p->errtxt;
        return s;
    }
    const zint_symbol* z = symbol.p.get();
    // One bit per module, least significant bit first within each byte of a row.
    return peers::ReadSymbol(z->width, z->rows, [z](int x, int y) {
        return ((z->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0;
    });
}

peers::SymbolShape ZxingShape(const Input& in) {
    const ZXing::BitMatrix m = ZxingWriter(in.level).encode(Widen(in.bytes), 0, 0);
    // The writer draws every row several pixel lines high (and, for a tall symbol, turned by a
    // quarter); keep one line per row: neighbouring rows never match, as their clusters differ.
    auto read = [&](bool turned) {
        const int w = turned ? m.height() : m.width(), h = turned ? m.width() : m.height();
        auto px = [&](int x, int y) { return turned ? m.get(y, w - 1 - x) : m.get(x, y); };
        std::vector<int> lines;
        for (int y = 0; y < h; ++y) {
            bool same = !lines.empty();
            for (int x = 0; same && x < w; ++x) same = px(x, y) == px(x, lines.back());
            if (!same) lines.push_back(y);
        }
        return peers::ReadSymbol(w, static_cast<int>(lines.size()),
                                 [&, lines](int x, int y) { return px(x, lines[y]); });
    };
    peers::SymbolShape s = read(false);
    return s.error.empty() ? s : read(true);
}

std::string Describe(const peers::SymbolShape& s) {
    if (!s.error.empty()) return "unreadable: " + s.error;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%2d x %2d = %4d places, level %d, %4d data + %3d pads",
                  s.rows, s.columns, s.places(), s.level, s.data_codewords, s.pads);
    return buf;
}

// ---- data codewords on a generated corpus ---------------------------------------------------

// Inputs of one kind, the same on every run: raw generator draws only (the distributions of
// the standard library differ between implementations).
std::string CorpusInput(std::mt19937& gen, int kind) {
    static const char kWords[][12] = {"Invoice", "total", "No.", "Qty", "price", "EUR", "ID:",
                                      "order", "Batch", "lot", "(net)", "code", "Item", "ref#"};
    static const char kCyrillic[][12] = {"\xcd\xe0\xea\xeb\xe0\xe4\xed\xe0\xff",  // Накладная
                                         "\xd6\xe5\xed\xe0",                          // Цена
                                         "\xcd\xc4\xd1",                               // НДС
                                         "\xc8\xf2\xee\xe3\xee",                     // Итого
                                         "\xf2\xee\xe2\xe0\xf0",                     // товар
                                         "\xf1\xf3\xec\xec\xe0:"};                   // сумма:
    const std::size_t length = 10 + gen() % 290;
    std::string s;
    auto number = [&] {
        const std::size_t digits = 1 + gen() % 8;
        for (std::size_t i = 0; i < digits; ++i) s.push_back(static_cast<char>('0' + gen() % 10));
    };
    while (s.size() < length) {
        switch (kind) {
            case 0:  // text: words, spaces, punctuation, a number now and then
                s += kWords[gen() % 14];
                s.push_back(gen() % 5 == 0 ? ',' : ' ');
                if (gen() % 4 == 0) number(), s.push_back(' ');
                break;
            case 1:  // digits, now and then a separator
                number();
                if (gen() % 3 == 0) s.push_back("-/ ."[gen() % 4]);
                break;
            case 2: s.push_back(static_cast<char>(gen() & 0xFF)); break;  // bytes
            case 3:  // Cyrillic words (Windows-1251) with numbers
                s += kCyrillic[gen() % 6];
                s.push_back(' ');
                if (gen() % 2 == 0) number(), s.push_back(' ');
                break;
            default: {  // mixed: a run of one of the other kinds
                std::string run = CorpusInput(gen, static_cast<int>(gen() % 4));
                s += run.substr(0, 5 + gen() % 40);
            }
        }
    }
    return s.substr(0, length);
}

long StandardDataCodewords(const std::string& bytes) {
    std::vector<glyphcoder::Segment> segments = glyphcoder::SplitIntoSegments(bytes);
    glyphcoder::ReclassifyNumericSegments(segments);
    glyphcoder::MergeSegments(segments);
    glyphcoder::ReclassifyTextSegments(segments);
    glyphcoder::MergeSegments(segments);
    return static_cast<long>(glyphcoder::AssembleDataCodewords(bytes, segments).size());
}

// Total data codewords of each encoder over 300 inputs of each kind, and how often the minimal
// compaction needs more than a peer.
std::string CorpusTable() {
    static const char* const kKinds[] = {"text", "digits", "bytes", "Cyrillic", "mixed"};
    std::string out =
        "\ndata codewords over a generated corpus (300 inputs of 10 to 299 bytes per kind)\n";
    char line[200];
    std::snprintf(line, sizeof line, "%-9s %10s %10s %10s %10s %14s %14s\n", "kind", "standard",
                  "minimal", "zint", "zxing-cpp", "minimal>zint", "minimal>zxing");
    out += line;
    std::mt19937 gen(15);
    for (int kind = 0; kind < 5; ++kind) {
        long standard = 0, minimal = 0, zint = 0, zxing = 0;
        int worseThanZint = 0, worseThanZxing = 0, zintErrors = 0;
        for (int i = 0; i < 300; ++i) {
            Input in;
            in.bytes = CorpusInput(gen, kind);
            in.level = 2;
            in.peer_columns = 10;
            const long st = StandardDataCodewords(in.bytes);
            const long s = static_cast<long>(glyphcoder::MinimalDataCodewords(in.bytes).size());
            const peers::SymbolShape z = ZintShape(in);
            const long x = static_cast<long>(ZxingCompaction(Widen(in.bytes)).size());
            standard += st;
            minimal += s;
            zxing += x;
            worseThanZxing += s > x;
            if (z.error.empty()) {
                zint += z.data_codewords;
                worseThanZint += s > z.data_codewords;
            } else {
                ++zintErrors;
            }
        }
        std::snprintf(line, sizeof line, "%-9s %10ld %10ld %10ld %10ld %14d %14d%s\n", kKinds[kind],
                      standard, minimal, zint, zxing, worseThanZint, worseThanZxing,
                      zintErrors ? " (zint failed on some)" : "");
        out += line;
    }
    return out;
}

// ---- reporting --------------------------------------------------------------------------------

// Keeps the CPU time per symbol of every benchmark: the median when repetitions ran, else the
// single figure. CPU time, since on a shared machine the wall clock also counts other
// processes' turns.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedCPUTime() * Scale(r.time_unit);
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") ns[name] = t, medians_.insert(name);
            } else if (!medians_.count(name)) {
                ns[name] = t;  // the last repetition stands in until the median arrives
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double Scale(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1;
        }
    }
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool interleavingGiven = false;
    for (const char* a : args)
        interleavingGiven |= std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven) args.push_back(interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::vector<Input> inputs = MakeInputs();
    bool consistent = true;
    std::string sizes;
    std::set<std::string> compactionChecked;
    for (const Input& in : inputs) {
        glyphcoder::Symbol truth;
        const peers::SymbolShape ours = GlyphcoderShape(in, &truth);
        // The read-back must find exactly what the encoder built, or the peers' figures mean
        // nothing.
        const std::vector<int> seq(truth.sequence.begin(), truth.sequence.end());
        if (!ours.error.empty() || ours.sequence != seq || ours.level != truth.level) {
            std::fprintf(stderr, "%s: read-back of glyphcoder's own symbol fails: %s\n",
                         in.name.c_str(), Describe(ours).c_str());
            consistent = false;
        }
        const peers::SymbolShape zint = ZintShape(in), zxing = ZxingShape(in);
        const std::size_t compacted = ZxingCompaction(Widen(in.bytes)).size();
        if (!zxing.error.empty() || static_cast<int>(compacted) != zxing.data_codewords) {
            std::fprintf(stderr, "%s: zxing-cpp's compaction step gives %zu codewords, its symbol "
                                 "holds %d: not timed alone\n",
                         in.name.c_str(), compacted, zxing.data_codewords);
        } else {
            compactionChecked.insert(in.name);
        }
        sizes += in.name + " (" + std::to_string(in.bytes.size()) + " bytes, level " +
                 std::to_string(in.level) + " for all three)\n";
        sizes += "  glyphcoder  " + Describe(ours) + "\n";
        sizes += "  zint        " + Describe(zint) + "\n";
        sizes += "  zxing-cpp   " + Describe(zxing) + "\n";
        if (ours.error.empty() && zint.error.empty()) {
            const int d = ours.data_codewords - zint.data_codewords;
            sizes += "  glyphcoder vs zint: " + std::to_string(d) + " data codewords, " +
                     std::to_string(ours.places() - zint.places()) + " places\n";
        }
    }
    if (!consistent) return 2;

    for (const Input& in : inputs) {
        benchmark::RegisterBenchmark(("glyphcoder/" + in.name).c_str(), BM_glyphcoder, &in);
        benchmark::RegisterBenchmark(("glyphcoder_bytes/" + in.name).c_str(), BM_glyphcoder_bytes,
                                     &in);
        benchmark::RegisterBenchmark(("zint/" + in.name).c_str(), BM_zint, &in);
        benchmark::RegisterBenchmark(("zxing/" + in.name).c_str(), BM_zxing, &in);
        if (compactionChecked.count(in.name))
            benchmark::RegisterBenchmark(("zxing_compaction/" + in.name).c_str(),
                                         BM_zxing_compaction, &in);
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nCPU ns per symbol (median when repeated); ratio = peer time / glyphcoder time;\n"
                "every library encodes each input at the same error-correction level\n");
    std::printf("%-18s %5s %11s %11s %11s %11s %11s %9s %10s\n", "input", "level", "glyphcoder",
                "(bytes)", "zint", "zxing-cpp", "(compact)", "zint/ours", "zxing/ours");
    for (const Input& in : inputs) {
        auto get = [&](const char* lib) {
            const auto it = reporter.ns.find(std::string(lib) + "/" + in.name);
            return it == reporter.ns.end() ? 0.0 : it->second;
        };
        const double g = get("glyphcoder"), gb = get("glyphcoder_bytes"), z = get("zint"),
                     x = get("zxing"), xc = get("zxing_compaction");
        if (g == 0 && gb == 0 && z == 0 && x == 0 && xc == 0) continue;  // filtered out
        std::printf("%-18s %5d %11.0f %11.0f %11.0f %11.0f %11.0f %9.2f %10.2f\n", in.name.c_str(),
                    in.level, g, gb, z, x, xc, g > 0 ? z / g : 0.0, g > 0 ? x / g : 0.0);
    }
    std::printf("\nsymbol sizes (read back from each library's modules)\n%s", sizes.c_str());
    std::printf("%s", CorpusTable().c_str());
    benchmark::Shutdown();
    return 0;
}
