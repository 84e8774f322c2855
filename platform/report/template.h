// Report templates: the model a ".lrf" file holds, and reading and writing that file.
//
// A template is a page setup and up to four bands in a fixed order (report title, page header,
// master data, page footer). Every length is in millimetres, font sizes in points. The model is
// a plain value: copy it to take a snapshot (the designer's undo and redo rely on that).
//
// The file is XML with the root <lrf version="1">. Writing is deterministic, so a file written by
// SaveTemplate reads back and writes again byte for byte.
#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace report {

// The version this build writes; files of a later version are refused.
inline constexpr int kTemplateVersion = 1;
// A template is a few kilobytes of XML; a file past this size (room for thousands of objects) is
// refused unread rather than parsed and laid out for minutes.
inline constexpr qint64 kMaxTemplateBytes = 1 << 20;

// A template file that exists but cannot be read. what() is "file:line: message".
class TemplateError : public std::runtime_error {
public:
    TemplateError(const QString& file, long long line, const QString& message);
    const QString& File() const { return file_; }
    long long Line() const { return line_; }
    const QString& Message() const { return message_; }

private:
    QString file_;
    long long line_;
    QString message_;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup {
    // "A4", "A5", "Letter", "Legal" or "Custom"; a named size sets widthMm/heightMm (portrait).
    QString paper = QStringLiteral("A4");
    double widthMm = 210;   // portrait width
    double heightMm = 297;  // portrait height
    Orientation orientation = Orientation::Portrait;
    double marginLeftMm = 10;
    double marginTopMm = 10;
    double marginRightMm = 10;
    double marginBottomMm = 10;

    // The page as printed, orientation applied.
    double PageWidthMm() const;
    double PageHeightMm() const;
    // The printable body: page minus margins, in page coordinates.
    QRectF BodyRectMm() const;
    bool operator==(const PageSetup&) const = default;
};

// Portrait size of a named paper; nullopt for an unknown name.
std::optional<QSizeF> PaperSizeMm(const QString& paper);

// ReportSummary follows the last record, once, on the last page (a new one when it does not fit).
enum class BandKind { ReportTitle, PageHeader, MasterData, ReportSummary, PageFooter };
inline constexpr BandKind kBandOrder[] = {BandKind::ReportTitle, BandKind::PageHeader, BandKind::MasterData,
                                          BandKind::ReportSummary, BandKind::PageFooter};
QString BandKindName(BandKind kind);  // "ReportTitle", ...
std::optional<BandKind> BandKindFromName(const QString& name);

enum class ObjectKind { Text, Picture, Line };
enum class Alignment { Left, Center, Right };

// One object of a band. Which members matter depends on kind.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;  // for the designer; not required to be unique
    // Position relative to the band's top-left corner, in mm. A line runs from rect.topLeft()
    // to rect.bottomRight() (width or height may be zero or negative).
    QRectF rect;

    // Text: literal text with [NAME] parts. NAME is a built-in (PAGE, PAGES, DATE, TIME), a field
    // of the band's data link (any letter case) or else a variable asked from the program.
    QString text;
    QString fontName = QStringLiteral("DejaVu Sans");
    double fontSize = 10;  // points
    bool bold = false;
    Alignment alignment = Alignment::Left;
    bool frame = false;     // a thin rectangle around the object
    bool wordWrap = false;  // break long lines at the object's width
    // Text: grow downwards to the text's height. Picture: take the height the picture has at the
    // object's width (none when there is no picture). The band grows with it.
    bool stretch = false;

    // Picture: a BLOB field of the band's data link, else a variable asked from the program; the
    // format is recognised from the bytes.
    QString field;
    // Picture: drawn at its own size, from its pixels and dots per metre, with its top-left corner
    // at the object's and on the picture's own dot grid of the page, instead of fitted into the
    // object; the band grows to hold it. A symbol drawn in a printer's whole dots then prints with
    // every module exactly as wide as drawn.
    bool actualSize = false;

    // Line (and the frame of a text): pen width in mm.
    double lineWidthMm = 0.2;

    bool operator==(const ReportObject&) const = default;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    double heightMm = 20;
    QString dataLink;  // MasterData: the data link's name; empty means the report's own link
    std::vector<ReportObject> objects;
    bool operator==(const Band&) const = default;
};

struct ReportTemplate {
    int version = kTemplateVersion;
    QString title;
    PageSetup page;
    std::vector<Band> bands;  // kept in kBandOrder order, at most one band of each kind

    bool IsEmpty() const { return bands.empty(); }
    Band* FindBand(BandKind kind);
    const Band* FindBand(BandKind kind) const;
    // The band of that kind, added in its place if missing.
    Band& EnsureBand(BandKind kind);
    void RemoveBand(BandKind kind);
    bool operator==(const ReportTemplate&) const = default;
};

// Reads a template. A missing file gives an empty template (no bands); a file that exists but is
// not a valid template throws TemplateError.
ReportTemplate LoadTemplate(const QString& path);
// Parses template XML; fileName only names the source in errors.
ReportTemplate ParseTemplate(const QByteArray& xml, const QString& fileName);

// Writes a template; throws std::runtime_error when the file cannot be written.
void SaveTemplate(const ReportTemplate& tpl, const QString& path);
QByteArray SerializeTemplate(const ReportTemplate& tpl);

}  // namespace report
