// Reads the codewords back from the modules of a drawn PDF417 symbol (ours, zint's or
// zxing-cpp's) with the standard's bar-space patterns, so that the symbols of different
// encoders are measured the same way: rows, columns, level, data codewords and pads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace peers {

struct SymbolShape {
    int rows = 0;
    int columns = 0;         // data columns, row indicators not counted
    int level = -1;          // error-correction level, from the number of its codewords
    int data_codewords = 0;  // what the encoder compacted, without length descriptor and pads
    int pads = 0;
    std::vector<int> sequence;  // every codeword, row by row, row indicators left out
    std::string error;          // why the modules are not a readable symbol; empty when they are
    int Places() const { return rows * columns; }
};

// module(x, y): true for a bar; width in modules, height in symbol rows (one line per row).
SymbolShape ReadSymbol(int width, int rows, const std::function<bool(int x, int y)>& module);

}  // namespace peers
