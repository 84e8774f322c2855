#pragma once
// A day of scanner tests as an operator leaves it: four scanners, four printed samples, and the
// faults scanners really show (a GS lost, the Russian layout active, a long text cut off).

#include "layouttwin.h"
#include "scan.h"

#include <QString>

#include <vector>

namespace comparefixture {

inline const QString kGs1 = QStringLiteral("0104600439931256215sJ2kq\x1d"
                                           "91EE06\x1d"
                                           "92Yt0Qa7Ld8w");
inline const QString kLabel = QStringLiteral("PDF417 Test label 2026");
inline QString LongText()
{
    QString s;
    for (int i = 0; s.size() < 320; ++i) s += QStringLiteral("Line %1: partno=AB-%2; ").arg(i).arg(1000 + i * 7);
    // As stored: the store trims the blank at the end.
    return s.trimmed();
}

// What a scanner types with the Russian layout active.
inline QString TypedInRussian(const QString& text)
{
    QString out;
    for (QChar c : text) out += compare::UsToRussian(c);
    return out;
}

inline QString WithoutGs(QString s) { return s.remove(QChar(0x1D)); }

inline std::vector<compare::Scan> Scans()
{
    using compare::Scan;
    using compare::ScanTiming;
    const QDateTime t0(QDate(2026, 12, 14), QTime(9, 0));
    std::vector<Scan> scans;
    qint64 id = 0;
    auto add = [&](const QString& sample, const QString& scanner, const QString& text, qint64 ms) {
        ++id;
        const std::optional<ScanTiming> timing =
            ms > 0 ? std::optional<ScanTiming>(ScanTiming{ms, static_cast<int>(text.size())}) : std::nullopt;
        scans.push_back({id, sample, scanner, text, t0.addSecs(id * 20), timing});
    };
    const QString zebra = QStringLiteral("Zebra DS2208"), honeywell = QStringLiteral("Honeywell 1450g"),
                  datalogic = QStringLiteral("Datalogic QD2430"), mertech = QStringLiteral("Mertech 2310");
    const QString longText = LongText();

    add(QStringLiteral("4607001234567"), zebra, kGs1, 180);
    add(QStringLiteral("4607001234567"), honeywell, kGs1, 150);
    add(QStringLiteral("4607001234567"), datalogic, kGs1, 240);
    add(QStringLiteral("4607001234567"), mertech, WithoutGs(kGs1), 310);

    add(QStringLiteral("4600439931256"), zebra, kLabel, 120);
    add(QStringLiteral("4600439931256"), honeywell, kLabel, 100);
    add(QStringLiteral("4600439931256"), datalogic, TypedInRussian(kLabel), 160);
    add(QStringLiteral("4600439931256"), mertech, kLabel, 200);

    add(QStringLiteral("4650001234561"), zebra, longText, 900);
    add(QStringLiteral("4650001234561"), honeywell, longText, 700);
    add(QStringLiteral("4650001234561"), datalogic, longText, 1100);
    add(QStringLiteral("4650001234561"), mertech, longText.left(255), 800);
    // The operator scanned it twice with the same scanner, blanks around the name typed by hand.
    add(QStringLiteral("4650001234561"), QStringLiteral(" Zebra DS2208 "), longText, 880);
    return scans;
}

}  // namespace comparefixture
