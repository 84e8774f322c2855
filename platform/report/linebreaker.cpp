#include "linebreaker.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace report {

namespace {

// Qt lays out no more than this at once: its cost grows with the square of an unbroken run.
constexpr qsizetype kShapedPiece = 4096;

bool SimpleChar(char16_t c)
{
    if (c < 0x20) return false;  // tabs and controls
    if (c < 0x7F) return true;
    if (c < 0xA0) return false;                  // controls
    if (c == 0xAD) return false;                 // soft hyphen: seen only where a line breaks
    if (c < 0x300) return true;                  // Latin
    if (c < 0x370) return false;                 // combining marks
    if (c >= 0x483 && c <= 0x489) return false;  // Cyrillic combining marks
    if (c < 0x530) return true;                  // Greek, Cyrillic
    if (c >= 0x1E00 && c < 0x2000) return true;  // more Latin and Greek
    if (c >= 0x2000 && c < 0x2070)               // punctuation, less the invisible and bidi controls
        return !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) && c < 0x2060;
    if (c >= 0x2070 && c < 0x20D0) return true;  // super- and subscripts, currency
    if (c >= 0x2100 && c < 0x2400) return true;  // letterlike symbols, numbers, arrows, maths
    if (c >= 0x2500 && c < 0x2600) return true;  // box drawing and shapes
    return false;
}

}  // namespace

LineBreaker::LineBreaker(const QFont& font)
    : font_(font), metrics_(font), ascent_(metrics_.ascent()), descent_(metrics_.descent())
{
    ascii_.fill(-1);
}

bool LineBreaker::Simple(QStringView text)
{
    for (QChar c : text)
        if (!SimpleChar(c.unicode())) return false;
    return true;
}

double LineBreaker::Advance(char16_t c)
{
    if (c < ascii_.size()) {
        double& a = ascii_[c];
        if (a < 0) a = metrics_.horizontalAdvance(QChar(c));
        return a;
    }
    auto it = others_.constFind(c);
    if (it == others_.cend()) it = others_.insert(c, metrics_.horizontalAdvance(QChar(c)));
    return *it;
}

double LineBreaker::Width(QStringView text)
{
    double w = 0;
    for (QChar c : text) {
        // Most characters of a record are ASCII, whose advances are asked once per font.
        const char16_t u = c.unicode();
        const double a = u < ascii_.size() ? ascii_[u] : -1;
        w += a >= 0 ? a : Advance(u);
    }
    return w;
}

void LineBreaker::Wrap(const QString& line, double widthPx, QStringList& out)
{
    if (line.isEmpty()) {
        out.append(line);
        return;
    }
    if (Simple(line))
        WrapSimple(line, widthPx, out);
    else
        WrapShaped(line, widthPx, out);
}

// Greedy, as Qt breaks at word boundaries or anywhere: a word goes to the next line when it does
// not fit after the words before it, and is broken between characters only when it is wider than
// a whole line. Blanks after a word hang past the width.
void LineBreaker::WrapSimple(const QString& line, double widthPx, QStringList& out)
{
    const qsizetype n = line.size();
    qsizetype end = n;
    while (end > 0 && line[end - 1] == u' ') --end;
    if (Width(QStringView(line).left(end)) <= widthPx) {
        out.append(line);
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
    qsizetype lineStart = 0;
    double used = 0;    // the line's words so far
    double blanks = 0;  // the blanks after them
    bool empty = true;
    qsizetype segStart = 0;
    for (qsizetype segEnd = finder.toNextBoundary(); segEnd > 0; segStart = segEnd, segEnd = finder.toNextBoundary()) {
        qsizetype wordEnd = segEnd;
        while (wordEnd > segStart && line[wordEnd - 1] == u' ') --wordEnd;
        const double word = Width(QStringView(line).mid(segStart, wordEnd - segStart));
        const double after = Width(QStringView(line).mid(wordEnd, segEnd - wordEnd));
        if (!empty && used + blanks + word > widthPx) {
            out.append(line.mid(lineStart, segStart - lineStart));
            lineStart = segStart;
            used = blanks = 0;
            empty = true;
        }
        if (empty && word > widthPx) {
            // Wider than a line: as many characters as fit, at least one, on each line.
            double run = 0;
            for (qsizetype i = segStart; i < wordEnd; ++i) {
                const double a = Advance(line[i].unicode());
                if (run + a > widthPx && i > lineStart) {
                    out.append(line.mid(lineStart, i - lineStart));
                    lineStart = i;
                    run = 0;
                }
                run += a;
            }
            used = run;
        } else {
            used += blanks + word;
        }
        blanks = after;
        empty = false;
    }
    out.append(line.mid(lineStart));
}

void LineBreaker::WrapShaped(const QString& line, double widthPx, QStringList& out) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    for (qsizetype start = 0; start < line.size();) {
        qsizetype stop = line.size();
        if (stop - start > kShapedPiece) {
            // A piece ends where a line may break; a run without one is cut (not inside a pair of
            // surrogates).
            breaks.setPosition(start + kShapedPiece);
            stop = breaks.isAtBoundary() ? breaks.position() : breaks.toPreviousBoundary();
            if (stop <= start) {
                stop = start + kShapedPiece;
                if (line[stop - 1].isHighSurrogate()) --stop;
            }
        }
        const QString piece = line.mid(start, stop - start);
        QTextLayout layout(piece, font_);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(widthPx);
            out.append(piece.mid(l.textStart(), l.textLength()));
        }
        layout.endLayout();
        start = stop;
    }
}

}  // namespace report
