/*
 * Turns prepared pages into PDF content streams and writes the objects around them, so that pages
 * go out before the fonts and page tree they refer to. AddPage resets the state remembered for a
 * page, lets Text, Image and the line case append operators to one buffer, then writes that buffer
 * and the page's dictionary. Numbers for fonts and tree nodes are reserved early so that pages can
 * name them; Finish, called last, writes those objects once the glyphs and the page count are
 * known. Positions come in millimetres from the top left and leave in points from the bottom left.
 */
#include "pdfdocument.h"

#include "linebreaker.h"
#include "pagerender.h"
#include "pdffont.h"
#include "pdfimage.h"
#include "pdfoutput.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kMmPerPoint = 25.4 / 72.0;
// Text that needs shaping is laid out at this pixel size and scaled.
constexpr int kLayoutPx = 1000;
// Pages under one node of the page tree (and nodes under one above them): a reader finds a page
// of a long report without reading a list of all of them.
constexpr size_t kTreeFanOut = 64;
// Pictures remembered so that one repeated on later pages (a logo in the page header) is
// written once.
constexpr size_t kRecentPictures = 16;

void Num(QByteArray& out, double v)
{
    AppendPdfNumber(out, v);
    out += ' ';
}

// A glyph number as the two bytes of a literal string: half the bytes of hexadecimal, so less to
// compress. The string's own delimiters and backslash are escaped, and so is CR (a reader would
// take it for a line end).
void AppendGlyph(std::string& out, quint32 glyph)
{
    // High byte first, as Identity-H reads its codes. Glyph 0x0128 gives the bytes 01 and 28; 28
    // is an opening parenthesis, so a backslash goes before it.
    for (const char b : {char(glyph >> 8 & 0xFF), char(glyph & 0xFF)}) {
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += b;
        } else if (b == '\r') {
            out += "\\r";
        } else {
            out += b;
        }
    }
}

QByteArray Ref(int id) { return QByteArray::number(id) + " 0 R"; }

// The size is left out of the key, so a face met at several pixel sizes is embedded once.
QByteArray FaceKey(const QRawFont& raw)
{
    return (raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight()) + u'\n' +
            QString::number(int(raw.style())))
        .toUtf8();
}

}  // namespace

// The info object is written at once; its number is kept because Finish hands it over with the
// catalog.
PdfDocument::PdfDocument(QIODevice& device, const QString& title) : out_(std::make_unique<PdfOutput>(device))
{
    info_ = out_->Reserve();
    QByteArray info = "<< /Creator (Barlog) /Producer (Barlog)";
    if (!title.isEmpty()) info += " /Title " + PdfTextString(title);
    info += " /CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss").toLatin1() + "Z) >>";
    out_->WriteObject(info_, info);
}

// Defined here because the header only declares PdfOutput and PdfFont, and deleting them through
// unique_ptr needs the full types.
PdfDocument::~PdfDocument() = default;

double PdfDocument::X(double mm) const { return mm * kPtPerMm; }
// PDF's y axis runs up from the bottom edge: on a page 842 points high, 25.4 mm from the top
// becomes 770. AddPage must have set pageHeightPt_ first.
double PdfDocument::Y(double mm) const { return pageHeightPt_ - mm * kPtPerMm; }

PdfFont& PdfDocument::FaceOf(const QRawFont& raw)
{
    const QString key = QString::fromUtf8(FaceKey(raw));
    auto it = faces_.find(key);
    if (it != faces_.end()) return *it->second;
    const QByteArray resource = "F" + QByteArray::number(qulonglong(fonts_.size() + 1));
    // The object number is reserved now because pages name the font before Finish writes it. The
    // unique_ptr keeps the PdfFont at one address while the vector grows, which the pointers in
    // faces_ and families_ rely on.
    fonts_.push_back(std::make_unique<PdfFont>(raw, out_->Reserve(), resource));
    return *faces_.emplace(key, fonts_.back().get()).first->second;
}

PdfDocument::Family& PdfDocument::FamilyOf(const QString& name, bool bold)
{
    const auto key = std::make_pair(name, bold);
    auto it = families_.find(key);
    if (it != families_.end()) return it->second;
    Family family;
    family.layoutFont = QFont(name);
    family.layoutFont.setBold(bold);
    family.layoutFont.setPixelSize(kLayoutPx);
    // Without hinting, positions measured at the large layout size scale down evenly to the
    // printed size.
    family.layoutFont.setHintingPreference(QFont::PreferNoHinting);
    family.face = &FaceOf(QRawFont::fromFont(family.layoutFont));
    return families_.emplace(key, std::move(family)).first->second;
}

// Also records the font for the page, whose Resources must list the fonts its content names. Tf is
// left out when font and size are unchanged; the setting outlives ET, so this holds across the
// text objects of a page.
void PdfDocument::UseFont(PdfFont& font, double sizePt)
{
    const int index = int(std::find_if(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.get() == &font; }) -
                          fonts_.begin());
    if (std::find(pageFonts_.begin(), pageFonts_.end(), index) == pageFonts_.end()) pageFonts_.push_back(index);
    if (&font == font_ && sizePt == fontSize_) return;
    content_ += '/' + font.Resource() + ' ';
    Num(content_, sizePt);
    content_ += "Tf\n";
    font_ = &font;
    fontSize_ = sizePt;
}

// BT puts the text position back at the origin, so the remembered line start must go back to zero
// with it.
void PdfDocument::BeginText()
{
    if (inText_) return;
    content_ += "BT\n";
    inText_ = true;
    lineX_ = lineY_ = 0;
}

// PDF allows no path or image operators between BT and ET, so the code that draws those calls this
// first.
void PdfDocument::EndText()
{
    if (!inText_) return;
    content_ += "ET\n";
    inText_ = false;
}

// Td counts from the start of the current line, not from the end of the last string. Going from
// (100, 700) to (100, 686) writes 0 and -14. Needs an open text object.
void PdfDocument::MoveText(double x, double y)
{
    Num(content_, x - lineX_);
    Num(content_, y - lineY_);
    content_ += "Td\n";
    lineX_ = x;
    lineY_ = y;
}

void PdfDocument::StrokeSetup(double widthPt, int cap, int join)
{
    if (widthPt != lineWidth_) {
        Num(content_, widthPt);
        content_ += "w\n";
        lineWidth_ = widthPt;
    }
    if (cap != cap_) {
        content_ += QByteArray::number(cap) + " J\n";
        cap_ = cap;
    }
    if (join != join_) {
        content_ += QByteArray::number(join) + " j\n";
        join_ = join;
    }
}

// Fills a glyph's shape as a path. Qt's outline has y running down from the baseline, so y is
// subtracted.
void PdfDocument::Outline(const QPainterPath& path, double scale, double x, double baseline)
{
    EndText();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Qt stores a cubic curve as three elements, two control points and the end point, while
        // the c operator takes them together. Two are skipped here and the loop's own step passes
        // the third.
        if (e.type == QPainterPath::CurveToElement) {
            for (int k = 0; k < 3; ++k) {
                const QPainterPath::Element p = path.elementAt(i + k);
                Num(content_, x + p.x * scale);
                Num(content_, baseline - p.y * scale);
            }
            content_ += "c\n";
            i += 2;
            continue;
        }
        Num(content_, x + e.x * scale);
        Num(content_, baseline - e.y * scale);
        content_ += e.type == QPainterPath::MoveToElement ? "m\n" : "l\n";
    }
    // An empty outline, such as that of a space, has nothing to fill. The f operator closes open
    // contours itself.
    if (path.elementCount() > 0) content_ += "f\n";
}

void PdfDocument::ShapedLine(const Family& family, QStringView line, double sizePt, double x, double baseline,
                             int alignment, double boxLeft, double boxRight)
{
    const QString text = line.toString();
    QTextLayout layout(text, family.layoutFont);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    if (!l.isValid()) return;
    // Wide enough that Qt does not wrap the line; Text has already split at the line feeds.
    l.setLineWidth(1e9);
    layout.endLayout();
    const double scale = sizePt / kLayoutPx;
    const double width = l.naturalTextWidth() * scale;
    if (alignment == 1)
        x = (boxLeft + boxRight) / 2 - width / 2;
    else if (alignment == 2)
        x = boxRight - width;
    // Qt gives glyph positions from the top of the line and PDF places glyphs by the baseline, so
    // the ascent is taken off y.
    const double top = l.ascent();
    const QString composed = text.normalized(QString::NormalizationForm_C);
    // Composed characters go first because PdfFont keeps the first character it is told for a
    // glyph. For an e with a combining acute, the accented letter is tried first, then the e and
    // the accent, in case the font printed them as separate glyphs.
    QList<uint> codes = composed.toUcs4();
    if (composed != text) codes += line.toUcs4();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        PdfFont& face = FaceOf(run.rawFont());
        // Positions are in the layout font's pixels, but an outline is in those of the run's own
        // font, so outlines get their own scale.
        const double runScale = sizePt / run.rawFont().pixelSize();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (!face.Embeddable()) {
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                Outline(run.rawFont().pathForGlyph(glyphs[i]), runScale, x + positions[i].x() * scale,
                        baseline - (positions[i].y() - top) * scale);
            continue;
        }
        // What each glyph stands for, as far as one character maps to it (a letter and its
        // mark shaped into one glyph: the letter composed).
        for (uint c : codes) {
            const quint32 g = face.Glyph(char32_t(c));
            if (g != 0 && glyphs.contains(g)) face.Use(g, char32_t(c));
        }
        BeginText();
        UseFont(face, sizePt);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // Keeps a glyph that matched no character, such as a ligature, in the embedded font.
            // Passing 0 does not replace a character noted above.
            face.Use(glyphs[i], 0);
            // Each glyph gets its own Td and Tj, because shaping can move it from where the
            // advances alone would put it.
            MoveText(x + positions[i].x() * scale, baseline - (positions[i].y() - top) * scale);
            glyphs_.clear();
            AppendGlyph(glyphs_, glyphs[i]);
            content_ += '(';
            content_.append(glyphs_.data(), qsizetype(glyphs_.size()));
            content_ += ") Tj\n";
        }
    }
}

void PdfDocument::Text(const PreparedItem& item)
{
    Family& family = FamilyOf(item.fontName, item.bold);
    PdfFont& face = *family.face;
    const double sizePt = item.fontSize;
    const double left = X(item.rect.left());
    const double right = X(item.rect.right());
    const QStringView text(item.text);
    qsizetype start = 0;
    // The index counts empty lines too, so they keep their height: with one empty line between A
    // and B, B sits two line heights below A.
    for (int index = 0; start <= text.size(); ++index) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        const QStringView line = text.mid(start, end - start);
        start = end + 1;
        if (line.isEmpty()) continue;
        const double baseline = Y(item.rect.top() + index * item.lineHeightMm + item.ascentMm);
        bool placed = face.Embeddable() && LineBreaker::Simple(line);
        double width = 0;
        glyphs_.clear();
        if (placed) {
            for (QChar c : line) {
                const quint32 g = face.Glyph(c.unicode());
                if (g == 0) {
                    // One missing glyph sends the whole line to ShapedLine, where Qt can take the
                    // character from another font.
                    placed = false;
                    break;
                }
                face.Use(g, c.unicode());
                AppendGlyph(glyphs_, g);
                width += face.Advance(g);
            }
        }
        if (!placed) {
            ShapedLine(family, line, sizePt, left, baseline, item.alignment, left, right);
            continue;
        }
        width *= sizePt;
        double x = left;
        // The width is in points by now. In a box from 0 to 100, a width of 40 starts at 30 when
        // centred and at 60 when right-aligned.
        if (item.alignment == 1)
            x = (left + right) / 2 - width / 2;
        else if (item.alignment == 2)
            x = right - width;
        BeginText();
        UseFont(face, sizePt);
        MoveText(x, baseline);
        content_ += '(';
        content_.append(glyphs_.data(), qsizetype(glyphs_.size()));
        content_ += ") Tj\n";
    }
    if (item.frame) {
        EndText();
        StrokeSetup(item.lineWidthMm * kPtPerMm, 2, 2);
        Num(content_, left);
        // The re operator starts at the lower left corner, which is the rectangle's bottom edge
        // once y is flipped.
        Num(content_, Y(item.rect.bottom()));
        Num(content_, right - left);
        Num(content_, item.rect.height() * kPtPerMm);
        content_ += "re S\n";
    }
}

void PdfDocument::Image(const PreparedItem& item)
{
    auto it =
        std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) { return p.bytes == item.picture; });
    if (it == pictures_.end()) {
        QImage image;
        // Data that Qt cannot read as an image draws nothing and is not remembered.
        if (!image.loadFromData(item.picture) || image.isNull()) return;
        // Only the bytes and number of the oldest picture are forgotten here; pages that drew it
        // still refer to its object. If it comes back later, it is written again.
        if (pictures_.size() == kRecentPictures) pictures_.erase(pictures_.begin());
        pictures_.push_back({item.picture, WritePdfImage(*out_, image), image.size()});
        it = pictures_.end() - 1;
    }
    const QRectF target = PictureBox(item, it->size);
    int resource = 0;
    for (const auto& [number, id] : pageImages_)
        if (id == it->id) resource = number;
    // Resource numbers run from 1 within a page, so 0 means that this page has not listed the
    // object yet.
    if (resource == 0) {
        resource = int(pageImages_.size()) + 1;
        pageImages_.emplace_back(resource, it->id);
    }
    EndText();
    // An image fills the unit square; cm stretches that to the target's width and height and moves
    // it to the lower left corner. q and Q keep the change from the operators that follow.
    content_ += "q ";
    Num(content_, target.width() * kPtPerMm);
    content_ += "0 0 ";
    Num(content_, target.height() * kPtPerMm);
    Num(content_, X(target.left()));
    Num(content_, Y(target.bottom()));
    content_ += "cm /I" + QByteArray::number(resource) + " Do Q\n";
}

void PdfDocument::AddPage(const PreparedPage& page)
{
    content_.resize(0);  // keeps the room of the pages before
    pageFonts_.clear();
    pageImages_.clear();
    inText_ = false;
    // A new content stream starts from PDF's default graphics state, so nothing remembered from
    // the previous page holds. The null font and the -1 values make the first use write its
    // operators.
    font_ = nullptr;
    fontSize_ = 0;
    lineWidth_ = -1;
    cap_ = join_ = -1;
    // Whole points, as paper sizes are given in PDF files (A4 is 595 by 842): a reader then
    // takes the page for the paper size it is.
    const double pageWidthPt = std::round(page.sizeMm.width() * kPtPerMm);
    // Set before the items are drawn, since Y measures down from it. 297 mm is 841.89 points, so
    // the top edge sits at 842 and the rounding falls at the bottom.
    pageHeightPt_ = std::round(page.sizeMm.height() * kPtPerMm);

    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Text: Text(item); break;
        case PreparedItem::Kind::Picture: Image(item); break;
        case PreparedItem::Kind::Line:
            EndText();
            // Cap 0 ends the line exactly at its two points; the cap 2 used for frames reaches
            // half a line width further.
            StrokeSetup(item.lineWidthMm * kPtPerMm, 0, 2);
            Num(content_, X(item.rect.left()));
            Num(content_, Y(item.rect.top()));
            content_ += "m ";
            Num(content_, X(item.rect.right()));
            Num(content_, Y(item.rect.bottom()));
            content_ += "l S\n";
            break;
        }
    }
    EndText();

    // This page is not in pages_ yet, so the size is its index: pages 0, 64 and 128 open a new
    // leaf. The page's Parent needs the number now, though Finish writes the node.
    if (pages_.size() % kTreeFanOut == 0) leaves_.push_back(out_->Reserve());
    const int contents = out_->Reserve();
    out_->WriteStream(contents, {}, content_);
    QByteArray dict = "<< /Type /Page /Parent " + Ref(leaves_.back()) + " /MediaBox [0 0 ";
    Num(dict, pageWidthPt);
    AppendPdfNumber(dict, pageHeightPt_);
    dict += "] /Resources <<";
    if (!pageFonts_.empty()) {
        dict += " /Font <<";
        for (int index : pageFonts_)
            dict += " /" + fonts_[size_t(index)]->Resource() + ' ' + Ref(fonts_[size_t(index)]->Id());
        dict += " >>";
    }
    if (!pageImages_.empty()) {
        dict += " /XObject <<";
        for (const auto& [number, id] : pageImages_) dict += " /I" + QByteArray::number(number) + ' ' + Ref(id);
        dict += " >>";
    }
    dict += " >> /Contents " + Ref(contents) + " >>";
    const int id = out_->Reserve();
    out_->WriteObject(id, dict);
    pages_.push_back(id);
}

void PdfDocument::Finish()
{
    // Without a page there would be no leaf, and so no root for the catalog to name.
    if (pages_.empty()) {
        PreparedPage blank;
        blank.sizeMm = QSizeF(210, 297);
        AddPage(blank);
    }
    for (const auto& font : fonts_) font->Write(*out_);

    struct Node {
        int id = 0;
        std::vector<int> kids;
        long long count = 0;
        int parent = 0;
    };
    // The leaves over the pages, then each level over the one below until one node holds all.
    std::vector<Node> nodes;
    // Leaf i takes the pages from i * 64 on, matching the parent AddPage gave them. 150 pages make
    // leaves of 64, 64 and 22.
    for (size_t i = 0; i < leaves_.size(); ++i) {
        Node leaf;
        leaf.id = leaves_[i];
        const size_t first = i * kTreeFanOut;
        const size_t last = std::min(pages_.size(), first + kTreeFanOut);
        leaf.kids.assign(pages_.begin() + qsizetype(first), pages_.begin() + qsizetype(last));
        leaf.count = qint64(last - first);
        nodes.push_back(std::move(leaf));
    }
    size_t levelStart = 0;
    // 5000 pages give 79 leaves, then 2 nodes over them, then 1 root, where the loop ends. Parents
    // are appended to the same vector, so levelEnd is fixed before they are added.
    while (nodes.size() - levelStart > 1) {
        const size_t levelEnd = nodes.size();
        for (size_t i = levelStart; i < levelEnd; i += kTreeFanOut) {
            Node parent;
            parent.id = out_->Reserve();
            for (size_t k = i; k < std::min(levelEnd, i + kTreeFanOut); ++k) {
                nodes[k].parent = parent.id;
                parent.kids.push_back(nodes[k].id);
                // Count is the number of pages below a node at any depth, not of its direct kids,
                // so the sums are carried up.
                parent.count += nodes[k].count;
            }
            nodes.push_back(std::move(parent));
        }
        levelStart = levelEnd;
    }
    for (const Node& node : nodes) {
        QByteArray dict = "<< /Type /Pages";
        // A parent of 0 marks the root, which has no Parent key.
        if (node.parent) dict += " /Parent " + Ref(node.parent);
        dict += " /Count " + QByteArray::number(node.count) + " /Kids [";
        for (size_t k = 0; k < node.kids.size(); ++k) {
            if (k) dict += ' ';
            dict += Ref(node.kids[k]);
        }
        dict += "] >>";
        out_->WriteObject(node.id, dict);
    }
    const int catalog = out_->Reserve();
    out_->WriteObject(catalog, "<< /Type /Catalog /Pages " + Ref(nodes.back().id) + " >>");
    out_->Finish(catalog, info_);
}

}  // namespace report
