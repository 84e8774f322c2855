#pragma once
// zint 2.16 beside Debian's zint 2.11 in one program. Both libraries export the same names and
// their symbol structs differ, so 2.16 is reached only through this header: its library is
// linked with every name renamed, and only zint216.cpp sees its zint.h.

#include <memory>
#include <string>
#include <vector>

#include "symbol_readback.h"

namespace peers {

class Zint216 {
public:
    // PDF417 of bytes as they are, at the given level (-1: zint's own choice) and columns.
    Zint216(int level, int columns);
    ~Zint216();
    Zint216(const Zint216&) = delete;
    Zint216& operator=(const Zint216&) = delete;

    // False when zint refuses the input; Error() then says why.
    bool Encode(const std::string& bytes);
    std::string Error() const;
    // The modules of the last symbol read back.
    SymbolShape Shape() const;
    // The modules of the last symbol, one row of bars (true) and spaces per symbol row.
    std::vector<std::vector<bool>> Modules() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace peers
