#include "comparisoncsv.h"

#include "visibletext.h"

namespace compare {

QString CsvField(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

QString CsvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << CsvField(VisibleText(f));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

}  // namespace

QByteArray ComparisonCsv(const Comparison& comparison)
{
    QStringList header{QStringLiteral("Образец (штрихкод)"), QStringLiteral("Эталон"), QStringLiteral("Эталон выбран")};
    header << comparison.scanners;
    QString text = CsvLine(header);
    for (const SampleRow& row : comparison.rows) {
        QStringList fields{row.sample, row.reference.text, ReferenceSourceName(row.reference.source)};
        for (const Cell& cell : row.cells)
            fields << CellText(cell);
        text += CsvLine(fields);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace compare
