/*
 * Turns planned samples into the rows a report prints: names and label text beside two pictures
 * stored as PNG bytes. CardRows walks the samples in order and, for each, formats the text, draws
 * both pictures and encodes them. The dpi passed in should be the one the samples were planned
 * for, since their module widths are already snapped to its dots.
 */
#include "cardrows.h"

#include "cardplan.h"
#include "damage.h"
#include "samplepicture.h"

#include <QBuffer>

#include <stdexcept>

namespace testcard {
namespace {

// PNG stores the image's dots per metre, so the resolution set while drawing travels with the
// bytes. A failed save throws, so no row is made with an empty picture.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot write a sample's picture as PNG");
    return bytes;
}

QString VariedName(compare::CardParameter parameter)
{
    using compare::CardParameter;
    switch (parameter) {
    case CardParameter::None: return QStringLiteral("база");
    case CardParameter::ModuleWidth: return QStringLiteral("ширина модуля");
    case CardParameter::Level: return QStringLiteral("уровень коррекции");
    case CardParameter::Content: return QStringLiteral("содержимое");
    case CardParameter::Damage: return QStringLiteral("повреждение");
    case CardParameter::RowHeight: return QStringLiteral("высота строки");
    case CardParameter::QuietZone: return QStringLiteral("свободное поле");
    }
    return {};
}

}  // namespace

// CardRows fills its values by position, so a field added or moved here must be added or moved
// there too.
QStringList CardFields()
{
    return {QStringLiteral("SAMPLE"), QStringLiteral("CARD"),   QStringLiteral("LABEL"),  QStringLiteral("MODULE"),
            QStringLiteral("SYMBOL"), QStringLiteral("LINEAR"), QStringLiteral("VARIED"), QStringLiteral("DPI")};
}

QString ModuleText(double moduleMm)
{
    return QString::number(moduleMm, 'f', 3).replace(u'.', u',') + QStringLiteral(" мм");
}

QString SampleLabel(const compare::CardSample& s, int dpi)
{
    QStringList lines;
    lines << QStringLiteral("%1 · %2").arg(s.sample, VariedName(s.varied));
    // The width is already snapped, so converting it gives back the dots the symbol is drawn with:
    // 0.339 mm at 600 dpi is 8.
    lines << QStringLiteral("модуль %1 (%2 точ. при %3 dpi)")
                 .arg(ModuleText(s.moduleMm))
                 .arg(ModuleDots(s.moduleMm, dpi))
                 .arg(dpi);
    lines << QStringLiteral("уровень %1 · %2 · %3 симв.").arg(s.level).arg(s.content).arg(s.reference.size());
    // The erased count comes from the same function the drawing uses, so label and symbol agree:
    // 120 % at level 4 reads 18 of 15.
    if (s.damagePercent > 0)
        lines << QStringLiteral("повреждение %1 %: стёрто %2 из %3 исправимых кс")
                     .arg(s.damagePercent)
                     .arg(DamagedCodewords(s.level, s.damagePercent))
                     .arg(CorrectableCodewords(s.level));
    else
        lines << QStringLiteral("без повреждений");
    lines << QStringLiteral("строка %1 мод. · поле %2 мод.").arg(s.rowHeight).arg(s.quietZone);
    return lines.join(u'\n');
}

std::unique_ptr<report::MemoryDataSource> CardRows(const std::vector<compare::CardSample>& samples, int dpi)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(samples.size());
    for (const compare::CardSample& s : samples)
        rows.push_back({s.sample, s.card, SampleLabel(s, dpi), ModuleText(s.moduleMm), Png(SymbolPicture(s, dpi)),
                        Png(LinearPicture(s.sample, dpi)), VariedName(s.varied), dpi});
    return std::make_unique<report::MemoryDataSource>(CardFields(), std::move(rows));
}

}  // namespace testcard
