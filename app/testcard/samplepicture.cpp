/*
 * Draws a sample's PDF417 symbol and its linear code as greyscale pictures in whole printer dots.
 * Both are first laid out as a grid with one byte per module, which Paint enlarges to dots and
 * stamps with the resolution. For the PDF417 symbol, the encoder's rows are copied into the grid,
 * damaged codewords are cleared, and the frame is added after enlarging, because its width is
 * counted in dots and not in modules.
 */
#include "samplepicture.h"

#include "cardplan.h"
#include "damage.h"
#include "encoder/modules.h"
#include "encoder/pdf417.h"

#include <zint.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testcard {
namespace {

// Start pattern and left row indicator: the first data codeword of a row begins after them.
constexpr int kModulesBeforeData = 34;
constexpr int kModulesPerCodeword = 17;
constexpr double kLinearModuleMm = 0.25;
// The frame is a thin rule, as a label's border or a neighbour's edge would be.
constexpr double kFrameMm = 0.1;
constexpr double kLinearHeightMm = 8;
// Code 128 asks for ten modules of clear space on either side.
constexpr int kLinearQuietModules = 10;

// QImage holds its resolution in dots per metre: 600 dpi becomes 23622.
void SetResolution(QImage& image, int dpi)
{
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

// A grid of modules (1 = black) as a picture of dots x dots per module.
QImage Paint(const std::vector<std::uint8_t>& grid, int width, int height, int dotsX, int dotsY, int dpi)
{
    QImage image(width * dotsX, height * dotsY, QImage::Format_Grayscale8);
    // Integer division repeats a grid row for dotsY lines and a module for dotsX pixels. Lines are
    // fetched through scanLine because QImage pads them to a multiple of four bytes.
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        const std::uint8_t* row = grid.data() + size_t(y / dotsY) * size_t(width);
        for (int x = 0; x < image.width(); ++x) line[x] = row[x / dotsX] ? 0 : 255;
    }
    SetResolution(image, dpi);
    return image;
}

}  // namespace

// At 600 dpi 0.1 mm is 2.36 dots, so the frame is 2 dots wide.
int FrameDots(int dpi) { return std::max(1, int(std::lround(kFrameMm * dpi / 25.4))); }

QImage SymbolPicture(const compare::CardSample& sample, int dpi, SymbolLayout* layout)
{
    const std::string bytes = glyphcoder::ToCodePageBytes(sample.reference.toStdU16String(), 1251);
    std::int16_t level = std::int16_t(sample.level);
    std::int16_t columns = 0;
    glyphcoder::Symbol symbol;
    const std::int16_t code = glyphcoder::EncodeSymbol(bytes, level, columns, symbol);
    // The level is compared as well: a symbol at another level would carry a different number of
    // correction codewords than the label and the damage count assume.
    if (code != glyphcoder::kPdf417Ok || symbol.level != sample.level)
        throw std::runtime_error(QStringLiteral("Образец %1: текст не помещается в символ с уровнем коррекции %2.")
                                     .arg(sample.sample)
                                     .arg(sample.level)
                                     .toStdString());
    const std::vector<glyphcoder::ModuleRow> rows =
        glyphcoder::CodeStringToModules(glyphcoder::BuildCodeString(symbol.sequence, symbol.level, symbol.columns));

    SymbolLayout shape;
    shape.moduleDots = ModuleDots(sample.moduleMm, dpi);
    shape.rows = symbol.rows;
    shape.columns = symbol.columns;
    shape.modulesPerRow = int(rows.front().size());
    shape.damaged = DamagedCodewords(sample.level, sample.damagePercent);

    // The symbol and its quiet zone in modules, then the frame around them in dots.
    const int margin = sample.quietZone;
    // With 3 data columns a row has 120 modules, and a quiet zone of 2 makes the grid 124 wide. At
    // 8 dots per module that is 992 dots before the frame.
    const int width = shape.modulesPerRow + 2 * margin;
    const int height = shape.rows * sample.rowHeight + 2 * margin;
    // Zero is white, so the quiet zone is already there and only the symbol's own modules need
    // writing.
    std::vector<std::uint8_t> grid(size_t(width) * size_t(height), 0);
    auto at = [&](int x, int y) -> std::uint8_t& { return grid[size_t(y) * size_t(width) + size_t(x)]; };
    for (int r = 0; r < shape.rows; ++r)
        for (int h = 0; h < sample.rowHeight; ++h)
            for (int x = 0; x < shape.modulesPerRow; ++x)
                at(margin + x, margin + r * sample.rowHeight + h) = rows[size_t(r)][size_t(x)];
    // Runs after the symbol is copied in, or the bars would cover the blanks again. With 3 columns
    // and a margin of 2, index 16 is row 5, column 1, and its modules start at x = 2 + 34 + 17 =
    // 53. Clearing all rowHeight grid rows leaves no strip of the codeword to read.
    for (int index : ErasedCodewords(shape.rows, shape.columns, shape.damaged)) {
        const int r = index / shape.columns;
        const int left = margin + kModulesBeforeData + (index % shape.columns) * kModulesPerCodeword;
        for (int h = 0; h < sample.rowHeight; ++h)
            for (int x = 0; x < kModulesPerCodeword; ++x) at(left + x, margin + r * sample.rowHeight + h) = 0;
    }
    if (layout) *layout = shape;
    const QImage symbolImage = Paint(grid, width, height, shape.moduleDots, shape.moduleDots, dpi);
    const int frame = FrameDots(dpi);
    QImage framed(symbolImage.width() + 2 * frame, symbolImage.height() + 2 * frame, QImage::Format_Grayscale8);
    // The whole picture starts black; copying the symbol over its middle leaves the frame
    // standing.
    framed.fill(0);
    // Copied line by line because the two pictures differ in width and so in line length. One byte
    // per pixel lets the frame serve directly as the offset.
    for (int y = 0; y < symbolImage.height(); ++y)
        std::memcpy(framed.scanLine(y + frame) + frame, symbolImage.constScanLine(y), size_t(symbolImage.width()));
    // A new QImage does not take over the resolution of the picture copied into it, so it is set
    // again.
    SetResolution(framed, dpi);
    return framed;
}

QImage LinearPicture(const QString& text, int dpi)
{
    // The deleter frees the zint symbol on the throwing paths too.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> z(ZBarcode_Create(), ZBarcode_Delete);
    if (!z) throw std::bad_alloc();
    z->symbology = BARCODE_CODE128;
    z->show_hrt = 0;
    // One pixel per module and one pixel tall: libzint gives the modules, the dots are ours.
    z->scale = 0.5f;
    z->height = 1;
    // This option makes the bitmap one character per pixel, '1' for a bar, instead of RGB triples.
    z->output_options = OUT_BUFFER_INTERMEDIATE;
    const QByteArray data = text.toLatin1();
    // Results below ZINT_ERROR are warnings and pass. The width comparison confirms one pixel per
    // module, which the copy into the grid relies on.
    if (ZBarcode_Encode_and_Buffer(z.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()),
                                   0) >= ZINT_ERROR ||
        z->bitmap_width != z->width || z->bitmap_height < 1)
        throw std::runtime_error(QStringLiteral("Линейный код «%1» не построен: %2")
                                     .arg(text, QString::fromLatin1(z->errtxt))
                                     .toStdString());
    const int modules = z->width + 2 * kLinearQuietModules;
    std::vector<std::uint8_t> grid(size_t(modules), 0);
    for (int x = 0; x < z->width; ++x) grid[size_t(kLinearQuietModules + x)] = z->bitmap[x] == '1';
    const int dots = ModuleDots(kLinearModuleMm, dpi);
    // At 600 dpi 8 mm is 189 dots. The grid has a single row, so this height goes to Paint as the
    // vertical size of a module.
    const int tall = std::max(1, int(std::lround(kLinearHeightMm * dpi / 25.4)));
    return Paint(grid, modules, 1, dots, tall, dpi);
}

}  // namespace testcard
