// Prepared pages written as a PDF file, page by page.
//
// Each line of text is one string of glyph numbers placed at its start, the glyphs spaced by the
// embedded font's own advances (the advances the layout measured lines with); fonts are embedded
// once, cut down to the glyphs printed, when the last page is written; a picture is an image
// object, one for a picture that repeats on later pages. Only a page's own text and its
// resources stay in memory while it is written.
//
//   PdfDocument pdf(file, title);
//   for (...) pdf.AddPage(page);
//   pdf.Finish();
#pragma once

#include "prepared.h"

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QIODevice;
class QRawFont;
class QPainterPath;

namespace report {

class PdfFont;
class PdfOutput;

class PdfDocument {
public:
    // Starts the file on device (which stays the caller's).
    PdfDocument(QIODevice& device, const QString& title);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void AddPage(const PreparedPage& page);
    // The fonts, the page tree and the file's end. A document without pages gets one empty A4 page.
    void Finish();

private:
    // A font family and weight as templates name them: the face Qt chose, and a font to lay out
    // text with that needs shaping.
    struct Family {
        PdfFont* face = nullptr;
        QFont layoutFont;
    };
    struct Picture {
        QByteArray bytes;
        int id = 0;
        QSize size;
    };

    Family& FamilyOf(const QString& name, bool bold);
    PdfFont& FaceOf(const QRawFont& raw);
    void UseFont(PdfFont& font, double sizePt);

    void Text(const PreparedItem& item);
    // A line that needs shaping or fonts other than its own: laid out by Qt, each glyph placed.
    void ShapedLine(const Family& family, QStringView line, double sizePt, double x, double baseline, int alignment,
                    double boxLeft, double boxRight);
    void Outline(const QPainterPath& path, double scale, double x, double baseline);
    void Image(const PreparedItem& item);
    void StrokeSetup(double widthPt, int cap, int join);
    void BeginText();
    void EndText();
    void MoveText(double x, double y);
    double X(double mm) const;
    double Y(double mm) const;

    std::unique_ptr<PdfOutput> out_;
    int info_ = 0;
    std::vector<std::unique_ptr<PdfFont>> fonts_;
    std::map<std::pair<QString, bool>, Family> families_;
    std::map<QString, PdfFont*> faces_;
    std::vector<Picture> pictures_;  // the last pictures written, newest last
    std::vector<int> pages_;         // page objects in order
    std::vector<int> leaves_;        // the page tree's lowest nodes, each over kLeafPages pages

    // The page being written.
    QByteArray content_;
    double pageHeightPt_ = 0;
    std::vector<int> pageFonts_;                   // indexes into fonts_
    std::vector<std::pair<int, int>> pageImages_;  // resource number, object
    bool inText_ = false;
    double lineX_ = 0, lineY_ = 0;  // where the text's current line starts
    const PdfFont* font_ = nullptr;
    double fontSize_ = 0;
    double lineWidth_ = -1;
    int cap_ = -1, join_ = -1;
    std::string glyphs_;  // a line's glyphs as they go into its string
};

}  // namespace report
