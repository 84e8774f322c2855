// Error-correction level rules and the Reed-Solomon codewords over the integers modulo 929.
#include <stdexcept>

#include "encoder/internal.h"
#include "encoder/pdf417.h"
#include "encoder/tables.h"

namespace glyphcoder {
namespace {

// The generator polynomial of level L is (x - 3)(x - 3^2)...(x - 3^k), k = 2^(L+1), modulo 929.
// Multiplying the factors in one chain yields every level on the way: level L is the product
// after the first 2^(L+1) factors. Stored a_0 first, the leading 1 left out.
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> MakeEcCoefficients() {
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
        for (std::size_t i = degree; i > 0; --i)
            poly[i] = (poly[i - 1] + bias - poly[i] * root) % 929;
        poly[0] = (bias - poly[0] * root) % 929;
        if (degree == (std::size_t{2} << level)) {
            for (std::size_t i = 0; i < degree; ++i)
                out[static_cast<std::size_t>(detail::EcOffset(level)) + i] =
                    static_cast<std::uint16_t>(poly[i]);
            ++level;
        }
    }
    return out;
}

constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> kCoefficients =
    MakeEcCoefficients();
static_assert(kCoefficients[0] == 27 && kCoefficients[1] == 917, "level 0 is x^2 + 917x + 27");

// -a_j mod 929 for every coefficient: the register update e_j = e_(j-1) - u*a_j then needs a
// single reduction, with the very same values as subtracting the reduced product.
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> MakeNegated() {
    std::array<std::uint16_t, detail::kEcCoefficientCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint16_t>((929 - kCoefficients[i]) % 929);
    return out;
}
constexpr std::array<std::uint16_t, detail::kEcCoefficientCount> kNegatedCoefficients =
    MakeNegated();

void CheckLevel(int level) {
    if (level < 0 || level > 8) throw std::out_of_range("error-correction level outside 0..8");
}

}  // namespace

namespace detail {

const std::array<std::uint16_t, kEcCoefficientCount> kEcCoefficients = kCoefficients;

std::int16_t TotalCodewords(std::int32_t dataCount, std::int32_t level) {
    // 2^(L+1) alone leaves the 16-bit range from level 14 on.
    if (level >= 14) throw Pdf417Overflow("error-correction level too high: the total overflows");
    if (level < 0) throw std::out_of_range("negative error-correction level");
    const std::int32_t total = dataCount + 1 + (std::int32_t{1} << (level + 1));
    if (total > 32767) throw Pdf417Overflow("symbol total overflows");
    return static_cast<std::int16_t>(total);
}

}  // namespace detail

std::span<const std::uint16_t> EcCoefficients(int level) {
    CheckLevel(level);
    return std::span<const std::uint16_t>(detail::kEcCoefficients)
        .subspan(static_cast<std::size_t>(detail::EcOffset(level)), std::size_t{2} << level);
}

std::int16_t ChooseSecurityLevel(std::int16_t securityLevel, std::int16_t dataCount) {
    if (securityLevel >= 0) return securityLevel;
    if (dataCount <= 40) return 2;
    if (dataCount <= 160) return 3;
    if (dataCount <= 320) return 4;
    return 5;
}

std::int16_t FitSecurityLevel(std::int16_t dataCount, std::int16_t& level, std::int16_t columns,
                              std::int16_t& errorCode) {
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

void AppendErrorCorrection(std::span<const std::uint16_t> dataRegion, int level, Codewords& out) {
    CheckLevel(level);
    const int k = 2 << level;
    const std::uint16_t* neg = kNegatedCoefficients.data() + EcOffset(level);
    // The registers are kept unreduced: a value enters e_0 as one product below 929^2 and
    // gains one more product per codeword on its way up to e_(k-1), where it is reduced into
    // u. At most 512 products of 928 * 928 stay below 2^29, so 32 bits never overflow, and
    // the inner loop is a plain multiply-add the compiler vectorises. Every register is
    // congruent to the step-by-step reduced one, so the codewords are the same. They are
    // stored highest first, r[i] = e_(k-1-i), so a step reads ahead of where it writes.
    std::uint32_t r[512] = {};
    std::uint32_t negReversed[512];
    for (int i = 0; i < k; ++i) negReversed[i] = neg[k - 1 - i];
    for (const std::uint16_t d : dataRegion) {
        const std::uint32_t u = (d + r[0]) % 929;
        for (int i = 0; i < k - 1; ++i) r[i] = r[i + 1] + u * negReversed[i];
        r[k - 1] = u * negReversed[k - 1];
    }
    for (int i = 0; i < k; ++i) {
        const std::uint32_t v = r[i] % 929;
        out.push_back(static_cast<std::uint16_t>(v == 0 ? 0 : 929 - v));
    }
}

}  // namespace detail

Codewords ComputeErrorCorrection(std::span<const std::uint16_t> dataRegion, std::int16_t level) {
    CheckLevel(level);
    Codewords out;
    out.reserve(std::size_t{2} << level);
    detail::AppendErrorCorrection(dataRegion, level, out);
    return out;
}

}  // namespace glyphcoder
