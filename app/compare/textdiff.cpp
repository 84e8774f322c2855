/*
 * Compares two texts by UTF-16 unit and names the kinds of fault the differences show. DiffTexts
 * strips the common start and end, finds a longest common subsequence of what is left, and puts
 * the raw pieces in order with Normalise. Classify depends on that order: it pairs a Lost piece
 * with the Extra piece directly after it. KindName and KindNames turn the resulting set into words
 * for the operator. No state is kept between calls.
 */
#include "textdiff.h"

#include "layouttwin.h"
#include "visibletext.h"

#include <algorithm>
#include <cstdint>

namespace compare {

namespace {

void Append(std::vector<DiffPiece>& pieces, DiffOp op, QChar c)
{
    if (!pieces.empty() && pieces.back().op == op)
        pieces.back().text += c;
    else
        pieces.push_back({op, QString(c)});
}

void Append(std::vector<DiffPiece>& pieces, DiffOp op, const QString& s)
{
    // An empty piece would keep its two neighbours from merging and would upset Classify, which
    // looks at the next piece and at the last position.
    if (s.isEmpty()) return;
    if (!pieces.empty() && pieces.back().op == op)
        pieces.back().text += s;
    else
        pieces.push_back({op, s});
}

// Puts each changed stretch's lost piece before its extra piece, so that readers pair them in order.
std::vector<DiffPiece> Normalise(const std::vector<DiffPiece>& raw)
{
    std::vector<DiffPiece> out;
    QString lost, extra;
    auto flush = [&] {
        Append(out, DiffOp::Lost, lost);
        Append(out, DiffOp::Extra, extra);
        lost.clear();
        extra.clear();
    };
    for (const DiffPiece& p : raw) {
        // Only a Same piece ends a changed stretch: Extra "x", Lost "a", Extra "y" come out as
        // Lost "a", Extra "xy".
        if (p.op == DiffOp::Same) {
            flush();
            Append(out, DiffOp::Same, p.text);
        } else {
            (p.op == DiffOp::Lost ? lost : extra) += p.text;
        }
    }
    // A stretch that reaches the end has no Same piece after it to flush it.
    flush();
    return out;
}

bool HasPrintable(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return !IsControl(c); });
}

Kinds ClassifyUnpaired(const QString& s, Kind controlKind)
{
    Kinds kinds;
    for (const QChar c : s) kinds |= IsControl(c) ? controlKind : Kind::Other;
    return kinds;
}

}  // namespace

std::vector<DiffPiece> DiffTexts(const QString& reference, const QString& scanned)
{
    const qsizetype n = reference.size();
    const qsizetype m = scanned.size();
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && reference[prefix] == scanned[prefix]) ++prefix;
    // The suffix may not reach into the prefix, or characters would count twice: for "aa" and
    // "aaa" the prefix takes 2, the suffix 0, and the middles are "" and "a".
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && reference[n - 1 - suffix] == scanned[m - 1 - suffix]) ++suffix;

    const QString a = reference.mid(prefix, n - prefix - suffix);
    const QString b = scanned.mid(prefix, m - prefix - suffix);
    std::vector<DiffPiece> raw;
    Append(raw, DiffOp::Same, reference.left(prefix));

    // Longest common subsequence of the middles. The stored texts are at most 1,200 characters,
    // so the table stays within a few megabytes; anything larger is shown as replaced whole.
    const qsizetype rows = a.size(), cols = b.size();
    // At two bytes a cell this is about 8 MB. It also keeps the shorter middle under 2,000
    // characters, so a length fits in 16 bits.
    constexpr qsizetype kMaxCells = 4'000'000;
    if (rows > 0 && cols > 0 && (rows + 1) * (cols + 1) <= kMaxCells) {
        std::vector<std::uint16_t> lcs(static_cast<size_t>((rows + 1) * (cols + 1)), 0);
        auto at = [&](qsizetype i, qsizetype j) -> std::uint16_t& {
            return lcs[static_cast<size_t>(i * (cols + 1) + j)];
        };
        // Cell (i, j) holds the common length of a from i and b from j. Filling backwards has the
        // cells it needs ready; the extra last row and column stay 0 for an exhausted text.
        for (qsizetype i = rows - 1; i >= 0; --i)
            for (qsizetype j = cols - 1; j >= 0; --j)
                at(i, j) = a[i] == b[j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                        : std::max(at(i + 1, j), at(i, j + 1));
        qsizetype i = 0, j = 0;
        // Walks forward, dropping the character whose loss keeps the longer common rest; a tie
        // drops from the reference. "ab" against "ba" gives Lost "a", Same "b", Extra "a".
        while (i < rows && j < cols) {
            if (a[i] == b[j]) {
                Append(raw, DiffOp::Same, a[i]);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                Append(raw, DiffOp::Lost, a[i++]);
            } else {
                Append(raw, DiffOp::Extra, b[j++]);
            }
        }
        // The loop ends when one middle runs out, so at least one of these tails is empty.
        Append(raw, DiffOp::Lost, a.mid(i));
        Append(raw, DiffOp::Extra, b.mid(j));
    } else {
        Append(raw, DiffOp::Lost, a);
        Append(raw, DiffOp::Extra, b);
    }
    Append(raw, DiffOp::Same, reference.right(suffix));
    return Normalise(raw);
}

Kinds Classify(const std::vector<DiffPiece>& pieces)
{
    Kinds kinds;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const DiffPiece& p = pieces[k];
        if (p.op == DiffOp::Same) continue;
        if (p.op == DiffOp::Lost) {
            const bool extraFollows = k + 1 < pieces.size() && pieces[k + 1].op == DiffOp::Extra;
            if (!extraFollows) {
                // A scanner that stops early loses the end, control characters in it included; a
                // lone GS lost at the very end is still only a lost control character.
                if (k + 1 == pieces.size() && HasPrintable(p.text))
                    kinds |= Kind::CutOff;
                else
                    kinds |= ClassifyUnpaired(p.text, Kind::LostControl);
                continue;
            }
            const QString& extra = pieces[k + 1].text;
            const qsizetype paired = std::min(p.text.size(), extra.size());
            for (qsizetype i = 0; i < paired; ++i) {
                const QChar expected = p.text[i], typed = extra[i];
                // Tested first, so a layout pair is not counted as Other.
                if (IsLayoutTwin(expected, typed))
                    kinds |= Kind::WrongLayout;
                else if (IsControl(expected) && IsControl(typed))
                    kinds |= Kind::Other;  // one control character for another
                else if (IsControl(expected))
                    kinds |= Kind::LostControl;  // sent as some printable stand-in
                else if (IsControl(typed))
                    kinds |= Kind::ExtraControl;
                else
                    kinds |= Kind::Other;
            }
            // Lost "abc" with Extra "x" at the end pairs a with x as Other, and the rest "bc"
            // counts as CutOff.
            const QString lostRest = p.text.mid(paired);
            if (k + 2 == pieces.size() && HasPrintable(lostRest))
                kinds |= Kind::CutOff;
            else
                kinds |= ClassifyUnpaired(lostRest, Kind::LostControl);
            kinds |= ClassifyUnpaired(extra.mid(paired), Kind::ExtraControl);
            // The Extra piece was used up here; visiting it again would report its characters as
            // unpaired.
            ++k;
        } else {
            kinds |= ClassifyUnpaired(p.text, Kind::ExtraControl);
        }
    }
    return kinds;
}

QString KindName(Kind kind)
{
    switch (kind) {
    case Kind::LostControl: return QStringLiteral("потерян управляющий символ");
    case Kind::ExtraControl: return QStringLiteral("лишний управляющий символ");
    case Kind::WrongLayout: return QStringLiteral("неверная раскладка");
    case Kind::CutOff: return QStringLiteral("текст обрезан");
    case Kind::Other: break;
    }
    return QStringLiteral("другие отличия");
}

QStringList KindNames(Kinds kinds)
{
    QStringList names;
    for (Kind k : kAllKinds)
        if (kinds.Has(k)) names << KindName(k);
    return names;
}

}  // namespace compare
