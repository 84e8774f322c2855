/*
 * Supplies the default plan, turns value lists into numbers and back, and ties module widths to
 * the printer's dots. Whole-number lists pass through the decimal parser first, so both kinds
 * accept the same separators.
 */
#include "cardplan.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace testcard {

CardPlan DefaultCardPlan()
{
    CardPlan plan;
    plan.moduleWidthsMm = {0.17, 0.20, 0.25, 0.33, 0.50};
    plan.levels = {2, 4, 6};
    plan.contents = AllContents();
    plan.damagePercents = {50, 90, 120};
    plan.rowHeights = {2};
    plan.quietZones = {1};
    return plan;
}

std::optional<std::vector<double>> ParseValueList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    std::vector<double> out;
    for (QString part : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(v)) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

std::optional<std::vector<int>> ParseWholeList(const QString& text)
{
    const auto values = ParseValueList(text);
    if (!values) return std::nullopt;
    std::vector<int> out;
    for (double v : *values) {
        // The bound comes before the cast below: converting a double that does not fit an int is
        // undefined.
        if (v != std::floor(v) || std::abs(v) > 1e6) return std::nullopt;
        out.push_back(int(v));
    }
    return out;
}

QString ValueListText(const std::vector<double>& values)
{
    QStringList parts;
    // 0.333 starts as "0.3330" and loses one zero; 0.2 starts as "0.2000" and stops at "0.20".
    for (double v : values) {
        // Two decimals at least, as widths are written ("0,20"), more only when the value has them.
        QString text = QString::number(v, 'f', 4);
        while (text.endsWith(u'0') && text.size() - text.indexOf(u'.') > 3) text.chop(1);
        parts << text.replace(u'.', u',');
    }
    return parts.join(QStringLiteral("; "));
}

QString WholeListText(const std::vector<int>& values)
{
    QStringList parts;
    for (int v : values) parts << QString::number(v);
    return parts.join(QStringLiteral("; "));
}

// 0.33 mm at 600 dpi is 7.8 dots, so 8. The floor matters for coarse printers: 0.1 mm at 100 dpi
// is 0.39 dots and would round to none.
int ModuleDots(double moduleMm, int dpi) { return std::max(1, int(std::lround(moduleMm * dpi / 25.4))); }

double SnappedModuleMm(double moduleMm, int dpi) { return ModuleDots(moduleMm, dpi) * 25.4 / dpi; }

}  // namespace testcard
