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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "pdf417readback.h"
#include "symbol_readback.h"
#ifdef BARLOG_HAVE_ZINT216
#include "zint216.h"
#endif

namespace {

struct Input {
    std::string name;
    std::string bytes;         // the byte view: what zint and zxing-cpp get
    std::u16string text;       // the same as EncodePdf417 gets it (Windows-1251)
    std::int16_t columns = 5;  // asked of glyphcoder
    int peer_columns = 5;      // given to zint: the count glyphcoder settled on
    int level = -1;            // the level glyphcoder chose; both peers are given the same
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// 1,000 bytes of every value, the same on every run.
std::string BinaryInput()
{
    std::mt19937 gen(1000);
    std::string s(1000, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

std::vector<Input> MakeInputs()
{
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
            std::fprintf(stderr,
                         "note: %s does not round-trip through Windows-1251; "
                         "EncodePdf417 encodes a slightly different text\n",
                         in.name.c_str());
        std::int16_t level = -1, columns = in.columns, error = 0;
        glyphcoder::EncodePdf417(in.text, level, columns, error);
        if (error != glyphcoder::kPdf417Ok && error != glyphcoder::kPdf417LevelLowered)
            throw std::runtime_error(in.name + ": glyphcoder error " + std::to_string(error));
        in.peer_columns = columns;
        in.level = level;
        if (error == glyphcoder::kPdf417LevelLowered)
            std::fprintf(stderr, "note: %s: glyphcoder lowered the level to %d\n", in.name.c_str(), level);
    }
    return inputs;
}

// ---- the three encoders ----------------------------------------------------------------------

struct ZintSymbol {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> p{ZBarcode_Create(), ZBarcode_Delete};
    ZintSymbol(int level, int columns)
    {
        p->symbology = BARCODE_PDF417;
        p->input_mode = DATA_MODE;  // bytes as they are, no character set conversion
        // The level glyphcoder settled on: zint's automatic choice differs on some inputs, and
        // a level more or less is twice or half the error-correction work.
        p->option_1 = level;
        p->option_2 = columns;
    }
    int Encode(const std::string& bytes)
    {
        ZBarcode_Clear(p.get());
        return ZBarcode_Encode(p.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
    }
};

std::wstring Widen(const std::string& bytes)
{
    std::wstring w;
    for (unsigned char c : bytes) w += static_cast<wchar_t>(c);
    return w;
}

ZXing::MultiFormatWriter ZxingWriter(int level)
{
    // The writer offers no column count: it picks the shape itself. Without a level it would
    // use 2 for every input, so it gets the level glyphcoder chose automatically.
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::PDF417)
        .setEncoding(ZXing::CharacterSet::ISO8859_1)
        .setEccLevel(level)
        .setMargin(0);
}

void BM_glyphcoder(benchmark::State& state, const Input* in)
{
    for (auto _ : state) {
        std::int16_t level = -1, columns = in->columns, error = 0;
        std::u16string code = glyphcoder::EncodePdf417(in->text, level, columns, error);
        benchmark::DoNotOptimize(code.data());
    }
}

void BM_glyphcoder_bytes(benchmark::State& state, const Input* in)
{
    for (auto _ : state) {
        std::int16_t level = -1, columns = in->columns, error = 0;
        std::u16string code = glyphcoder::EncodePdf417Bytes(in->bytes, level, columns, error);
        benchmark::DoNotOptimize(code.data());
    }
}

void BM_zint(benchmark::State& state, const Input* in)
{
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

void BM_zxing(benchmark::State& state, const Input* in)
{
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
    static std::vector<int> EncodeHighLevel(const std::wstring& msg, Compaction compaction, CharacterSet encoding);
};
}  // namespace ZXing::Pdf417
namespace {

std::vector<int> ZxingCompaction(const std::wstring& text)
{
    return ZXing::Pdf417::HighLevelEncoder::EncodeHighLevel(text, ZXing::Pdf417::Compaction::Auto,
                                                            ZXing::CharacterSet::ISO8859_1);
}

void BM_zxing_compaction(benchmark::State& state, const Input* in)
{
    const std::wstring text = Widen(in->bytes);
    for (auto _ : state) {
        std::vector<int> codewords = ZxingCompaction(text);
        benchmark::DoNotOptimize(codewords.data());
    }
}

// ---- symbol sizes -----------------------------------------------------------------------------

peers::SymbolShape GlyphcoderShape(const Input& in, glyphcoder::Symbol* truth)
{
    std::int16_t level = -1, columns = in.columns, error = 0;
    const auto rows = glyphcoder::CodeStringToModules(glyphcoder::EncodePdf417(in.text, level, columns, error));
    level = -1, columns = in.columns;
    glyphcoder::EncodeSymbol(glyphcoder::ToCodePageBytes(in.text, 1251), level, columns, *truth);
    return peers::ReadSymbol(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                             [&](int x, int y) { return rows[y][x] != 0; });
}

peers::SymbolShape ZintShape(const Input& in)
{
    ZintSymbol symbol(in.level, in.peer_columns);
    if (symbol.Encode(in.bytes) >= ZINT_ERROR) {
        peers::SymbolShape s;
        s.error = symbol.p->errtxt;
        return s;
    }
    const zint_symbol* z = symbol.p.get();
    // One bit per module, least significant bit first within each byte of a row.
    return peers::ReadSymbol(z->width, z->rows,
                             [z](int x, int y) { return ((z->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0; });
}

peers::SymbolShape ZxingShape(const Input& in)
{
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

std::string Describe(const peers::SymbolShape& s)
{
    if (!s.error.empty()) return "unreadable: " + s.error;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%2d x %2d = %4d places, level %d, %4d data + %3d pads", s.rows, s.columns,
                  s.Places(), s.level, s.data_codewords, s.pads);
    return buf;
}

// ---- data codewords on generated corpora ---------------------------------------------------

constexpr int kKindCount = 7;
const char* const kKinds[kKindCount] = {"text", "digits", "bytes", "Cyrillic", "mixed", "GS1-like", "jumble"};

// An input of one kind and a length drawn from [shortest, shortest + span), the same on every
// run: raw generator draws only (the distributions of the standard library differ between
// implementations).
std::string CorpusInput(std::mt19937& gen, int kind, std::size_t shortest, std::size_t span)
{
    static const char kWords[][12] = {"Invoice", "total", "No.", "Qty",   "price", "EUR",  "ID:",
                                      "order",   "Batch", "lot", "(net)", "code",  "Item", "ref#"};
    static const char kCyrillic[][12] = {"\xcd\xe0\xea\xeb\xe0\xe4\xed\xe0\xff",  // Накладная
                                         "\xd6\xe5\xed\xe0",                      // Цена
                                         "\xcd\xc4\xd1",                          // НДС
                                         "\xc8\xf2\xee\xe3\xee",                  // Итого
                                         "\xf2\xee\xe2\xe0\xf0",                  // товар
                                         "\xf1\xf3\xec\xec\xe0:"};                // сумма:
    // What marking and logistics codes carry between their application identifiers.
    static const char kSerial[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'()*+,-./:;<=>?_";
    const std::size_t length = shortest + gen() % span;
    std::string s;
    auto number = [&] {
        const std::size_t digits = 1 + gen() % 8;
        for (std::size_t i = 0; i < digits; ++i) s.push_back(static_cast<char>('0' + gen() % 10));
    };
    auto digits = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + gen() % 10));
    };
    auto serial = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) s.push_back(kSerial[gen() % (sizeof kSerial - 1)]);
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
        case 3:                                                       // Cyrillic words (Windows-1251) with numbers
            s += kCyrillic[gen() % 6];
            s.push_back(' ');
            if (gen() % 2 == 0) number(), s.push_back(' ');
            break;
        case 5:  // application identifiers: fixed-length digits, then GS-ended serials
            switch (gen() % 4) {
            case 0: s += "01", digits(14); break;
            case 1: s += "17", digits(6); break;
            case 2: s += "21", serial(1 + gen() % 20), s.push_back('\x1d'); break;
            default:
                s += "9", s.push_back(static_cast<char>('1' + gen() % 3));
                serial(4 + gen() % 44), s.push_back('\x1d');
            }
            break;
        case 6: {  // single characters of every sub-mode, digits and bytes in turn: a new
                   // choice of shift, latch or mode at nearly every position
            static const char kPools[][16] = {"ABCXYZ",     "abcxyz",  "0123456789",      "&+%=^#",
                                              ";<>@[!?\"'", ",.:-/$ ", "\x1d\xc0\xff\x80"};
            const char* pool = kPools[gen() % 7];
            s.push_back(pool[gen() % std::strlen(pool)]);
            break;
        }
        default: {  // mixed: a run of one of the other kinds
            std::string run = CorpusInput(gen, static_cast<int>(gen() % 4), 10, 290);
            s += run.substr(0, 5 + gen() % 40);
        }
        }
    }
    return s.substr(0, length);
}

long StandardDataCodewords(const std::string& bytes)
{
    std::vector<glyphcoder::Segment> segments = glyphcoder::SplitIntoSegments(bytes);
    glyphcoder::ReclassifyNumericSegments(segments);
    glyphcoder::MergeSegments(segments);
    glyphcoder::ReclassifyTextSegments(segments);
    glyphcoder::MergeSegments(segments);
    return static_cast<long>(glyphcoder::AssembleDataCodewords(bytes, segments).size());
}

// A drawn symbol (rows of modules) read by zxing-cpp: the bytes it carries.
readback::Reading Decode(const std::vector<std::vector<bool>>& rows)
{
    constexpr int kModulePx = 2, kRowPx = 6, kMargin = 8;
    std::size_t widest = 0;
    for (const auto& r : rows) widest = std::max(widest, r.size());
    const int width = static_cast<int>(widest) * kModulePx + 2 * kMargin;
    const int height = static_cast<int>(rows.size()) * kRowPx + 2 * kMargin;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int y = 0; y < kRowPx; ++y)
            for (std::size_t m = 0; m < rows[r].size(); ++m)
                if (rows[r][m])
                    for (int x = 0; x < kModulePx; ++x)
                        px[static_cast<std::size_t>(kMargin + static_cast<int>(r) * kRowPx + y) *
                               static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(kMargin + static_cast<int>(m) * kModulePx + x)] = 0;
    readback::ReadOptions pure;
    pure.pure = true;
    pure.tryRotate = false;
    return readback::ReadOne({px.data(), width, height, 0}, pure);
}

std::vector<std::vector<bool>> MinimalSymbol(const std::string& bytes)
{
    std::int16_t level = 2, columns = 10, error = 0;
    const std::u16string code =
        glyphcoder::EncodePdf417Bytes(bytes, level, columns, error, glyphcoder::Compaction::Minimal);
    std::vector<std::vector<bool>> rows;
    for (const auto& row : glyphcoder::CodeStringToModules(code)) rows.emplace_back(row.begin(), row.end());
    return rows;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(b, sizeof b, "\\%02x", c);
            out += b;
        }
    }
    return out;
}

std::string Codewords(const std::vector<int>& cw)
{
    std::string out;
    for (int c : cw) out += std::to_string(c) + " ";
    return out;
}

// The data codewords of a read-back symbol: after the length descriptor, before the pads.
std::vector<int> DataOf(const peers::SymbolShape& s)
{
    return std::vector<int>(s.sequence.begin() + 1, s.sequence.begin() + 1 + s.data_codewords);
}

struct CorpusOptions {
    int randomInputs = 100000;  // of 1 to 400 bytes, spread evenly over the kinds
    int showLarger = 0;         // print this many inputs where a peer beats the minimal compaction
    bool decode = true;         // zxing-cpp reads every minimal symbol back
};

// Totals of data codewords of each encoder over one corpus, per kind, and how often the
// minimal compaction needs more than a peer (the goal: never) or less.
std::string CorpusTable(const char* title, std::mt19937& gen, int perKind, std::size_t shortest, std::size_t span,
                        const CorpusOptions& options)
{
    enum Peer { kZint216, kZint211, kZxing, kPeers };
    static const char* const kPeerNames[kPeers] = {"zint 2.16", "zint 2.11", "zxing-cpp"};
    std::string out = std::string("\ndata codewords, ") + title + "\n";
    char line[400];
    std::snprintf(line, sizeof line, "%-9s %7s %9s %9s %9s %9s %9s | %-23s | %-23s | %s\n", "kind", "inputs",
                  "standard", "minimal", "zint2.16", "zint2.11", "zxing", "ours larger than", "peer larger than ours",
                  "minimal decoded");
    out += line;
    std::snprintf(line, sizeof line, "%-9s %7s %9s %9s %9s %9s %9s | %7s %7s %7s | %7s %7s %7s |\n", "", "", "", "", "",
                  "", "", "2.16", "2.11", "zxing", "2.16", "2.11", "zxing");
    out += line;
    int shown = 0;
    for (int kind = 0; kind < kKindCount; ++kind) {
        long standard = 0, minimal = 0, total[kPeers] = {};
        int oursLarger[kPeers] = {}, peerLarger[kPeers] = {}, failed[kPeers] = {};
        int decoded = 0, zintInvalid = 0;
        for (int i = 0; i < perKind; ++i) {
            Input in;
            in.bytes = CorpusInput(gen, kind, shortest, span);
            in.level = 2;
            in.peer_columns = 10;
            const std::vector<std::uint16_t> ours = glyphcoder::MinimalDataCodewords(in.bytes);
            const long s = static_cast<long>(ours.size());
            standard += StandardDataCodewords(in.bytes);
            minimal += s;
            long peer[kPeers] = {-1, -1, -1};
            peers::SymbolShape z216;
#ifdef BARLOG_HAVE_ZINT216
            peers::Zint216 zint216(in.level, in.peer_columns);
            if (zint216.Encode(in.bytes))
                z216 = zint216.Shape();
            else
                z216.error = zint216.Error();
            if (z216.error.empty()) peer[kZint216] = z216.data_codewords;
#endif
            const peers::SymbolShape z211 = ZintShape(in);
            if (z211.error.empty()) peer[kZint211] = z211.data_codewords;
            peer[kZxing] = static_cast<long>(ZxingCompaction(Widen(in.bytes)).size());
            for (int p = 0; p < kPeers; ++p) {
                if (peer[p] < 0) {
                    ++failed[p];
                    continue;
                }
                total[p] += peer[p];
                oursLarger[p] += s > peer[p];
                peerLarger[p] += peer[p] > s;
            }
#ifdef BARLOG_HAVE_ZINT216
            if (peer[kZint216] >= 0 && peer[kZint216] < s) {
                // A smaller symbol counts only if it carries the input.
                const readback::Reading r = Decode(zint216.Modules());
                if (!r.ok || r.bytes != in.bytes) ++zintInvalid;
                if (shown < options.showLarger) {
                    ++shown;
                    std::fprintf(stderr,
                                 "%s #%d (%zu bytes): zint 2.16 %ld, ours %ld%s\n  in:   %s\n"
                                 "  zint: %s\n  ours: %s\n",
                                 kKinds[kind], i, in.bytes.size(), peer[kZint216], s,
                                 r.ok && r.bytes == in.bytes ? "" : " (zint's does not decode)", Hex(in.bytes).c_str(),
                                 Codewords(DataOf(z216)).c_str(), Codewords({ours.begin(), ours.end()}).c_str());
                }
            }
#endif
            if (options.decode) {
                const readback::Reading r = Decode(MinimalSymbol(in.bytes));
                if (r.ok && r.bytes == in.bytes)
                    ++decoded;
                else
                    std::fprintf(stderr, "%s #%d: minimal symbol does not decode: %s\n  in: %s\n", kKinds[kind], i,
                                 r.error.c_str(), Hex(in.bytes).c_str());
            }
        }
        std::string decodedText =
            options.decode ? std::to_string(decoded) + " of " + std::to_string(perKind) : "not checked";
        std::snprintf(line, sizeof line, "%-9s %7d %9ld %9ld %9ld %9ld %9ld | %7d %7d %7d | %7d %7d %7d | %s\n",
                      kKinds[kind], perKind, standard, minimal, total[kZint216], total[kZint211], total[kZxing],
                      oursLarger[kZint216], oursLarger[kZint211], oursLarger[kZxing], peerLarger[kZint216],
                      peerLarger[kZint211], peerLarger[kZxing], decodedText.c_str());
        out += line;
        for (int p = 0; p < kPeers; ++p)
            if (failed[p])
                out += std::string("  ") + kPeerNames[p] + " failed on " + std::to_string(failed[p]) +
                       " inputs, not counted\n";
        if (zintInvalid)
            out += "  zint 2.16's smaller symbol does not decode to the input on " + std::to_string(zintInvalid) +
                   " inputs\n";
    }
#ifndef BARLOG_HAVE_ZINT216
    out += "  (zint 2.16 not built in: configure with -DBARLOG_ZINT216_DIR=...)\n";
#endif
    return out;
}

std::string Corpora(const CorpusOptions& options)
{
    std::mt19937 gen(15);
    std::string out =
        CorpusTable("generated corpus (300 inputs of 10 to 299 bytes per kind)", gen, 300, 10, 290, options);
    if (options.randomInputs > 0) {
        const int perKind = (options.randomInputs + kKindCount - 1) / kKindCount;
        const std::string title = "random corpus (" + std::to_string(perKind) + " inputs of 1 to 400 bytes per kind)";
        std::mt19937 random(2316);
        out += CorpusTable(title.c_str(), random, perKind, 1, 400, options);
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
    void ReportRuns(const std::vector<Run>& runs) override
    {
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
    static double Scale(benchmark::TimeUnit u)
    {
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

int main(int argc, char** argv)
{
    // The corpus flags are this program's own; the rest go to Google Benchmark.
    CorpusOptions corpus;
    bool corpusOnly = false;
    std::vector<char*> args;
    bool interleavingGiven = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&a](const char* flag) { return std::atoi(a.c_str() + std::strlen(flag)); };
        if (a.rfind("--random_corpus=", 0) == 0) {
            corpus.randomInputs = value("--random_corpus=");
        } else if (a.rfind("--show_larger=", 0) == 0) {
            corpus.showLarger = value("--show_larger=");
        } else if (a == "--no_decode") {
            corpus.decode = false;
        } else if (a == "--corpus_only") {
            corpusOnly = true;
        } else {
            interleavingGiven |= a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
            args.push_back(argv[i]);
        }
    }
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven) args.push_back(interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    if (corpusOnly) {
        std::printf("%s", Corpora(corpus).c_str());
        return 0;
    }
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
            std::fprintf(stderr, "%s: read-back of glyphcoder's own symbol fails: %s\n", in.name.c_str(),
                         Describe(ours).c_str());
            consistent = false;
        }
        const peers::SymbolShape zint = ZintShape(in), zxing = ZxingShape(in);
        const std::size_t compacted = ZxingCompaction(Widen(in.bytes)).size();
        if (!zxing.error.empty() || static_cast<int>(compacted) != zxing.data_codewords) {
            std::fprintf(stderr,
                         "%s: zxing-cpp's compaction step gives %zu codewords, its symbol "
                         "holds %d: not timed alone\n",
                         in.name.c_str(), compacted, zxing.data_codewords);
        } else {
            compactionChecked.insert(in.name);
        }
        sizes += in.name + " (" + std::to_string(in.bytes.size()) + " bytes, level " + std::to_string(in.level) +
                 " for all three)\n";
        sizes += "  glyphcoder  " + Describe(ours) + "\n";
        sizes += "  zint        " + Describe(zint) + "\n";
        sizes += "  zxing-cpp   " + Describe(zxing) + "\n";
        if (ours.error.empty() && zint.error.empty()) {
            const int d = ours.data_codewords - zint.data_codewords;
            sizes += "  glyphcoder vs zint: " + std::to_string(d) + " data codewords, " +
                     std::to_string(ours.Places() - zint.Places()) + " places\n";
        }
    }
    if (!consistent) return 2;

    for (const Input& in : inputs) {
        benchmark::RegisterBenchmark(("glyphcoder/" + in.name).c_str(), BM_glyphcoder, &in);
        benchmark::RegisterBenchmark(("glyphcoder_bytes/" + in.name).c_str(), BM_glyphcoder_bytes, &in);
        benchmark::RegisterBenchmark(("zint/" + in.name).c_str(), BM_zint, &in);
        benchmark::RegisterBenchmark(("zxing/" + in.name).c_str(), BM_zxing, &in);
        if (compactionChecked.count(in.name))
            benchmark::RegisterBenchmark(("zxing_compaction/" + in.name).c_str(), BM_zxing_compaction, &in);
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nCPU ns per symbol (median when repeated); ratio = peer time / glyphcoder time;\n"
                "every library encodes each input at the same error-correction level\n");
    std::printf("%-18s %5s %11s %11s %11s %11s %11s %9s %10s\n", "input", "level", "glyphcoder", "(bytes)", "zint",
                "zxing-cpp", "(compact)", "zint/ours", "zxing/ours");
    for (const Input& in : inputs) {
        auto get = [&](const char* lib) {
            const auto it = reporter.ns.find(std::string(lib) + "/" + in.name);
            return it == reporter.ns.end() ? 0.0 : it->second;
        };
        const double g = get("glyphcoder"), gb = get("glyphcoder_bytes"), z = get("zint"), x = get("zxing"),
                     xc = get("zxing_compaction");
        if (g == 0 && gb == 0 && z == 0 && x == 0 && xc == 0) continue;  // filtered out
        std::printf("%-18s %5d %11.0f %11.0f %11.0f %11.0f %11.0f %9.2f %10.2f\n", in.name.c_str(), in.level, g, gb, z,
                    x, xc, g > 0 ? z / g : 0.0, g > 0 ? x / g : 0.0);
    }
    std::printf("\nsymbol sizes (read back from each library's modules)\n%s", sizes.c_str());
    std::printf("%s", Corpora(corpus).c_str());
    benchmark::Shutdown();
    return 0;
}
