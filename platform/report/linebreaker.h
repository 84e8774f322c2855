// The measures of one font as a report lays text out with it, and the breaking of a line at a
// width.
//
// Widths are the sums of the characters' advances, each asked of the font once and then
// remembered, so a line costs a lookup per character and the time grows with its length alone,
// however long its words (Qt's own layout slows down with the square of an unbroken word's length).
// Lines break where Qt's line breaking allows, inside a word only when the word is wider than a
// line. Text whose width is not the sum of its characters' (joining or reordering scripts,
// combining marks, tabs and other controls, characters past the Basic Multilingual Plane) is laid
// out by Qt, in pieces of bounded length.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace report {

class LineBreaker {
public:
    // font at the measuring size; widths and heights are in its pixels.
    explicit LineBreaker(const QFont& font);
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    const QFont& Font() const { return font_; }
    double Ascent() const { return ascent_; }
    double Descent() const { return descent_; }

    // Appends the lines of `line` (which holds no line end) broken at widthPx. Each line keeps the
    // blanks it was broken after.
    void Wrap(const QString& line, double widthPx, QStringList& out);

    // Whether every character's advance is its own (see above): then Width is exact enough.
    static bool Simple(QStringView text);
    // The sum of the advances of a Simple text.
    double Width(QStringView text);

private:
    double Advance(char16_t c);
    void WrapSimple(const QString& line, double widthPx, QStringList& out);
    void WrapShaped(const QString& line, double widthPx, QStringList& out) const;

    QFont font_;
    QFontMetricsF metrics_;
    double ascent_;
    double descent_;
    std::array<double, 128> ascii_{};  // < 0: not yet asked
    QHash<char16_t, double> others_;
};

}  // namespace report
