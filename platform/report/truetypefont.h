// A TrueType font as a PDF file embeds it: its measures, and the font program cut down to the
// glyphs a document prints.
//
// The cut keeps every glyph's number (the glyphs left out become empty), so that text written as
// glyph numbers needs no renumbering, and keeps the tables a renderer needs to draw and hint the
// glyphs. A font without TrueType outlines (CFF) is not HasOutlines(): it cannot be cut here.
#pragma once

#include <QByteArray>
#include <QRect>

#include <functional>
#include <vector>

namespace report {

class TrueTypeFont {
public:
    // A table's bytes by its four-letter tag; empty when the font has none (QRawFont::fontTable).
    using Tables = std::function<QByteArray(const char* tag)>;

    explicit TrueTypeFont(const Tables& tables);

    bool HasOutlines() const { return valid_; }
    int UnitsPerEm() const { return unitsPerEm_; }
    // In font units, as the font's horizontal metrics give them.
    int Advance(quint32 glyph) const;
    QRect Box() const { return box_; }  // xMin, yMin (upwards) to xMax, yMax
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }  // negative: below the baseline
    int CapHeight() const { return capHeight_; }
    int GlyphCount() const { return glyphCount_; }

    // The font program drawing only `glyphs`, glyph 0 and the glyphs these are composed of.
    QByteArray Subset(const std::vector<quint32>& glyphs) const;

private:
    // The bytes of one glyph in 'glyf' (empty for a glyph without outline or out of range).
    QByteArrayView GlyphData(quint32 glyph) const;

    bool valid_ = false;
    int unitsPerEm_ = 1000;
    QRect box_;
    int ascent_ = 0;
    int descent_ = 0;
    int capHeight_ = 0;
    int glyphCount_ = 0;
    int longLoca_ = 0;
    int horizontalMetrics_ = 0;
    QByteArray head_, hhea_, hmtx_, maxp_, loca_, glyf_;
    QByteArray cvt_, fpgm_, prep_;
};

}  // namespace report
