#pragma once
// One stored capture as the comparison reads it: which sample was scanned (the linear code), by
// which scanner (the operator's comment), what the scanner sent and how fast.

#include <QDateTime>
#include <QString>

#include <optional>

namespace compare {

// The 2D field's scan: milliseconds from its first character to the Enter, and the characters
// received in that time.
struct ScanTiming {
    qint64 ms = 0;
    int chars = 0;
    bool operator==(const ScanTiming&) const = default;
};

struct Scan {
    qint64 id = 0;
    QString sample;   // linear code, trimmed; empty: the scan belongs to no sample
    QString scanner;  // comment, trimmed
    QString text;     // the 2D text as stored
    QDateTime when;
    std::optional<ScanTiming> timing;  // none for records stored without a measured scan
};

}  // namespace compare
