// The encoder's whole output over a large generated corpus, folded into one digest. Rewriting
// the encoder for speed must leave every code string, error code, level and column count as it
// was; this digest was taken from the straightforward stage-by-stage encoder before any such
// rewrite, so a differing digest means some input now encodes differently.
//
// GLYPHCODER_CORPUS=N runs N inputs instead and only prints the digest, for comparing two
// builds on a much larger corpus.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "encoder/pdf417.h"

namespace glyphcoder {
namespace {

// mt19937_64's raw output is fixed by the C++ standard; the distributions are not, so every
// choice below is made from raw draws.
class Draw {
public:
    explicit Draw(std::uint64_t start) : gen_(start) {}
    std::uint64_t Below(std::uint64_t n) { return gen_() % n; }
    bool OneIn(std::uint64_t n) { return Below(n) == 0; }
    template <std::size_t N> char From(const char (&chars)[N]) { return chars[Below(N - 1)]; }

private:
    std::mt19937_64 gen_;
};

// Runs of characters of one kind, so that segmentation meets every neighbour pattern and run
// length near its thresholds; some inputs are plain random bytes or long runs of one kind.
std::string MakeInput(Draw& d)
{
    static const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kLower[] = "abcdefghijklmnopqrstuvwxyz";
    static const char kPunct[] = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\t\r\n";
    static const char kDigits[] = "0123456789";
    const std::size_t length = d.OneIn(8) ? 1 + d.Below(1500) : 1 + d.Below(120);
    std::string s;
    if (d.OneIn(10)) {
        while (s.size() < length) s.push_back(static_cast<char>(d.Below(256)));
        return s;
    }
    while (s.size() < length) {
        const std::size_t run = d.OneIn(6) ? 1 + d.Below(60) : 1 + d.Below(9);
        const std::uint64_t kind = d.Below(7);
        for (std::size_t i = 0; i < run && s.size() < length; ++i) {
            switch (kind) {
            case 0: s.push_back(d.From(kDigits)); break;
            case 1: s.push_back(d.From(kUpper)); break;
            case 2: s.push_back(d.From(kLower)); break;
            case 3: s.push_back(d.From(kPunct)); break;
            case 4: s.push_back(static_cast<char>(0xC0 + d.Below(64))); break;  // Cyrillic
            case 5: s.push_back(static_cast<char>(d.Below(256))); break;
            default: {  // mixed text: letters of both cases, spaces, a digit now and then
                static const char kMixed[] = "Aa Bb Cc, 1. Dd-Ee:Zz";
                s.push_back(d.From(kMixed));
            }
            }
        }
    }
    return s;
}

class Digest {
public:
    void Add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xFF;
            h_ *= 0x100000001B3ull;
        }
    }
    void Add(const std::u16string& s)
    {
        Add(s.size());
        for (const char16_t c : s) Add(static_cast<std::uint64_t>(c));
    }
    std::uint64_t Value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

std::uint64_t CorpusDigest(std::uint64_t inputs)
{
    Draw d(20261214);
    Digest digest;
    for (std::uint64_t n = 0; n < inputs; ++n) {
        const std::string bytes = MakeInput(d);
        // Mostly the application's call; now and then any level (overflow from 14 on) and any
        // column count.
        std::int16_t level = d.OneIn(4) ? static_cast<std::int16_t>(d.Below(17)) - 1 : -1;
        std::int16_t columns = d.OneIn(3) ? static_cast<std::int16_t>(d.Below(33)) - 1 : 5;
        std::int16_t error = -99;
        std::u16string out;
        try {
            if (d.OneIn(2)) {
                out = EncodePdf417Bytes(bytes, level, columns, error);
            } else {
                static const int kPages[] = {1251, 1252, 866};
                const int page = kPages[d.Below(3)];
                out = EncodePdf417(FromCodePageBytes(bytes, page), level, columns, error, page);
            }
        } catch (const Pdf417Overflow&) {
            out = u"overflow";
        }
        digest.Add(out);
        digest.Add(static_cast<std::uint64_t>(error + 0x10000));
        digest.Add(static_cast<std::uint64_t>(level + 0x10000));
        digest.Add(static_cast<std::uint64_t>(columns + 0x10000));
    }
    return digest.Value();
}

TEST(EncoderCorpus, OutputOfEveryInputUnchanged)
{
    if (const char* n = std::getenv("GLYPHCODER_CORPUS")) {
        const std::uint64_t inputs = std::strtoull(n, nullptr, 10);
        std::printf("corpus of %llu inputs: digest %016llx\n", static_cast<unsigned long long>(inputs),
                    static_cast<unsigned long long>(CorpusDigest(inputs)));
        GTEST_SKIP() << "digest printed for comparison";
    }
    EXPECT_EQ(CorpusDigest(20000), 0x62df521840983418ull);
}

}  // namespace
}  // namespace glyphcoder
