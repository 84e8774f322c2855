// zint 2.16's own header under its renamed names (see zint216.h): the macros map each call to
// the name its library was linked under.
#define ZBarcode_Create zint216_ZBarcode_Create
#define ZBarcode_Clear zint216_ZBarcode_Clear
#define ZBarcode_Delete zint216_ZBarcode_Delete
#define ZBarcode_Encode zint216_ZBarcode_Encode
#include <zint.h>

#include "zint216.h"

namespace peers {

struct Zint216::Impl {
    zint_symbol* symbol = ZBarcode_Create();
    int level = -1, columns = 0;
    bool ok = false;
    ~Impl() { ZBarcode_Delete(symbol); }
};

Zint216::Zint216(int level, int columns) : impl_(std::make_unique<Impl>())
{
    impl_->level = level;
    impl_->columns = columns;
}

Zint216::~Zint216() = default;

bool Zint216::Encode(const std::string& bytes)
{
    zint_symbol* z = impl_->symbol;
    ZBarcode_Clear(z);
    z->symbology = BARCODE_PDF417;
    z->input_mode = DATA_MODE;
    z->option_1 = impl_->level;
    z->option_2 = impl_->columns;
    impl_->ok = ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size())) < ZINT_ERROR;
    return impl_->ok;
}

std::string Zint216::Error() const { return impl_->symbol->errtxt; }

std::vector<std::vector<bool>> Zint216::Modules() const
{
    std::vector<std::vector<bool>> rows;
    if (!impl_->ok) return rows;
    const zint_symbol* z = impl_->symbol;
    for (int y = 0; y < z->rows; ++y) {
        std::vector<bool>& row = rows.emplace_back(static_cast<std::size_t>(z->width));
        for (int x = 0; x < z->width; ++x)
            row[static_cast<std::size_t>(x)] = ((z->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0;
    }
    return rows;
}

SymbolShape Zint216::Shape() const
{
    if (!impl_->ok) {
        SymbolShape s;
        s.error = Error();
        return s;
    }
    const zint_symbol* z = impl_->symbol;
    // One bit per module, least significant bit first within each byte of a row.
    return ReadSymbol(z->width, z->rows,
                      [z](int x, int y) { return ((z->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0; });
}

}  // namespace peers
