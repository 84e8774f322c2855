/*
 * Maps characters to a face's glyphs while pages are being written, then writes the font objects
 * for the glyphs that were used. Glyph answers lookups through two caches, and the marks left by
 * Use in used_ decide what Write puts into the widths, the cut-down program and the ToUnicode map.
 * Write therefore has to come after the last page, or glyphs printed later would be missing from
 * the font.
 */
#include "pdffont.h"

#include "pdfoutput.h"

#include <QString>

namespace report {

namespace {

// Entries per block of the ToUnicode map (a CMap allows at most 100).
constexpr size_t kMapBlock = 100;

// Writes a fixed number of digits, highest first: 0x41F with 4 digits gives 041F.
void AppendHex(QByteArray& out, quint32 value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

// Scaled from font units to the thousandths of an em PDF measures glyphs in.
void AppendThousandths(QByteArray& out, int units, double em) { AppendPdfNumber(out, units * 1000.0 * em); }

}  // namespace

// used_ has at least one entry, so glyph 0 can be indexed even if the font reports no glyphs.
PdfFont::PdfFont(const QRawFont& raw, int id, QByteArray resource)
    : raw_(raw), font_([&raw](const char* tag) { return raw.fontTable(tag); }), em_(1.0 / font_.UnitsPerEm()), id_(id),
      resource_(std::move(resource)), used_(size_t(std::max(font_.GlyphCount(), 1)), kUnused)
{
    // A separate mark is needed because 0 is itself a remembered answer: the face has no such
    // glyph.
    low_.fill(kNotAsked);
}

quint32 PdfFont::Glyph(char32_t c)
{
    if (c < low_.size() && low_[c] != kNotAsked) return low_[c];
    if (c >= low_.size()) {
        auto it = others_.constFind(c);
        if (it != others_.cend()) return *it;
    }
    const QString text = QString::fromUcs4(&c, 1);
    quint32 glyphs[2] = {0, 0};
    int count = 2;
    quint32 glyph = 0;
    // The buffer has room for two glyphs, but a result counts only if it is exactly one. A
    // character above 0xFFFF is two UTF-16 units in the text.
    if (raw_.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) && count == 1) glyph = glyphs[0];
    // A glyph number beyond used_ is treated as missing, so callers get numbers that can index it.
    if (glyph >= used_.size()) glyph = 0;
    if (c < low_.size())
        low_[c] = glyph;
    else
        others_.insert(c, glyph);
    return glyph;
}

QByteArray PdfFont::ToUnicode(const std::vector<quint32>& glyphs) const
{
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<quint32> mapped;
    // Glyphs without a known character stay in the font but get no entry here.
    for (quint32 g : glyphs)
        if (used_[g] != kNoText) mapped.push_back(g);
    // 250 mapped glyphs make blocks of 100, 100 and 50.
    for (size_t start = 0; start < mapped.size(); start += kMapBlock) {
        const size_t end = std::min(mapped.size(), start + kMapBlock);
        map += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            map += '<';
            AppendHex(map, mapped[i], 4);
            map += "> <";
            const char32_t c = used_[mapped[i]];
            // The map holds UTF-16, so a character above 0xFFFF becomes a surrogate pair: 0x1F600
            // gives D83D and DE00.
            if (c > 0xFFFF) {
                AppendHex(map, 0xD800 + ((c - 0x10000) >> 10), 4);
                AppendHex(map, 0xDC00 + ((c - 0x10000) & 0x3FF), 4);
            } else {
                AppendHex(map, c, 4);
            }
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

void PdfFont::Write(PdfOutput& out) const
{
    std::vector<quint32> glyphs;
    for (size_t g = 0; g < used_.size(); ++g)
        if (used_[g] != kUnused) glyphs.push_back(quint32(g));

    // A subset's name starts with six capital letters of its own, so that two subsets of one
    // face in different files are not taken for the same font.
    size_t hash = qHash(raw_.familyName()) ^ qHash(raw_.styleName());
    // The glyphs are in ascending order, so the same set gives the same hash however the pages
    // used them.
    for (quint32 g : glyphs) hash = hash * 1000003u ^ g;
    QByteArray name;
    // Takes base 26 digits, lowest first: a hash of 28 gives CBAAAA.
    for (int i = 0; i < 6; ++i, hash /= 26) name += char('A' + hash % 26);
    name += '+' + PdfName(raw_.familyName());
    const QString style = raw_.styleName();
    if (!style.isEmpty()) name += '-' + PdfName(style);

    // The numbers are reserved together because the objects below name one another before they are
    // written.
    const int descendant = out.Reserve();
    const int descriptor = out.Reserve();
    const int program = out.Reserve();
    const int toUnicode = out.Reserve();

    QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) +
                       " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>";
    out.WriteObject(id_, type0);

    // CIDToGIDMap Identity passes the two-byte codes in the pages straight through as glyph
    // numbers, so the embedded program must keep the face's own numbering.
    QByteArray cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor " +
                     QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [";
    // Neighbouring glyph numbers share one width list: glyphs 5, 6, 7 and 20 give a list of three
    // widths starting at 5 and a list of one at 20.
    for (size_t i = 0; i < glyphs.size();) {
        size_t j = i + 1;
        while (j < glyphs.size() && glyphs[j] == glyphs[j - 1] + 1) ++j;
        cid += QByteArray::number(glyphs[i]) + " [";
        for (size_t k = i; k < j; ++k) {
            if (k > i) cid += ' ';
            AppendThousandths(cid, font_.Advance(glyphs[k]), em_);
        }
        cid += "] ";
        i = j;
    }
    cid += "] >>";
    out.WriteObject(descendant, cid);

    const QRect box = font_.Box();
    QByteArray desc = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    AppendThousandths(desc, box.left(), em_);
    desc += ' ';
    AppendThousandths(desc, box.top(), em_);
    desc += ' ';
    AppendThousandths(desc, box.right(), em_);
    desc += ' ';
    AppendThousandths(desc, box.bottom(), em_);
    desc += "] /ItalicAngle 0 /Ascent ";
    AppendThousandths(desc, font_.Ascent(), em_);
    desc += " /Descent ";
    AppendThousandths(desc, font_.Descent(), em_);
    desc += " /CapHeight ";
    AppendThousandths(desc, font_.CapHeight(), em_);
    desc += " /StemV 80 /FontFile2 " + QByteArray::number(program) + " 0 R >>";
    out.WriteObject(descriptor, desc);

    const QByteArray subset = font_.Subset(glyphs);
    // Length1 is the size of the font program itself, before any stream compression.
    out.WriteStream(program, "/Length1 " + QByteArray::number(subset.size()), subset);
    out.WriteStream(toUnicode, {}, ToUnicode(glyphs));
}

}  // namespace report
