#include "drawfonts.h"

#include "linebreaker.h"

namespace report {

namespace {
// A report that shrinks many texts to fit their pages uses a size per text; past this many the
// fonts are made again rather than kept.
constexpr size_t kMaxFonts = 64;
}  // namespace

DrawFont::DrawFont(const QFont& font) : font_(font), metrics_(font), raw_(QRawFont::fromFont(font)) {}

bool DrawFont::Place(QStringView line, QList<quint32>& glyphs, QList<QPointF>& positions, double& width)
{
    glyphs.clear();
    positions.clear();
    width = 0;
    if (!raw_.isValid() || !LineBreaker::Simple(line)) return false;
    glyphs.reserve(line.size());
    positions.reserve(line.size());
    for (QChar c : line) {
        auto it = glyphs_.constFind(c.unicode());
        if (it == glyphs_.cend()) {
            Glyph g;
            const QList<quint32> index = raw_.glyphIndexesForString(QString(c));
            if (index.size() == 1 && index.front() != 0) {
                g.index = index.front();
                g.advance = raw_.advancesForGlyphIndexes(index).front().x();
            }
            it = glyphs_.insert(c.unicode(), g);
        }
        if (it->index == 0) return false;
        glyphs.append(it->index);
        positions.append(QPointF(width, 0));
        width += it->advance;
    }
    return true;
}

const QPainterPath& DrawFont::Outline(quint32 glyph)
{
    auto it = outlines_.constFind(glyph);
    if (it == outlines_.cend()) it = outlines_.insert(glyph, raw_.pathForGlyph(glyph));
    return *it;
}

DrawFont& DrawFonts::Get(const QString& family, bool bold, int pixelSize)
{
    auto key = std::make_tuple(family, bold, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return *it->second;
    if (fonts_.size() >= kMaxFonts) fonts_.clear();
    QFont font(family);
    font.setBold(bold);
    font.setPixelSize(pixelSize);
    // Layout was measured unhinted; hinting would move glyph edges away from it.
    font.setHintingPreference(QFont::PreferNoHinting);
    return *fonts_.emplace(key, std::make_unique<DrawFont>(font)).first->second;
}

}  // namespace report
