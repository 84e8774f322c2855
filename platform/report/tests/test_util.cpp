/*
 * Shared helpers for the report tests: sample records and templates to prepare a report from, and
 * readers that turn the result back into strings. SymbolTemplate and ThreeRecords are made to fit
 * together, while DecodeAll reads symbols from a rendered image and Texts reads the prepared pages
 * without rendering.
 */
#include "test_util.h"

#include "encoder/pdf417.h"

#include "pdf417readback.h"

#include <QDate>
#include <QTime>

namespace report::test {

QString CodeString(const QString& text)
{
    std::int16_t level = -1;
    std::int16_t columns = 5;
    std::int16_t error = 0;
    const std::u16string code = glyphcoder::EncodePdf417(text.toStdU16String(), level, columns, error);
    return QString::fromStdU16String(code);
}

// The column names are lower case while SymbolTemplate asks for [FSHKOD], so using the two
// together relies on names matching in any letter case. The second record has Cyrillic text, which
// exercises the code page on the way through a symbol.
MemoryDataSource ThreeRecords()
{
    return MemoryDataSource({"fid", "fmarka", "fshkod", "fmarka_image", "fdescr", "fdatetime"},
                            {
                                {1, QStringLiteral("0104601234567890215abcDEF123"), QStringLiteral("4601234567890"),
                                 QByteArray(), QStringLiteral("Сканер А"), QStringLiteral("2026-12-01 10:00:00")},
                                {2, QStringLiteral("Накладная №17 от 02.12.2026"), QStringLiteral("2000000000015"),
                                 QByteArray(), QStringLiteral("Сканер Б"), QStringLiteral("2026-12-02 11:30:00")},
                                {3, QStringLiteral("HTTPS://EXAMPLE.ORG/0123456789"), QStringLiteral("12345670"),
                                 QByteArray(), QStringLiteral("Сканер В"), QStringLiteral("2026-12-03 23:55:15")},
                            });
}

ReportTemplate SymbolTemplate()
{
    ReportTemplate tpl;
    tpl.title = QStringLiteral("Накладная");
    Band& master = tpl.EnsureBand(BandKind::MasterData);
    master.heightMm = 20;
    ReportObject comment;
    comment.name = QStringLiteral("comment");
    comment.rect = QRectF(0, 0, 90, 6);
    comment.text = QStringLiteral("[fdescr] / [FSHKOD]");
    master.objects.push_back(comment);
    ReportObject symbol;
    symbol.name = QStringLiteral("symbol");
    symbol.rect = QRectF(5, 8, 80, 10);
    symbol.text = QStringLiteral("[marka]");
    symbol.fontName = kCodeFont;
    // 11.52 pt is 0.16 inch, or 48 dots at 300 dpi, so a module of 4 dots is a twelfth of the font
    // size.
    symbol.fontSize = 11.52;  // a module of 4 dots at 300 dpi
    symbol.stretch = true;
    master.objects.push_back(symbol);
    return tpl;
}

std::vector<QString> DecodeAll(const QImage& source)
{
    // The reader gets a bare pointer to 8-bit pixels, so gray must live through the call. The
    // bytes per line are passed separately because QImage pads its rows and they can exceed the
    // width.
    const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    std::vector<QString> texts;
    for (const std::string& raw :
         readback::ReadAll({gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine())})) {
        const QString text = QString::fromStdU16String(glyphcoder::FromCodePageBytes(raw, 1251));
        // Equal texts are reported once, in the order first found, so the result's size is not the
        // number of symbols in the image.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    }
    return texts;
}

// If the band already exists, its height is replaced and the text is added to its objects.
void AddTextBand(ReportTemplate& tpl, BandKind kind, double heightMm, const QString& text)
{
    Band& band = tpl.EnsureBand(kind);
    band.heightMm = heightMm;
    ReportObject o;
    o.rect = QRectF(0, 0, 100, heightMm);
    o.text = text;
    band.objects.push_back(o);
}

std::vector<QString> Texts(const PreparedReport& report)
{
    std::vector<QString> out;
    for (int i = 0; i < report.PageCount(); ++i)
        for (const auto& item : report.Page(i).items)
            if (item.kind == PreparedItem::Kind::Text) out.push_back(item.text);
    return out;
}

}  // namespace report::test
