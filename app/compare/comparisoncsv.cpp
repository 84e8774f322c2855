/*
 * Writes a comparison as CSV text: a table of samples against scanners, then a table of figures
 * per scanner. Headers and rows pass through CsvLine, which deals with control characters, formula
 * starts and quoting in one place, and the finished text is encoded once at the end.
 */
#include "comparisoncsv.h"

#include "visibletext.h"

namespace compare {

QString CsvField(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString WithoutFormula(const QString& value)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && kFormulaStarts.contains(value.front())) return u'\'' + value;
    return value;
}

namespace {

QString CsvLine(const QStringList& fields)
{
    QStringList quoted;
    // The order matters: quoting comes last, because after it the first character would be the
    // quote and WithoutFormula would find nothing to mark.
    for (const QString& f : fields) quoted << CsvField(WithoutFormula(VisibleText(f)));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString Number(const std::optional<double>& value, int decimals)
{
    // A missing figure becomes an empty field, which keeps it distinct from a measured 0.
    return value ? QString::number(*value, 'f', decimals) : QString();
}

}  // namespace

QByteArray ComparisonCsv(const Comparison& comparison)
{
    QStringList header{QStringLiteral("Образец (штрихкод)"), QStringLiteral("Эталон"), QStringLiteral("Эталон выбран")};
    header << comparison.scanners;
    QString text = CsvLine(header);
    for (const SampleRow& row : comparison.rows) {
        QStringList fields{row.sample, row.reference.text, ReferenceSourceName(row.reference.source)};
        // The cells follow the order of comparison.scanners, as the header does. A scanner without
        // scans still adds an empty field, or later cells would slip under the wrong name.
        for (const Cell& cell : row.cells) fields << CellText(cell);
        text += CsvLine(fields);
    }
    text += QStringLiteral("\r\n");
    QStringList statsHeader{QStringLiteral("Сканер"), QStringLiteral("Сканов"), QStringLiteral("Совпало"),
                            QStringLiteral("Не совпало"), QStringLiteral("Не решено")};
    for (Kind k : kAllKinds) statsHeader << KindName(k);
    statsHeader << QStringLiteral("Медиана, мс") << QStringLiteral("Скорость, симв./с");
    text += CsvLine(statsHeader);
    for (const ScannerStats& s : comparison.stats) {
        QStringList fields{s.scanner, QString::number(s.scans), QString::number(s.matches),
                           QString::number(s.Mismatches()), QString::number(s.undecided)};
        for (Kind k : kAllKinds) fields << QString::number(s.KindCount(k));
        fields << Number(s.medianMs, 0) << Number(s.charsPerSecond, 1);
        text += CsvLine(fields);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace compare
