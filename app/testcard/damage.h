#pragma once
// How much of a symbol a test card erases, counted in codewords.
//
// A level-L symbol carries k = 2^(L+1) error-correction codewords. A decoder that knows which
// codewords are missing (erasures) can rebuild up to k - 2 of them; one that does not must find
// each wrong codeword as an error, and two codewords of correction buy one error, so it repairs
// (k - 2) / 2 = 2^L - 1. A blanked codeword looks to such a reader like a wrong one (zxing-cpp,
// and most scanners, do not pass erasures to the correction), so "what the level can correct" is
// counted the strict way: 2^L - 1 wrong codewords. A scanner that uses erasures reads samples
// past 100 % as well, which is worth seeing on the chart.
//
// The damage is a band of whole codewords blanked to white, never a part of one, so that the count
// is exact: a partly covered codeword would be as wrong as a blank one but the count would blur.
// The band runs across the symbol like a scratch: from the first data codeword of the middle row
// to the right, on along the next rows (back to the top after the last), over the data columns
// only. It spares the start and stop patterns and the row indicators, which a reader needs to find
// the rows at all, and the first codeword, the symbol length descriptor. A band down a column
// would cost a reader more than the codewords it blanks: zxing-cpp, for one, then also misreads the
// codewords beside it (a band of 10 blank codewords down a level-4 symbol already defeats it, 16
// across does not).

#include <vector>

namespace testcard {

// 2^level - 1: wrong codewords a level corrects; 0 for level 0, which only detects.
int CorrectableCodewords(int level);

// The codewords to blank for a damage of percent of what the level corrects: the nearest whole
// count, but at most the capacity for percent <= 100 and above it for percent > 100, so that a
// sample called "within capacity" is, and one called "past it" is too. 0 for percent <= 0.
int DamagedCodewords(int level, int percent);

// The indices (in the symbol's row-major codeword sequence) of count codewords of a symbol of
// rows x columns data codewords, as the band described above takes them, in order. Throws
// std::invalid_argument when the symbol has fewer codewords than count besides the first.
std::vector<int> ErasedCodewords(int rows, int columns, int count);

}  // namespace testcard
