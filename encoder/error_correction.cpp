// Error-correction level rules and the Reed-Solomon codewords over the integers modulo 929.
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

// The generator polynomial of level L is (x - 3)(x - 3^2)...(x - 3^k), k = 2^(L+1), modulo 929.
// Multiplying the factors in one chain yields every level on the way: level L is the product
// after the first 2^(L+1) factors. Stored a_0 first, the leading 1 left out.
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> MakeEcCoefficients()
{
    std::array<std::uint16_t, detail::kEcCoefficientCount> out{};
    std::uint32_t poly[513] = {};  // poly[i]: coefficient of x^i; a plain array keeps the
                                   // compile-time evaluation cheap
    poly[0] = 1;
    std::uint32_t root = 1;
    int level = 0;
    for (std::size_t degree = 1; degree <= 512; ++degree) {
        root = root * 3 % 929;
        // poly *= (x - root)
        // poly[i] - poly[i] * root, kept non-negative by adding 929 * root first
        const std::uint32_t bias = 929 * root;
        for (std::size_t i = degree; i > 0; --i) poly[i] = (poly[i - 1] + bias - poly[i] * root) % 929;
        poly[0] = (bias - poly[0] * root) % 929;
        if (degree == (std::size_t{2} << level)) {
            for (std::size_t i = 0; i < degree; ++i)
                out[static_cast<std::size_t>(detail::EcOffset(level)) + i] = static_cast<std::uint16_t>(poly[i]);
            ++level;
        }
    }
    return out;
}

constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> kCoefficients = MakeEcCoefficients();
static_assert(kCoefficients[0] == 27 && kCoefficients[1] == 917, "level 0 is x^2 + 917x + 27");

// -a_j mod 929 for every coefficient: the register update e_j = e_(j-1) - u*a_j then needs a
// single reduction, with the very same values as subtracting the reduced product.
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> MakeNegated()
{
    std::array<std::uint16_t, detail::kEcCoefficientCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint16_t>((929 - kCoefficients[i]) % 929);
    return out;
}
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> kNegatedCoefficients = MakeNegated();

void CheckLevel(int level)
{
    if (level < 0 || level > 8) throw std::out_of_range("error-correction level outside 0..8");
}

}  // namespace

namespace detail {

const std::array<std::uint16_t, kEcCoefficientCount> kEcCoefficients = kCoefficients;

std::int16_t TotalCodewords(std::int32_t dataCount, std::int32_t level)
{
    // 2^(L+1) alone leaves the 16-bit range from level 14 on.
    if (level >= 14) throw Pdf417Overflow("error-correction level too high: the total overflows");
    if (level < 0) throw std::out_of_range("negative error-correction level");
    const std::int32_t total = dataCount + 1 + (std::int32_t{1} << (level + 1));
    if (total > 32767) throw Pdf417Overflow("symbol total overflows");
    return static_cast<std::int16_t>(total);
}

}  // namespace detail

std::span<const std::uint16_t> EcCoefficients(int level)
{
    CheckLevel(level);
    return std::span<const std::uint16_t>(detail::kEcCoefficients)
        .subspan(static_cast<std::size_t>(detail::EcOffset(level)), std::size_t{2} << level);
}

std::int16_t ChooseSecurityLevel(std::int16_t securityLevel, std::int16_t dataCount)
{
    if (securityLevel >= 0) return securityLevel;
    if (dataCount <= 40) return 2;
    if (dataCount <= 160) return 3;
    if (dataCount <= 320) return 4;
    return 5;
}

std::int16_t FitSecurityLevel(std::int16_t dataCount, std::int16_t& level, std::int16_t columns,
                              std::int16_t& errorCode)
{
    if (columns < 1) throw std::invalid_argument("column count below 1");
    if (level < 0) throw std::out_of_range("negative error-correction level");
    auto size = [&](std::int16_t l) {
        const std::int32_t total = detail::TotalCodewords(dataCount, l);
        const std::int32_t s = (total + columns - 1) / columns * columns;
        if (s > 32767) throw Pdf417Overflow("symbol size overflows");
        return s;
    };
    std::int32_t s = 0;
    if (level == 0) {
        s = size(0);
    } else {
        // Lowering stops at level 1: when even that is too big, the level ends at 0 with
        // level 1's size, and level 0 itself is never tried.
        while (level > 0) {
            s = size(level);
            if (s <= 928) break;
            --level;
            errorCode = kPdf417LevelLowered;
        }
    }
    if (s > 928) errorCode = kPdf417TooManyCodewords;
    return static_cast<std::int16_t>(s);
}

namespace detail {

namespace {

// x mod 929 for x below 2^30 with one multiply for the quotient: the compiler's division by
// a constant must serve every 32-bit x and needs a longer sequence, and this sits on the chain
// from one codeword to the next. 2^40 / 929 rounded up errs by less than x / 2^40 < 1/1024,
// below the 1/929 that would change the quotient.
inline std::uint32_t Mod929(std::uint32_t x)
{
    constexpr std::uint64_t kReciprocal = ((std::uint64_t{1} << 40) + 928) / 929;
    const auto q = static_cast<std::uint32_t>((x * kReciprocal) >> 40);
    return x - q * 929;
}
static_assert(((std::uint64_t{1} << 30) - 1) * (((std::uint64_t{1} << 40) + 928) / 929) >> 40 ==
                  ((std::uint64_t{1} << 30) - 1) / 929,
              "the quotient is exact up to 2^30");

// x mod 929 from the fraction of x / 929: with c = ceil(2^48 / 929), (x * c mod 2^48) * 929 /
// 2^48 rounded down is x mod 929 for every x below 2^30 (48 fraction bits >= 30 bits of x
// plus the 10 bits of 929). xc is x * c in wrapping 64-bit arithmetic, which may be summed
// from parts; its low 48 bits are the same.
inline constexpr std::uint64_t kFraction = ((std::uint64_t{1} << 48) + 928) / 929;
inline constexpr std::uint32_t ReduceFraction(std::uint64_t xc)
{
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;
    return static_cast<std::uint32_t>(((xc & kMask) * 929) >> 48);
}
static_assert(ReduceFraction(0) == 0 && ReduceFraction(928 * kFraction) == 928 &&
                  ReduceFraction(929 * kFraction) == 0 &&
                  ReduceFraction(((std::uint64_t{1} << 30) - 1) * kFraction) == ((std::uint64_t{1} << 30) - 1) % 929,
              "the fraction gives the remainder");

// r[p] += u * coefficient[p] for p < k.
template <std::size_t k> inline void AddProducts(std::uint32_t* r, std::uint16_t u, const std::uint16_t* coefficient)
{
#if defined(__SSE2__)
    if constexpr (k >= 8) {
        // The low and high halves of eight 16-bit products, interleaved into 32-bit lanes: the
        // plain loop below would be widened to 32-bit multiplies, which SSE2 lacks.
        const __m128i uu = _mm_set1_epi16(static_cast<short>(u));
        for (std::size_t p = 0; p < k; p += 8) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficient + p));
            const __m128i lo = _mm_mullo_epi16(c, uu);
            const __m128i hi = _mm_mulhi_epu16(c, uu);
            auto* r0 = reinterpret_cast<__m128i*>(r + p);
            auto* r1 = reinterpret_cast<__m128i*>(r + p + 4);
            _mm_store_si128(r0, _mm_add_epi32(_mm_load_si128(r0), _mm_unpacklo_epi16(lo, hi)));
            _mm_store_si128(r1, _mm_add_epi32(_mm_load_si128(r1), _mm_unpackhi_epi16(lo, hi)));
        }
        return;
    }
#endif
    for (std::size_t p = 0; p < k; ++p) r[p] += static_cast<std::uint32_t>(u) * coefficient[p];
}

// r[p] += low(u2) * low(pairs[p]) + high(u2) * high(pairs[p]) for p < k, of 16-bit halves.
template <std::size_t k> inline void AddPairProducts(std::uint32_t* r, std::uint32_t u2, const std::uint32_t* pairs)
{
#if defined(__SSE2__)
    // Every half is below 929, so the signed multiply-add of 16-bit pairs is exact.
    const __m128i uu = _mm_set1_epi32(static_cast<int>(u2));
    for (std::size_t p = 0; p < k; p += 4) {
        auto* rp = reinterpret_cast<__m128i*>(r + p);
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + p));
        _mm_store_si128(rp, _mm_add_epi32(_mm_load_si128(rp), _mm_madd_epi16(c, uu)));
    }
#else
    const std::uint32_t u = u2 & 0xFFFF, v = u2 >> 16;
    for (std::size_t p = 0; p < k; ++p) r[p] += u * (pairs[p] & 0xFFFF) + v * (pairs[p] >> 16);
#endif
}

// k = 2^(level+1) as a constant, so that the register update is straight-line vector code.
template <std::size_t k>
void AppendErrorCorrectionOf(std::span<const std::uint16_t> dataRegion, const std::uint16_t* neg, Codewords& out)
{
    // The register never moves: e_j lives at r[(j - t) mod k] after t codewords, so the step
    // e_j = e_(j-1) + u * (-a_j) only adds a product in place, and the e_(k-1) that u consumed
    // becomes the new e_0. The coefficient for place p after the step is -a_((p + t + 1) mod k):
    // a window into the coefficients written twice in a row. Products of two 16-bit values
    // into 32-bit sums is what even the oldest vector units of 64-bit processors multiply
    // eight at a time.
    //
    // The registers are kept unreduced: a value enters as one product below 929^2 and gains
    // one more product per codeword until, k codewords later, it is reduced into u. At most
    // 512 products of 928 * 928 stay below 2^29, so 32 bits never overflow. Every register is
    // congruent to the step-by-step reduced one, so the codewords are the same.
    alignas(64) std::uint32_t r[k] = {};
    alignas(64) std::uint16_t twice[2 * k];
    for (std::size_t i = 0; i < k; ++i) twice[i] = twice[i + k] = neg[i];
    // A consumed place is not set back to 0: a scalar store into what the next step loads as a
    // vector would stall that load every step. Instead base[p] remembers what place p held when
    // it was last consumed, and the register is r[p] - base[p], in wrapping 32-bit arithmetic,
    // which is exact because the true value stays below 2^29.
    std::uint32_t base[k] = {};
    std::size_t top = k - 1;  // place of e_(k-1)
    std::size_t shift = 1;    // (t + 1) mod k
    if constexpr (k >= 8) {
        // As below, two steps at a time: the vector update adds both steps' products in one
        // pass (u_t * n + u_(t+1) * n' per place, a multiply-add of 16-bit pairs), which halves
        // the vector work that bounds the larger levels. Between the two steps memory lags a
        // step behind, so the second step takes what it reads from memory with u_t's product
        // added in scalar code: e_(k-4) from e_(k-5), and the place it consumes.
        alignas(64) std::uint32_t pairs[2 * k];  // coefficient of a step and of the next
        for (std::size_t i = 0; i + 1 < 2 * k; ++i)
            pairs[i] = twice[i] | static_cast<std::uint32_t>(twice[i + 1]) << 16;
        pairs[2 * k - 1] = twice[2 * k - 1];
        std::uint32_t previous = 0;
        std::uint64_t second = 0;
        std::uint64_t third = 0;
        std::uint64_t fourth = 0;
        const std::uint64_t n1 = neg[k - 1], n2 = neg[k - 2], n3 = neg[k - 3], n4 = neg[k - 4];
        const std::uint64_t n1Fraction = n1 * kFraction;
        const std::uint16_t* d = dataRegion.data();
        const std::uint16_t* const end = d + dataRegion.size();
        while (d != end) {
            const auto u = ReduceFraction((*d++ + second) * kFraction + previous * n1Fraction);
            second = third + previous * n2;
            third = fourth + previous * n3;
            fourth = r[(top + k - 3) & (k - 1)] - base[(top + k - 3) & (k - 1)];
            const std::uint32_t fifth = r[(top + k - 4) & (k - 1)] - base[(top + k - 4) & (k - 1)];
            base[top] = r[top];
            const std::uint32_t* const coefficients = pairs + shift;
            const std::size_t top2 = (top + k - 1) & (k - 1);
            std::uint32_t v = 0;  // u of the second step; 0 after the last codeword
            if (d != end) {
                v = ReduceFraction((*d++ + second) * kFraction + u * n1Fraction);
                second = third + u * n2;
                third = fourth + u * n3;
                fourth = fifth + u * n4;
                base[top2] = r[top2] + static_cast<std::uint32_t>(u * n1);
                top = (top2 + k - 1) & (k - 1);
                shift = (shift + 2) & (k - 1);
            } else {
                top = top2;
            }
            AddPairProducts<k>(r, u | v << 16, coefficients);
            previous = v;
        }
    } else if constexpr (k >= 4) {
        // The chain from one u to the next is the whole cost of a long region, so nothing on
        // it waits for memory or for the vector update. The top three registers are carried in
        // scalar registers a step behind u: after the step that consumed u,
        //     e_(k-1) = e_(k-2) + u * n_(k-1),  e_(k-2) = e_(k-3) + u * n_(k-2),
        //     e_(k-3) = e_(k-4) + u * n_(k-3)   (n_j = -a_j mod 929),
        // and only e_(k-4) is read from memory, a whole step before it is needed. The next u
        // is (d + e_(k-2) + u * n_(k-1)) mod 929, taken by ReduceFraction from the sum of a
        // part known a step early and u's product: one multiply, a mask and a multiply after u.
        std::uint32_t previous = 0;  // the u of the previous step
        std::uint64_t second = 0;    // e_(k-2), e_(k-3) and e_(k-4) before the previous step
        std::uint64_t third = 0;
        std::uint64_t fourth = 0;
        const std::uint64_t n1 = neg[k - 1], n2 = neg[k - 2], n3 = neg[k - 3];
        const std::uint64_t n1Fraction = n1 * kFraction;  // wraps; only the low bits count
        for (const std::uint16_t d : dataRegion) {
            const auto u = ReduceFraction((d + second) * kFraction + previous * n1Fraction);
            second = third + previous * n2;
            third = fourth + previous * n3;
            const std::size_t low = (top + k - 3) & (k - 1);  // e_(k-4) before this step
            fourth = r[low] - base[low];
            base[top] = r[top];  // e_(k-1) leaves; the place starts again as e_0
            AddProducts<k>(r, static_cast<std::uint16_t>(u), twice + shift);
            top = (top + k - 1) & (k - 1);
            shift = (shift + 1) & (k - 1);
            previous = u;
        }
    } else {
        // Level 0: two registers, both read back in scalar code.
        std::uint32_t high = 0;  // e_(k-1)
        const std::uint32_t lastCoefficient = neg[k - 1];
        for (const std::uint16_t d : dataRegion) {
            const std::size_t below = top == 0 ? k - 1 : top - 1;
            const std::uint32_t beneath = r[below] - base[below];  // e_(k-2) before this step
            const auto u = static_cast<std::uint16_t>(Mod929(d + high));
            high = beneath + u * lastCoefficient;
            base[top] = r[top];
            AddProducts<k>(r, u, twice + shift);
            top = below;
            shift = shift + 1 == k ? 0 : shift + 1;
        }
    }
    // e_(k-1) first: it sits at top, e_(k-2) one place lower, and so on around the ring.
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t place = (top + k - i) % k;
        const std::uint32_t v = (r[place] - base[place]) % 929;
        out.push_back(static_cast<std::uint16_t>(v == 0 ? 0 : 929 - v));
    }
}

}  // namespace

void AppendErrorCorrection(std::span<const std::uint16_t> dataRegion, int level, Codewords& out)
{
    CheckLevel(level);
    const std::uint16_t* neg = kNegatedCoefficients.data() + EcOffset(level);
    switch (level) {
    case 0: return AppendErrorCorrectionOf<2>(dataRegion, neg, out);
    case 1: return AppendErrorCorrectionOf<4>(dataRegion, neg, out);
    case 2: return AppendErrorCorrectionOf<8>(dataRegion, neg, out);
    case 3: return AppendErrorCorrectionOf<16>(dataRegion, neg, out);
    case 4: return AppendErrorCorrectionOf<32>(dataRegion, neg, out);
    case 5: return AppendErrorCorrectionOf<64>(dataRegion, neg, out);
    case 6: return AppendErrorCorrectionOf<128>(dataRegion, neg, out);
    case 7: return AppendErrorCorrectionOf<256>(dataRegion, neg, out);
    default: return AppendErrorCorrectionOf<512>(dataRegion, neg, out);
    }
}

}  // namespace detail

Codewords ComputeErrorCorrection(std::span<const std::uint16_t> dataRegion, std::int16_t level)
{
    CheckLevel(level);
    Codewords out;
    out.reserve(std::size_t{2} << level);
    detail::AppendErrorCorrection(dataRegion, level, out);
    return out;
}

}  // namespace glyphcoder
