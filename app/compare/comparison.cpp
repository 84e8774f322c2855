/*
 * Judges scans by sample and scanner: it finds a reference text for each sample, compares the
 * scans with it and adds up the results per cell and per scanner. Compare trims the names, orders
 * the scans by time, settles the scanner columns and then walks the samples, asking
 * MajorityReference only where neither the card nor the operator gives a text. Cells, statistics
 * and timing lists share one column index, the scanner's place in the sorted list. The functions
 * at the end word the results for display.
 */
#include "comparison.h"

#include <algorithm>
#include <map>

namespace compare {

// Cuts characters up to code 32 from both ends and keeps the inner ones, so a tab, "AB 1" and a CR
// become "AB 1". For a string of blanks b reaches e and the result is empty.
QString TrimmedName(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

bool ScannedBefore(const Scan& a, const Scan& b)
{
    if (a.when != b.when) return a.when < b.when;
    // Without the id, scans with equal times would merely keep the order in which they were passed
    // in.
    return a.id < b.id;
}

bool Timed(const Scan& s) { return s.timing && s.timing->chars > 0 && s.timing->ms >= 0; }

// Looks up the kind's position in kAllKinds, because byKind is indexed by that position and not by
// the enum value; a kind missing from the list counts 0.
int ScannerStats::KindCount(Kind kind) const
{
    for (size_t i = 0; i < std::size(kAllKinds); ++i)
        if (kAllKinds[i] == kind) return byKind[i];
    return 0;
}

std::optional<double> Median(std::vector<double> values)
{
    if (values.empty()) return std::nullopt;
    // The parameter is taken by value, so sorting leaves the caller's scan order intact. 30, 10,
    // 20, 40 gives 25.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Groups the scans by exact text and ranks the texts by distinct scanners. Text A from two
// scanners and B from one gives A with scanners = 2; one scanner each gives Tie, even if one of
// them sent its text five times. Scanner names are compared as given, so they have to be trimmed
// beforehand.
Reference MajorityReference(const std::vector<const Scan*>& scans)
{
    struct Candidate {
        QString text;
        QStringList scanners;
        int scans = 0;
        size_t first = 0;  // index of the first scan that sent it
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < scans.size(); ++i) {
        const Scan& s = *scans[i];
        auto it =
            std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.text == s.text; });
        if (it == candidates.end()) {
            candidates.push_back({s.text, {}, 0, i});
            it = candidates.end() - 1;
        }
        ++it->scans;
        if (!it->scanners.contains(s.scanner)) it->scanners << s.scanner;
    }
    if (candidates.empty()) return {};
    auto better = [](const Candidate& a, const Candidate& b) {
        if (a.scanners.size() != b.scanners.size()) return a.scanners.size() > b.scanners.size();
        if (a.scans != b.scans) return a.scans > b.scans;
        return a.first < b.first;
    };
    std::sort(candidates.begin(), candidates.end(), better);
    Reference ref;
    ref.scanners = static_cast<int>(candidates.front().scanners.size());
    // After sorting, a rival with as many scanners stands right behind the front, so checking the
    // second candidate is enough.
    if (candidates.size() > 1 && candidates[1].scanners.size() == candidates.front().scanners.size()) {
        ref.source = ReferenceSource::Tie;
        return ref;
    }
    ref.text = candidates.front().text;
    ref.source = ReferenceSource::Majority;
    return ref;
}

Comparison Compare(const std::vector<Scan>& scans, const QHash<QString, QString>& marks,
                   const std::vector<CardSample>& card)
{
    QHash<QString, QString> cardReferences;
    for (const CardSample& c : card) cardReferences.insert(c.sample, c.reference);
    Comparison result;
    // Records of other programs may carry blanks around the codes and names; the store trims them.
    std::vector<Scan> trimmed;
    trimmed.reserve(scans.size());
    for (const Scan& s : scans) {
        Scan t = s;
        t.sample = TrimmedName(s.sample);
        t.scanner = TrimmedName(s.scanner);
        // Tested after trimming, so a code made only of blanks counts here too.
        if (t.sample.isEmpty()) {
            ++result.withoutSample;
            continue;
        }
        trimmed.push_back(std::move(t));
    }
    // Scans in the order they were made, so that "first seen" means the first scan.
    std::vector<const Scan*> ordered;
    // Pointers are taken only once trimmed is full; a later push_back could move the scans and
    // leave them dangling.
    for (const Scan& s : trimmed) ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Scan* a, const Scan* b) { return ScannedBefore(*a, *b); });

    std::map<QString, std::vector<const Scan*>> bySample;
    for (const Scan* s : ordered) {
        bySample[s->sample].push_back(s);
        if (!result.scanners.contains(s->scanner)) result.scanners << s->scanner;
    }
    // The list must be final from here on: a scanner's index in it picks the statistics entry, the
    // timing lists and the cell of each row.
    result.scanners.sort();

    result.stats.resize(static_cast<size_t>(result.scanners.size()));
    std::vector<std::vector<double>> times(result.stats.size());
    std::vector<qint64> timedMs(result.stats.size(), 0), timedChars(result.stats.size(), 0);
    for (qsizetype i = 0; i < result.scanners.size(); ++i)
        result.stats[static_cast<size_t>(i)].scanner = result.scanners[i];

    for (const auto& [sample, sampleScans] : bySample) {
        SampleRow row;
        row.sample = sample;
        const auto printed = cardReferences.constFind(sample);
        const auto mark = marks.constFind(sample);
        if (printed != cardReferences.constEnd() || mark != marks.constEnd()) {
            const bool fromCard = printed != cardReferences.constEnd();
            row.reference.text = fromCard ? *printed : *mark;
            row.reference.source = fromCard ? ReferenceSource::Card : ReferenceSource::Operator;
            QStringList agreeing;
            for (const Scan* s : sampleScans)
                if (s->text == row.reference.text && !agreeing.contains(s->scanner)) agreeing << s->scanner;
            // A printed or marked text may equal none of the scans, which leaves 0 here.
            row.reference.scanners = static_cast<int>(agreeing.size());
        } else {
            row.reference = MajorityReference(sampleScans);
        }
        row.cells.resize(static_cast<size_t>(result.scanners.size()));
        for (const Scan* s : sampleScans) {
            const auto col = static_cast<size_t>(result.scanners.indexOf(s->scanner));
            Cell& cell = row.cells[col];
            ScannerStats& st = result.stats[col];
            ++cell.scans;
            ++st.scans;
            if (!cell.texts.contains(s->text)) cell.texts << s->text;
            // Without a reference a scan is neither right nor wrong, so it stays out of the
            // matches and the kinds.
            if (row.reference.source == ReferenceSource::Tie) {
                ++cell.undecided;
                ++st.undecided;
            } else if (s->text == row.reference.text) {
                ++cell.matches;
                ++st.matches;
            } else {
                const Kinds kinds = Classify(row.reference.text, s->text);
                cell.kinds |= kinds;
                if (!cell.mismatches.contains(s->text)) cell.mismatches << s->text;
                // One scan may show several kinds, so the byKind figures can add up to more than
                // Mismatches().
                for (size_t k = 0; k < std::size(kAllKinds); ++k)
                    if (kinds.Has(kAllKinds[k])) ++st.byKind[k];
            }
            if (Timed(*s)) {
                times[col].push_back(static_cast<double>(s->timing->ms));
                // Sums are kept so that the rate is total characters over total time: 100
                // characters in 100 ms and 100 in 400 ms give 400 per second, not the 625 that
                // averaging the two rates would.
                timedMs[col] += s->timing->ms;
                timedChars[col] += s->timing->chars;
            }
        }
        result.rows.push_back(std::move(row));
    }

    for (size_t i = 0; i < result.stats.size(); ++i) {
        result.stats[i].medianMs = Median(times[i]);
        // A scan faster than the clock's resolution gives no rate rather than an infinite one.
        if (timedMs[i] > 0)
            result.stats[i].charsPerSecond =
                static_cast<double>(timedChars[i]) * 1000.0 / static_cast<double>(timedMs[i]);
    }
    return result;
}

QString CellText(const Cell& cell)
{
    if (!cell.Scanned()) return {};
    QString text;
    // A tie covers the whole sample, so a cell filled by Compare is undecided in full or not at
    // all.
    if (cell.Undecided()) return QStringLiteral("не решено");
    if (cell.AllMatch())
        return cell.scans == 1 ? QStringLiteral("совпадает") : QStringLiteral("совпадает %1 из %1").arg(cell.scans);
    if (cell.matches == 0)
        text =
            cell.scans == 1 ? QStringLiteral("не совпадает") : QStringLiteral("не совпадает %1 из %1").arg(cell.scans);
    else
        text = QStringLiteral("совпадает %1 из %2").arg(cell.matches).arg(cell.scans);
    return text + QStringLiteral(": ") + KindNames(cell.kinds).join(QStringLiteral(", "));
}

QString ReferenceSourceName(ReferenceSource source)
{
    switch (source) {
    case ReferenceSource::Majority: return QStringLiteral("большинство");
    case ReferenceSource::Tie: return QStringLiteral("не решено");
    case ReferenceSource::Card: return QStringLiteral("эталон карты");
    case ReferenceSource::Operator: break;
    }
    return QStringLiteral("отмечен оператором");
}

}  // namespace compare
