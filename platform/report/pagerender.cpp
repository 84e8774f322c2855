#include "pagerender.h"

#include "drawfonts.h"
#include "atomicfile.h"
#include "pdfdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QFileInfo>
#include <QPrinter>
#include <QRawFont>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace report {

namespace {

// Painter units per millimetre inside PaintPage: fonts get an integer pixel size in these units,
// so a hundredth of a millimetre keeps glyphs within 0.1 % of their laid-out size.
constexpr double kUnitsPerMm = 100.0;
constexpr double kMmPerPoint = 25.4 / 72.0;

QPageLayout LayoutFor(QSizeF pageMm)
{
    const double w = pageMm.width();
    const double h = pageMm.height();
    const bool landscape = w > h;
    const QPageSize size(landscape ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

QRectF Scaled(const QRectF& r)
{
    return QRectF(r.x() * kUnitsPerMm, r.y() * kUnitsPerMm, r.width() * kUnitsPerMm, r.height() * kUnitsPerMm);
}

void PaintText(QPainter& p, const PreparedItem& item, DrawFonts& fonts)
{
    DrawFont& drawFont =
        fonts.Get(item.fontName, item.bold, std::max(1, int(std::lround(item.fontSize * kMmPerPoint * kUnitsPerMm))));
    const QFont& font = drawFont.Font();
    p.setFont(font);
    p.setPen(Qt::black);
    const QRectF rect = Scaled(item.rect);
    const double lineHeight = item.lineHeightMm * kUnitsPerMm;
    const double ascent = item.ascentMm * kUnitsPerMm;
    // On a pixel raster (screen, picture) the rows of a symbol meet inside a pixel; each row drawn
    // on its own blends that pixel twice, half covered each time, and leaves a light seam between
    // the rows. Filling all lines as one outline covers it once, whole. Printers and PDF keep real
    // text.
    const bool raster = p.paintEngine() != nullptr && p.paintEngine()->type() == QPaintEngine::Raster;
    QPainterPath outline;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QGlyphRun run;
    run.setRawFont(drawFont.Raw());
    const QStringView text(item.text);
    qsizetype start = 0;
    int index = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (!line.isEmpty()) {
            double width = 0;
            const bool placed = drawFont.Place(line, glyphs, positions, width);
            if (!placed && item.alignment != 0) width = drawFont.Metrics().horizontalAdvance(line.toString());
            double x = rect.left();
            if (item.alignment != 0) x = item.alignment == 1 ? rect.center().x() - width / 2 : rect.right() - width;
            const QPointF baseline(x, rect.top() + index * lineHeight + ascent);
            if (placed && raster) {
                for (qsizetype g = 0; g < glyphs.size(); ++g)
                    outline.addPath(drawFont.Outline(glyphs[g]).translated(baseline + positions[g]));
            } else if (placed) {
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                p.drawGlyphRun(baseline, run);
            } else if (raster) {
                outline.addText(baseline, font, line.toString());
            } else {
                p.drawText(baseline, line.toString());
            }
        }
        ++index;
        start = end + 1;
    }
    if (raster && !outline.isEmpty()) {
        outline.setFillRule(Qt::WindingFill);
        p.fillPath(outline, Qt::black);
    }
    if (item.frame) {
        p.setPen(QPen(Qt::black, item.lineWidthMm * kUnitsPerMm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect);
    }
}

void PaintPicture(QPainter& p, const PreparedItem& item)
{
    QImage image;
    if (!image.loadFromData(item.picture)) return;
    p.drawImage(Scaled(PictureBox(item, image.size())), image);
}

void PaintPageWith(QPainter& painter, const PreparedPage& page, double pxPerMm, QPointF originPx, DrawFonts& fonts)
{
    painter.save();
    painter.translate(originPx);
    painter.scale(pxPerMm / kUnitsPerMm, pxPerMm / kUnitsPerMm);
    painter.setClipRect(QRectF(0, 0, page.sizeMm.width() * kUnitsPerMm, page.sizeMm.height() * kUnitsPerMm),
                        Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Text: PaintText(painter, item, fonts); break;
        case PreparedItem::Kind::Picture: PaintPicture(painter, item); break;
        case PreparedItem::Kind::Line:
            painter.setPen(QPen(Qt::black, item.lineWidthMm * kUnitsPerMm, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QLineF(item.rect.topLeft() * kUnitsPerMm, item.rect.bottomRight() * kUnitsPerMm));
            break;
        }
    }
    painter.restore();
}

}  // namespace

QRectF PictureBox(const PreparedItem& item, QSize imageSize)
{
    const QRectF& rect = item.rect;
    const QSizeF size = QSizeF(imageSize).scaled(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2,
                  size.width(), size.height());
}

void PaintPage(QPainter& painter, const PreparedPage& page, double pxPerMm, QPointF originPx)
{
    DrawFonts fonts;
    PaintPageWith(painter, page, pxPerMm, originPx, fonts);
}

QImage RenderPageImage(const PreparedPage& page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    QImage image(QSize(int(std::ceil(page.sizeMm.width() * pxPerMm)), int(std::ceil(page.sizeMm.height() * pxPerMm))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(pxPerMm * 1000)));
    image.setDotsPerMeterY(int(std::lround(pxPerMm * 1000)));
    image.fill(Qt::white);
    QPainter p(&image);
    PaintPage(p, page, pxPerMm);
    return image;
}

// Thread use: QPainter may paint on a QPrinter or a QImage on any thread, one thread per device
// at a time, and QFont, QFontMetricsF, QRawFont and QTextLayout are reentrant, so the fonts made
// here serve this thread alone. What must stay on the GUI thread is registering fonts
// (RegisterProgramFonts, done before a report is prepared), the print dialog and every widget.
// Pages are read through PreparedReport::Page, which a spool serves to several threads.
bool ExportPdf(const PreparedReport& report, const QString& path, const PageProgress& progress)
{
    // Written whole or not at all: a half-written PDF would open as a shorter report, and a
    // stopped export leaves the old file as it was.
    files::AtomicFile file(path, QStringLiteral("не удалось записать PDF-файл %1").arg(QFileInfo(path).fileName()));
    file.Begin();
    PdfDocument pdf(file, report.title);
    const int pages = report.PageCount();
    // One page at a time: a spooled report is read back page by page.
    for (int i = 0; i < pages; ++i) {
        pdf.AddPage(report.Page(i));
        // A full disk ends the export at once rather than after the last page.
        if (file.Failed()) file.Commit();
        if (progress && !progress(i + 1, pages)) return false;  // the uncommitted file goes with `file`
    }
    pdf.Finish();
    file.Commit();
    return true;
}

bool PrintReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress)
{
    if (report.IsEmpty()) return true;
    printer.setFullPage(true);
    int first = 1;
    int last = report.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    if (first > last) return true;
    printer.setPageLayout(LayoutFor(report.PageSize(first - 1)));
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("cannot start printing");
    const double pxPerMm = printer.resolution() / 25.4;
    DrawFonts fonts;
    for (int n = first; n <= last; ++n) {
        if (n > first) {
            printer.setPageLayout(LayoutFor(report.PageSize(n - 1)));
            printer.newPage();
        }
        PaintPageWith(painter, report.Page(n - 1), pxPerMm, {}, fonts);
        if (progress && !progress(n - first + 1, last - first + 1)) {
            // The pages sent so far are withdrawn rather than printed as a shorter report.
            printer.abort();
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

QStringList RegisterProgramFonts(const QString& folder)
{
    static QSet<QString> registered;
    QStringList added;
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    const QStringList present = QFontDatabase::families();
    for (const QString& name : files) {
        const QString path = QDir(dir).absoluteFilePath(name);
        if (registered.contains(path)) continue;
        registered.insert(path);
        // A font the system already has (installed by the user) is left to the system.
        const QRawFont raw(path, 12);
        if (raw.isValid() && present.contains(raw.familyName())) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!present.contains(family)) added.append(family);
    }
    return added;
}

}  // namespace report
