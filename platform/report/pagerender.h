// Drawing prepared pages: one routine for the screen, printers, PDF files and images.
#pragma once

#include "prepared.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace report {

// Draws one page with its top-left corner at originPx, pxPerMm device pixels to the millimetre.
// The painter's own transform is kept and restored.
void PaintPage(QPainter& painter, const PreparedPage& page, double pxPerMm, QPointF originPx = {});

// The page as an image at dpi dots per inch (white background).
QImage RenderPageImage(const PreparedPage& page, double dpi);

// Where a picture of imageSize pixels is drawn in its item's rectangle (millimetres): as large as
// fits, its proportions kept, centred. Every device draws it there, PDF files included.
QRectF PictureBox(const PreparedItem& item, QSize imageSize);

// Told after each page: pages done of total; returns false to stop.
using PageProgress = std::function<bool(int done, int total)>;

// Writes every page into a PDF file (fonts embedded). Throws std::runtime_error on failure.
// Returns false when progress stopped it: the file then keeps its old content (or stays absent),
// and no temporary file is left. Both this and PrintReport may run on a worker thread (see the
// comment at their definitions); the report must not change meanwhile.
bool ExportPdf(const PreparedReport& report, const QString& path, const PageProgress& progress = {});

// Prints every page (or the printer's page range) on an already set-up printer. Returns false
// when progress stopped it; the print job is then aborted.
bool PrintReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress = {});

// Makes the fonts that ship with the program usable: every .ttf/.otf file of folder (by default
// the program's folder) whose family the system lacks is registered with the application.
// Returns the families added.
QStringList RegisterProgramFonts(const QString& folder = {});

}  // namespace report
