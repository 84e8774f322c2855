#pragma once
// The scanner comparison over a set of scans: one row per sample (linear code), one column per
// scanner (comment), each cell telling whether that scanner's texts equal the sample's reference
// text, and per scanner the figures that rank them.

#include "cardsample.h"
#include "scan.h"
#include "textdiff.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace compare {

enum class ReferenceSource {
    Majority,  // the text the most scanners of the sample sent
    Tie,       // several texts with as many scanners each: nothing is decided until the operator picks
    Operator,  // the text the operator marked
    Card,      // the text the test card printed in the sample's symbol: known, never guessed
};

struct Reference {
    QString text;  // empty for a tie
    ReferenceSource source = ReferenceSource::Majority;
    int scanners = 0;  // scanners of the sample that sent exactly this text
};

// One scanner's scans of one sample.
struct Cell {
    int scans = 0;
    int matches = 0;
    int undecided = 0;       // scans of a sample without a reference (a tie): judged for nobody
    Kinds kinds;             // every kind the mismatching scans show
    QStringList mismatches;  // the distinct texts that differ from the reference, first seen first
    QStringList texts;       // every distinct text the scanner sent, first scanned first
    bool Scanned() const { return scans > 0; }
    bool AllMatch() const { return scans > 0 && matches == scans; }
    bool Undecided() const { return scans > 0 && undecided == scans; }
};

struct SampleRow {
    QString sample;
    Reference reference;
    std::vector<Cell> cells;  // one per scanner, in the order of Comparison::scanners
};

struct ScannerStats {
    QString scanner;
    int scans = 0;
    int matches = 0;
    int undecided = 0;                      // scans of samples without a reference
    int byKind[std::size(kAllKinds)] = {};  // mismatching scans showing each kind, kAllKinds order
    std::optional<double> medianMs;         // median scan time of the timed scans
    std::optional<double> charsPerSecond;   // all timed characters over all timed seconds
    int Mismatches() const { return scans - matches - undecided; }
    int KindCount(Kind kind) const;
};

struct Comparison {
    QStringList scanners;             // in text order
    std::vector<SampleRow> rows;      // in the order of the sample codes
    std::vector<ScannerStats> stats;  // one per scanner, same order
    int withoutSample = 0;            // scans with an empty linear code: they belong to no sample
};

// The reference of one sample's scans: the text sent by the most distinct scanners. When another
// text had as many scanners it is a tie: no text (the number of scans cannot decide which scanner
// was right), source Tie. Empty for no scans.
Reference MajorityReference(const std::vector<const Scan*>& scans);

// Compares the scans, sample codes and scanner names trimmed of blanks and control characters.
// marks: the operator's reference text per sample, which wins over the majority.
// card: the samples of test cards, whose printed text is the reference and wins over both: what
// the symbol holds is known, so neither a vote nor a pick can make another text right.
Comparison Compare(const std::vector<Scan>& scans, const QHash<QString, QString>& marks = {},
                   const std::vector<CardSample>& card = {});

// A sample code or scanner name as the comparison groups it: trimmed of blanks and control
// characters, which records of other programs may carry around them.
QString TrimmedName(const QString& name);
// Whether scan a was made before scan b: by time, then by id (the order of storing).
bool ScannedBefore(const Scan& a, const Scan& b);

// Whether the scan's time counts in the figures: some characters were timed, over no negative time.
bool Timed(const Scan& scan);

// Median of the values (the mean of the middle two for an even count); none for no values.
std::optional<double> Median(std::vector<double> values);

// How a cell reads in the table and the CSV: "совпадает", "не совпадает: текст обрезан",
// "совпадает 2 из 3; ...", "не решено" in a sample without a reference, empty when the scanner has
// no scan of the sample.
QString CellText(const Cell& cell);
// "большинство", "не решено", "отмечен оператором", "эталон карты".
QString ReferenceSourceName(ReferenceSource source);

}  // namespace compare
