// One font face of a PDF file: the glyphs its pages print, and, once the pages are written, the
// font's objects with its program cut down to those glyphs.
//
// Text is written as two-byte glyph numbers (Identity-H), so any glyph of the face can be printed
// without an encoding; the ToUnicode map gives each printed glyph back its character, so that
// the text of the PDF (Cyrillic included) can be found and copied.
#pragma once

#include "truetypefont.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>

#include <array>
#include <vector>

namespace report {

class PdfOutput;

class PdfFont {
public:
    // raw: the face as Qt resolved it (any size); id: the object number pages name the font by;
    // resource: the font's name in the pages' resources.
    PdfFont(const QRawFont& raw, int id, QByteArray resource);
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    const QRawFont& Raw() const { return raw_; }
    int Id() const { return id_; }
    const QByteArray& Resource() const { return resource_; }
    // Whether the face can be embedded (TrueType outlines); text of another face is drawn as
    // outlines.
    bool Embeddable() const { return font_.HasOutlines(); }

    // The face's glyph for a character; 0 when it has none.
    quint32 Glyph(char32_t c);
    // A glyph's advance in ems, as a PDF reader places the glyphs of a string.
    double Advance(quint32 glyph) const { return font_.Advance(glyph) * em_; }
    // Notes a printed glyph and the character it stands for (0: none known); the first one told
    // is what a reader copies.
    void Use(quint32 glyph, char32_t c)
    {
        if (glyph < used_.size() && (used_[glyph] == kUnused || used_[glyph] == kNoText))
            used_[glyph] = c ? c : kNoText;
    }

    // The font's objects: the font at Id(), its descendant, descriptor, program and ToUnicode map.
    void Write(PdfOutput& out) const;

private:
    static constexpr char32_t kUnused = 0;
    static constexpr char32_t kNoText = 0xFFFFFFFF;
    static constexpr quint32 kNotAsked = 0xFFFFFFFF;

    QByteArray ToUnicode(const std::vector<quint32>& glyphs) const;

    QRawFont raw_;
    TrueTypeFont font_;
    double em_;  // 1 / units per em
    int id_;
    QByteArray resource_;
    // Glyphs of the characters up to Cyrillic, kNotAsked until first asked; others in a table.
    std::array<quint32, 0x530> low_;
    QHash<char32_t, quint32> others_;
    std::vector<char32_t> used_;  // by glyph: the character it prints, kUnused, or kNoText
};

}  // namespace report
