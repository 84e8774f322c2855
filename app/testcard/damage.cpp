/*
 * Works out how many codewords to blank for a damage percentage and which ones. The count depends
 * on the level alone, while the choice needs the symbol's real rows and columns.
 */
#include "damage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace testcard {

int CorrectableCodewords(int level)
{
    if (level < 0 || level > 8) throw std::invalid_argument("error-correction level out of 0..8");
    return (1 << level) - 1;
}

int DamagedCodewords(int level, int percent)
{
    if (percent <= 0) return 0;
    const int capacity = CorrectableCodewords(level);
    const int nearest = int(std::lround(percent * capacity / 100.0));
    // At level 4, 50 % of 15 is 7.5 and gives 8. The lower bound drops to 0 at level 0, since
    // clamp needs its bounds in order.
    if (percent <= 100) return std::clamp(nearest, std::min(1, capacity), capacity);
    return std::max(nearest, capacity + 1);
}

std::vector<int> ErasedCodewords(int rows, int columns, int count)
{
    if (rows < 1 || columns < 1) throw std::invalid_argument("a symbol has at least one row and column");
    if (count < 0 || count > rows * columns - 1)
        throw std::invalid_argument("the symbol has too few codewords for that damage");
    std::vector<int> out;
    out.reserve(size_t(count));
    const int all = rows * columns;
    // The check on count ends this within one turn of the symbol, so no index repeats. For 3 rows
    // of 2 and a count of 5 it yields 2, 3, 4, 5, then skips 0 and takes 1.
    for (int k = 0; int(out.size()) < count; ++k) {
        const int index = ((rows / 2) * columns + k) % all;
        if (index != 0) out.push_back(index);
    }
    return out;
}

}  // namespace testcard
