// The fonts pages are drawn with, kept from line to line and page to page: a printed report uses a
// handful of fonts for thousands of lines.
//
// A line of simple text (see LineBreaker::Simple) is drawn as glyphs placed at their characters'
// own advances, each glyph and advance asked of the font once: no shaping per line, and each line
// exactly as wide as the layout measured it.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <tuple>

namespace report {

class DrawFont {
public:
    explicit DrawFont(const QFont& font);
    DrawFont(const DrawFont&) = delete;
    DrawFont& operator=(const DrawFont&) = delete;

    const QFont& Font() const { return font_; }
    const QFontMetricsF& Metrics() const { return metrics_; }
    const QRawFont& Raw() const { return raw_; }

    // The glyphs of a simple line with their positions from the start of its baseline, and its
    // width; false when the line is not simple or the font lacks a glyph for one of its characters
    // (then it is drawn as text, with the system's fallback fonts).
    bool Place(QStringView line, QList<quint32>& glyphs, QList<QPointF>& positions, double& width);
    // A glyph's outline at the font's size, its origin on the baseline.
    const QPainterPath& Outline(quint32 glyph);

private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
    };

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    QHash<char16_t, Glyph> glyphs_;
    QHash<quint32, QPainterPath> outlines_;
};

class DrawFonts {
public:
    DrawFont& Get(const QString& family, bool bold, int pixelSize);

private:
    std::map<std::tuple<QString, bool, int>, std::unique_ptr<DrawFont>> fonts_;
};

}  // namespace report
