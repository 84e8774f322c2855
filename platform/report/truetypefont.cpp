/*
 * Reads a font's measures from its raw tables and builds a smaller font file with only the wanted
 * outlines. The constructor copies the tables and decides whether they are complete enough;
 * GlyphData and Subset return nothing if they are not. Subset collects the glyphs, writes new
 * 'glyf' and 'loca' tables, adjusts 'head' and assembles the file. Numbers are big-endian
 * throughout, so all reading and writing goes through the small helpers at the top.
 */
#include "truetypefont.h"

#include <algorithm>
#include <cstring>

namespace report {

namespace {

// A read outside the table gives 0, so short or damaged tables cannot cause an access past their
// end.
quint32 U16(QByteArrayView t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size()) return 0;
    return quint32(quint8(t[at])) << 8 | quint8(t[at + 1]);
}

int S16(QByteArrayView t, qsizetype at) { return int(qint16(quint16(U16(t, at)))); }

quint32 U32(QByteArrayView t, qsizetype at) { return U16(t, at) << 16 | U16(t, at + 2); }

void PutU16(QByteArray& out, quint32 v)
{
    out += char(v >> 8 & 0xFF);
    out += char(v & 0xFF);
}

void PutU32(QByteArray& out, quint32 v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

void SetU32(QByteArray& out, qsizetype at, quint32 v)
{
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16 & 0xFF);
    out[at + 2] = char(v >> 8 & 0xFF);
    out[at + 3] = char(v & 0xFF);
}

// Sums the table as 32-bit words, wrapping on overflow. A short last word counts as if filled with
// zeros, which matches the padding Subset writes.
quint32 CheckSum(QByteArrayView t)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? quint8(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The glyphs a composite glyph is made of.
void Components(QByteArrayView data, std::vector<quint32>& out)
{
    // A negative contour count marks a composite glyph; its component records start after the
    // 10-byte glyph header.
    if (data.size() < 10 || S16(data, 0) >= 0) return;
    constexpr quint32 kWords = 0x1, kScale = 0x8, kMore = 0x20, kXYScale = 0x40, kTwoByTwo = 0x80;
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > data.size()) return;
        const quint32 flags = U16(data, at);
        out.push_back(U16(data, at + 2));
        // Flags and glyph number take 4 bytes, the two arguments 4 or 2 more, then an optional
        // scale. With flags 0x21 the next record starts 8 bytes on.
        at += 4 + ((flags & kWords) ? 4 : 2);
        if (flags & kScale)
            at += 2;
        else if (flags & kXYScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
        if (!(flags & kMore)) return;
    }
}

}  // namespace

TrueTypeFont::TrueTypeFont(const Tables& tables)
{
    head_ = tables("head");
    hhea_ = tables("hhea");
    hmtx_ = tables("hmtx");
    maxp_ = tables("maxp");
    loca_ = tables("loca");
    glyf_ = tables("glyf");
    cvt_ = tables("cvt ");
    fpgm_ = tables("fpgm");
    prep_ = tables("prep");
    if (head_.size() < 54 || hhea_.size() < 36 || maxp_.size() < 6) return;
    unitsPerEm_ = int(U16(head_, 18));
    box_ = QRect(QPoint(S16(head_, 36), S16(head_, 38)), QPoint(S16(head_, 40), S16(head_, 42)));
    longLoca_ = S16(head_, 50);
    ascent_ = S16(hhea_, 4);
    descent_ = S16(hhea_, 6);
    horizontalMetrics_ = int(U16(hhea_, 34));
    glyphCount_ = int(U16(maxp_, 4));
    const QByteArray os2 = tables("OS/2");
    // The cap height exists only from version 2 of the 'OS/2' table; older fonts use the ascent
    // instead.
    capHeight_ = (U16(os2, 0) >= 2 && os2.size() >= 90) ? S16(os2, 88) : ascent_;
    valid_ = unitsPerEm_ >= 16 && glyphCount_ > 0 && horizontalMetrics_ > 0 &&
             hmtx_.size() >= qsizetype(horizontalMetrics_) * 4 && !glyf_.isEmpty() &&
             loca_.size() >= qsizetype(glyphCount_ + 1) * (longLoca_ ? 4 : 2);
    // Keeps the units usable as a divisor for a font that was rejected.
    if (!valid_) unitsPerEm_ = 1000;
}

int TrueTypeFont::Advance(quint32 glyph) const
{
    if (horizontalMetrics_ <= 0) return 0;
    // Glyphs past the last full metric share its advance: with 3 metrics, glyph 10 reads entry 2.
    const qsizetype i = std::min<qsizetype>(glyph, horizontalMetrics_ - 1);
    return int(U16(hmtx_, i * 4));
}

QByteArrayView TrueTypeFont::GlyphData(quint32 glyph) const
{
    if (!valid_ || glyph >= quint32(glyphCount_)) return {};
    // Short offsets are stored halved, so an entry of 50 means byte 100.
    const qsizetype start = longLoca_ ? U32(loca_, glyph * 4) : U16(loca_, glyph * 2) * 2;
    const qsizetype end = longLoca_ ? U32(loca_, (glyph + 1) * 4) : U16(loca_, (glyph + 1) * 2) * 2;
    if (end <= start || end > glyf_.size()) return {};
    return QByteArrayView(glyf_.constData() + start, end - start);
}

QByteArray TrueTypeFont::Subset(const std::vector<quint32>& glyphs) const
{
    if (!valid_) return {};
    std::vector<bool> keep(size_t(glyphCount_), false);
    std::vector<quint32> pending(glyphs);
    pending.push_back(0);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        // Skipping glyphs already kept also ends the loop when composites refer to each other in a
        // circle.
        if (g >= quint32(glyphCount_) || keep[g]) continue;
        keep[g] = true;
        Components(GlyphData(g), pending);
    }

    QByteArray glyf;
    QByteArray loca;
    loca.reserve(qsizetype(glyphCount_ + 1) * 4);
    for (int g = 0; g < glyphCount_; ++g) {
        // Written for dropped glyphs too: their start equals the next one's, which makes them
        // empty while the numbering stays.
        PutU32(loca, quint32(glyf.size()));
        if (!keep[size_t(g)]) continue;
        glyf.append(GlyphData(quint32(g)));
        while (glyf.size() % 4) glyf += '\0';
    }
    PutU32(loca, quint32(glyf.size()));
    QByteArray head = head_.left(54);
    SetU32(head, 8, 0);  // checkSumAdjustment, set below
    head[50] = 0;        // indexToLocFormat: long offsets
    head[51] = 1;

    struct Table {
        const char* tag;
        const QByteArray* data;
    };
    // In the order of their tags, as the table directory must list them.
    const Table all[] = {{"cvt ", &cvt_},  {"fpgm", &fpgm_}, {"glyf", &glyf},  {"head", &head}, {"hhea", &hhea_},
                         {"hmtx", &hmtx_}, {"loca", &loca},  {"maxp", &maxp_}, {"prep", &prep_}};
    std::vector<Table> tables;
    for (const Table& t : all)
        if (!t.data->isEmpty()) tables.push_back(t);
    const int n = int(tables.size());
    int power = 1, log2 = 0;
    // Finds the largest power of two not above n for the directory's search fields: 9 tables give
    // 8 and 3, written as 128, 3 and 16.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    PutU32(out, 0x00010000);
    PutU16(out, quint32(n));
    PutU16(out, quint32(power * 16));
    PutU16(out, quint32(log2));
    PutU16(out, quint32(n * 16 - power * 16));
    qsizetype offset = 12 + qsizetype(n) * 16;
    qsizetype headAt = 0;
    for (const Table& t : tables) {
        out.append(t.tag, 4);
        PutU32(out, CheckSum(*t.data));
        PutU32(out, quint32(offset));
        PutU32(out, quint32(t.data->size()));
        if (t.data == &head) headAt = offset;
        // The directory records the true length, but the next table starts at a multiple of 4, so
        // 5 bytes take up 8.
        offset += (t.data->size() + 3) / 4 * 4;
    }
    for (const Table& t : tables) {
        out += *t.data;
        while (out.size() % 4) out += '\0';
    }
    // Has to come last: the sum covers the finished file with this field still zero, and the value
    // stored brings the file's total to 0xB1B0AFBA.
    SetU32(out, headAt + 8, 0xB1B0AFBA - CheckSum(out));
    return out;
}

}  // namespace report
