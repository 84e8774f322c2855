/*
 * Converts report templates between their XML form and the ReportTemplate model, in both
 * directions. Reading goes through a one-pass parser that stops at the first problem with a
 * TemplateError carrying the reader's current line, so a caller gets a complete model or none.
 * Loading puts a size-limited file read in front of that parser, and saving hands the serialized
 * bytes to the file writer. Both directions share the paper table and the band names. Unknown
 * elements are refused while unknown attributes are ignored, so anything added to the writer needs
 * its counterpart in the parser to survive a round trip.
 */
#include "template.h"

#include "atomicfile.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

QString ErrorText(const QString& file, long long line, const QString& message)
{
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

// One named paper in portrait orientation, in millimetres. Landscape is never stored here;
// PageSetup swaps the sides when asked for the printed size.
struct PaperEntry {
    const char* name;
    double width;
    double height;
};
// Names are matched exactly, including letter case. "Custom" must stay out of this table, because
// both the parser and the writer take a name found here to mean that the size needs no width and
// height attributes.
constexpr PaperEntry kPapers[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Lengths keep three decimals (a micrometre): enough for any layout and stable through a
// read-write cycle.
QString Num(double v)
{
    // For example 12.3456 becomes 12.346. Two lengths that differ by less than the rounding give
    // the same text, which the writer uses to compare sizes.
    double r = std::round(v * 1000.0) / 1000.0;
    // Negative zero compares equal to zero, so this assignment replaces it with the positive one;
    // -0.0001 is thus written as "0".
    if (r == 0) r = 0;  // no "-0"
    // The text always has a decimal point followed by three digits, so chopping zeros stops at the
    // point at the latest and cannot eat into the whole part: "210.000" becomes "210." and then
    // "210", while "12.500" becomes "12.5".
    QString s = QString::number(r, 'f', 3);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

// These words are part of the file format and must match the ones ReadObject accepts for "align".
QString AlignmentName(Alignment a)
{
    switch (a) {
    case Alignment::Left: return QStringLiteral("left");
    case Alignment::Center: return QStringLiteral("center");
    case Alignment::Right: return QStringLiteral("right");
    }
    // Reached only for a value outside the enumeration; it falls back to the same alignment a
    // missing attribute means.
    return QStringLiteral("left");
}

// Recursive descent over a pull reader. Each Read method is entered with the reader on its
// element's start tag and leaves it on the matching end tag, so the caller's next step lands on a
// sibling or on the parent's end. A new Read method must keep to this, or its parent would mistake
// the child's end tag for its own. The reader only moves forward, so a Parser serves for one Run.
class Parser {
public:
    Parser(const QByteArray& xml, const QString& file) : xml_(xml), file_(file) {}

    ReportTemplate Run()
    {
        ReportTemplate tpl;
        // Also the outcome for empty input: NextStart lets a premature end pass as "no element",
        // which gives this clearer message instead of an XML syntax error.
        if (!NextStart()) Fail(QStringLiteral("not a report template (no root element)"));
        if (xml_.name() != u"lrf")
            Fail(QStringLiteral("not a report template: root element <%1>, expected <lrf>").arg(xml_.name()));
        const auto attrs = xml_.attributes();
        bool ok = false;
        const int version = attrs.value(QLatin1String("version")).toInt(&ok);
        // toInt leaves ok false for a missing attribute as well as for text such as "1.0", so one
        // test covers both.
        if (!ok || version < 1) Fail(QStringLiteral("missing or invalid template version"));
        if (version > kTemplateVersion)
            Fail(QStringLiteral("template version %1 is newer than this program reads (%2)")
                     .arg(version)
                     .arg(kTemplateVersion));
        // Set to the version of the model in memory, not to the number found in the file, since
        // the writer also puts out kTemplateVersion.
        tpl.version = kTemplateVersion;
        tpl.title = attrs.value(QLatin1String("title")).toString();

        bool pageSeen = false;
        // NextStartOrEnd returns true or throws, so the loop ends through the break at the root's
        // end tag.
        while (NextStartOrEnd()) {
            if (xml_.isEndElement()) break;  // </lrf>
            const auto name = xml_.name();
            if (name == u"page") {
                if (pageSeen) Fail(QStringLiteral("a second <page> element"));
                pageSeen = true;
                // Without a <page> element the defaults of PageSetup stand: A4 portrait with 10 mm
                // margins.
                tpl.page = ReadPage();
            } else if (name == u"band") {
                Band band = ReadBand();
                // This test must come before EnsureBand, which would return the earlier band and
                // let the assignment overwrite it without a word.
                if (tpl.FindBand(band.kind)) Fail(QStringLiteral("a second %1 band").arg(BandKindName(band.kind)));
                // EnsureBand inserts a blank band at its proper place and the assignment fills it.
                // The bands may therefore stand in any order in the file and still end up in
                // kBandOrder order.
                tpl.EnsureBand(band.kind) = std::move(band);
            } else {
                Fail(QStringLiteral("unknown element <%1> in <lrf>").arg(name));
            }
        }
        // Anything after the root is only allowed to be comments and white space.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) Fail(QStringLiteral("content after the root element"));
        }
        // atEnd() also turns true on an error, so the loop above can stop at malformed trailing
        // text; only this check tells that from a proper end.
        if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) Fail(XmlError());
        return tpl;
    }

private:
    // The line is where the reader stands now, so for an attribute problem it is the line reached
    // after reading the start tag. Being noreturn lets value-returning methods end in a Fail call.
    [[noreturn]] void Fail(const QString& message) { throw TemplateError(file_, xml_.lineNumber(), message); }
    QString XmlError() const { return QStringLiteral("not well-formed XML: %1").arg(xml_.errorString()); }

    // Moves to the next start element; false at the end of the document.
    bool NextStart()
    {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            // A premature end is left to the caller, as the loop then ends and the method returns
            // false. Other errors are reported at once.
            if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) Fail(XmlError());
        }
        return false;
    }
    // Moves to the next child start element or to the end of the current element.
    bool NextStartOrEnd()
    {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.hasError()) Fail(XmlError());
            if (xml_.isStartElement() || xml_.isEndElement()) return true;
            // White space between elements is indentation and is skipped, as are comments. Other
            // text here is refused, which is why the content of <text> is read by ReadTextContent
            // instead.
            if (xml_.isCharacters() && !xml_.isWhitespace())
                Fail(QStringLiteral("unexpected text \"%1\"").arg(xml_.text().toString().left(40)));
        }
        if (xml_.hasError()) Fail(XmlError());
        Fail(QStringLiteral("unexpected end of file"));
    }
    // Consumes the element's end tag, so it is needed even for elements written as <line/>, for
    // which the reader still reports a separate end.
    void ExpectEmpty()
    {
        if (NextStartOrEnd() && xml_.isStartElement()) Fail(QStringLiteral("unknown element <%1>").arg(xml_.name()));
    }

    // An absent attribute gives the fallback, or an error when required. One that is present but
    // empty or malformed is an error in both cases and never falls back.
    double Number(const QXmlStreamAttributes& attrs, QLatin1String key, double fallback, bool required = false)
    {
        if (!attrs.hasAttribute(key)) {
            if (required) Fail(QStringLiteral("missing attribute \"%1\"").arg(key));
            return fallback;
        }
        bool ok = false;
        const double v = attrs.value(key).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            Fail(QStringLiteral("attribute \"%1\" is not a number: \"%2\"").arg(key, attrs.value(key)));
        return v;
    }
    // A Number in millimetres limited to 10000 either way, that is 10 metres. Negative values
    // pass, because positions and the extents of lines may be negative; callers that need a
    // positive length check it themselves.
    double Length(const QXmlStreamAttributes& attrs, QLatin1String key, double fallback, bool required = false)
    {
        const double v = Number(attrs, key, fallback, required);
        if (std::abs(v) > 10000) Fail(QStringLiteral("attribute \"%1\" is out of range").arg(key));
        return v;
    }
    // Only the four spellings below are accepted, in lower case. The writer puts out "1" for true
    // and leaves the attribute out for false.
    bool Flag(const QXmlStreamAttributes& attrs, QLatin1String key, bool fallback)
    {
        if (!attrs.hasAttribute(key)) return fallback;
        const auto v = attrs.value(key);
        if (v == u"1" || v == u"true") return true;
        if (v == u"0" || v == u"false") return false;
        Fail(QStringLiteral("attribute \"%1\" must be 0 or 1, not \"%2\"").arg(key, v));
    }

    PageSetup ReadPage()
    {
        PageSetup page;
        const auto attrs = xml_.attributes();
        page.paper = attrs.hasAttribute(QLatin1String("size")) ? attrs.value(QLatin1String("size")).toString()
                                                               : QStringLiteral("A4");
        // For a named paper the table decides, and any width and height attributes in the file are
        // ignored. They are read, and required, only for "Custom".
        if (auto size = PaperSizeMm(page.paper)) {
            page.widthMm = size->width();
            page.heightMm = size->height();
        } else if (page.paper == u"Custom") {
            page.widthMm = Length(attrs, QLatin1String("width"), 0, true);
            page.heightMm = Length(attrs, QLatin1String("height"), 0, true);
            if (page.widthMm <= 0 || page.heightMm <= 0) Fail(QStringLiteral("page size must be positive"));
        } else {
            Fail(QStringLiteral("unknown page size \"%1\"").arg(page.paper));
        }
        const auto orientation = attrs.value(QLatin1String("orientation"));
        if (orientation.isEmpty() || orientation == u"portrait")
            page.orientation = Orientation::Portrait;
        else if (orientation == u"landscape")
            page.orientation = Orientation::Landscape;
        else
            Fail(QStringLiteral("unknown orientation \"%1\"").arg(orientation));
        page.marginLeftMm = Length(attrs, QLatin1String("left"), page.marginLeftMm);
        page.marginTopMm = Length(attrs, QLatin1String("top"), page.marginTopMm);
        page.marginRightMm = Length(attrs, QLatin1String("right"), page.marginRightMm);
        page.marginBottomMm = Length(attrs, QLatin1String("bottom"), page.marginBottomMm);
        // Has to follow both orientation and margins, since the body depends on them. Default A4
        // portrait leaves 210 - 10 - 10 = 190 by 277 mm; landscape leaves 277 by 190.
        if (page.BodyRectMm().width() <= 0 || page.BodyRectMm().height() <= 0)
            Fail(QStringLiteral("the margins leave no room on the page"));
        ExpectEmpty();
        return page;
    }

    Band ReadBand()
    {
        Band band;
        const auto attrs = xml_.attributes();
        const auto kind = BandKindFromName(attrs.value(QLatin1String("type")).toString());
        if (!kind) Fail(QStringLiteral("unknown band type \"%1\"").arg(attrs.value(QLatin1String("type"))));
        band.kind = *kind;
        // Required, though zero is allowed.
        band.heightMm = Length(attrs, QLatin1String("height"), 0, true);
        if (band.heightMm < 0) Fail(QStringLiteral("negative band height"));
        band.dataLink = attrs.value(QLatin1String("dataLink")).toString();
        while (NextStartOrEnd()) {
            if (xml_.isEndElement()) break;
            band.objects.push_back(ReadObject());
        }
        return band;
    }

    ReportObject ReadObject()
    {
        ReportObject obj;
        // The name refers to the reader's current element, so it is compared before anything moves
        // the reader on.
        const auto name = xml_.name();
        if (name == u"text")
            obj.kind = ObjectKind::Text;
        else if (name == u"picture")
            obj.kind = ObjectKind::Picture;
        else if (name == u"line")
            obj.kind = ObjectKind::Line;
        else
            Fail(QStringLiteral("unknown object <%1>").arg(name));
        const auto attrs = xml_.attributes();
        obj.name = attrs.value(QLatin1String("name")).toString();
        obj.rect =
            QRectF(Length(attrs, QLatin1String("x"), 0, true), Length(attrs, QLatin1String("y"), 0, true),
                   Length(attrs, QLatin1String("width"), 0, true), Length(attrs, QLatin1String("height"), 0, true));
        // A line is exempt because its width and height give a direction: a height of -5 makes it
        // rise by 5 mm from its starting point.
        if (obj.kind != ObjectKind::Line && (obj.rect.width() < 0 || obj.rect.height() < 0))
            Fail(QStringLiteral("negative object size"));
        switch (obj.kind) {
        case ObjectKind::Text: {
            if (attrs.hasAttribute(QLatin1String("font"))) obj.fontName = attrs.value(QLatin1String("font")).toString();
            // Read with Number rather than Length because it is in points and has its own range,
            // above 0 and up to 1000.
            obj.fontSize = Number(attrs, QLatin1String("size"), obj.fontSize);
            if (obj.fontSize <= 0 || obj.fontSize > 1000) Fail(QStringLiteral("font size out of range"));
            obj.bold = Flag(attrs, QLatin1String("bold"), false);
            const auto align = attrs.value(QLatin1String("align"));
            if (align.isEmpty() || align == u"left")
                obj.alignment = Alignment::Left;
            else if (align == u"center")
                obj.alignment = Alignment::Center;
            else if (align == u"right")
                obj.alignment = Alignment::Right;
            else
                Fail(QStringLiteral("unknown alignment \"%1\"").arg(align));
            obj.frame = Flag(attrs, QLatin1String("frame"), false);
            obj.wordWrap = Flag(attrs, QLatin1String("wrap"), false);
            obj.stretch = Flag(attrs, QLatin1String("stretch"), false);
            // Read even when the text has no frame, so a width other than the default is kept for
            // when the frame is turned on.
            obj.lineWidthMm = Length(attrs, QLatin1String("lineWidth"), obj.lineWidthMm);
            // Takes the reader to </text>, so this case returns directly. Going on to ExpectEmpty
            // would consume the band's next tag.
            obj.text = ReadTextContent();
            return obj;
        }
        case ObjectKind::Picture:
            obj.field = attrs.value(QLatin1String("field")).toString();
            // Catches both a missing and an empty attribute, as value() is empty for either.
            if (obj.field.isEmpty()) Fail(QStringLiteral("a picture without a field"));
            obj.actualSize = Flag(attrs, QLatin1String("actualSize"), false);
            obj.stretch = Flag(attrs, QLatin1String("stretch"), false);
            break;
        case ObjectKind::Line: obj.lineWidthMm = Length(attrs, QLatin1String("lineWidth"), obj.lineWidthMm); break;
        }
        ExpectEmpty();
        return obj;
    }

    // Keeps all white space, because it is part of the printed text. The reader may deliver the
    // content in several pieces, for instance around a comment or a CDATA section, so the pieces
    // are joined until the end tag.
    QString ReadTextContent()
    {
        QString text;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.hasError()) Fail(XmlError());
            if (xml_.isCharacters())
                text += xml_.text();
            else if (xml_.isEndElement())
                return text;
            else if (xml_.isStartElement())
                Fail(QStringLiteral("unknown element <%1> in <text>").arg(xml_.name()));
        }
        Fail(QStringLiteral("unexpected end of file"));
    }

    QXmlStreamReader xml_;
    QString file_;
};

}  // namespace

// The base class gets the joined text in UTF-8 for what(), while the parts are kept separately for
// callers that want to show them in their own way.
TemplateError::TemplateError(const QString& file, long long line, const QString& message)
    : std::runtime_error(ErrorText(file, line, message).toStdString()), file_(file), line_(line), message_(message)
{}

std::optional<QSizeF> PaperSizeMm(const QString& paper)
{
    for (const auto& p : kPapers)
        if (paper == QLatin1String(p.name)) return QSizeF(p.width, p.height);
    return std::nullopt;
}

// The stored sides are always portrait, so landscape only swaps which one is returned: A4 becomes
// 297 wide and 210 high. The margins are not swapped; left stays the left of the page as printed.
double PageSetup::PageWidthMm() const { return orientation == Orientation::Portrait ? widthMm : heightMm; }

double PageSetup::PageHeightMm() const { return orientation == Orientation::Portrait ? heightMm : widthMm; }

QRectF PageSetup::BodyRectMm() const
{
    return QRectF(marginLeftMm, marginTopMm, PageWidthMm() - marginLeftMm - marginRightMm,
                  PageHeightMm() - marginTopMm - marginBottomMm);
}

// The result is written to the file as the band's "type", so changing a string here makes existing
// templates unreadable.
QString BandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case BandKind::PageHeader: return QStringLiteral("PageHeader");
    case BandKind::MasterData: return QStringLiteral("MasterData");
    case BandKind::ReportSummary: return QStringLiteral("ReportSummary");
    case BandKind::PageFooter: return QStringLiteral("PageFooter");
    }
    return {};
}

// Searches by way of BandKindName, so the names exist in one place. A new kind must be in
// kBandOrder too, or it will neither be recognised here nor written by SerializeTemplate.
std::optional<BandKind> BandKindFromName(const QString& name)
{
    for (BandKind k : kBandOrder)
        if (BandKindName(k) == name) return k;
    return std::nullopt;
}

// The pointer leads into the bands vector, so adding or removing a band may leave it dangling.
Band* ReportTemplate::FindBand(BandKind kind)
{
    for (auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const Band* ReportTemplate::FindBand(BandKind kind) const
{
    for (const auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

Band& ReportTemplate::EnsureBand(BandKind kind)
{
    if (Band* b = FindBand(kind)) return *b;
    // Finds the first band of a later kind, relying on the enumeration being declared in
    // kBandOrder order. With ReportTitle and MasterData present, a PageHeader goes in front of
    // MasterData; a PageFooter finds nothing later and goes to the end.
    auto pos = std::find_if(bands.begin(), bands.end(), [kind](const Band& b) { return int(b.kind) > int(kind); });
    Band band;
    band.kind = kind;
    // The new band has the default height of 20 mm and no objects. The insertion moves other
    // bands, so references taken earlier must not be used afterwards.
    return *bands.insert(pos, band);
}

// Does nothing when there is no such band.
void ReportTemplate::RemoveBand(BandKind kind)
{
    std::erase_if(bands, [kind](const Band& b) { return b.kind == kind; });
}

ReportTemplate ParseTemplate(const QByteArray& xml, const QString& fileName) { return Parser(xml, fileName).Run(); }

ReportTemplate LoadTemplate(const QString& path)
{
    const auto fail = [&](const QString& why) { return TemplateError(path, 0, why); };
    const files::ReadResult read = files::ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxTemplateBytes);
    switch (read.status) {
    case files::ReadStatus::Read: return ParseTemplate(QByteArray::fromStdString(read.bytes), path);
    // An absent file is not an error: the default template has no bands, which IsEmpty() reports.
    case files::ReadStatus::Missing: return {};
    case files::ReadStatus::TooLarge:
        throw fail(QStringLiteral("the file is larger than a template can be (%1 bytes)").arg(kMaxTemplateBytes));
    default: throw fail(QStringLiteral("the file %1").arg(QString::fromLocal8Bit(read.Problem())));
    }
}

// Output depends on the model alone, with numbers passed through Num and attributes in a fixed
// order. Optional attributes are left out when they equal what the parser assumes, so a default
// changed in one place must be changed in the other.
QByteArray SerializeTemplate(const ReportTemplate& tpl)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("lrf"));
    w.writeAttribute(QStringLiteral("version"), QString::number(kTemplateVersion));
    if (!tpl.title.isEmpty()) w.writeAttribute(QStringLiteral("title"), tpl.title);

    const PageSetup& p = tpl.page;
    w.writeStartElement(QStringLiteral("page"));
    // The name is written only if the stored sides still match it at the precision of the file. A
    // page called "A4" but 200 mm wide is written as "Custom" with its real size; otherwise
    // reading it back would restore 210.
    const auto paperSize = PaperSizeMm(p.paper);
    const bool named =
        paperSize && Num(paperSize->width()) == Num(p.widthMm) && Num(paperSize->height()) == Num(p.heightMm);
    w.writeAttribute(QStringLiteral("size"), named ? p.paper : QStringLiteral("Custom"));
    if (!named) {
        w.writeAttribute(QStringLiteral("width"), Num(p.widthMm));
        w.writeAttribute(QStringLiteral("height"), Num(p.heightMm));
    }
    w.writeAttribute(QStringLiteral("orientation"),
                     p.orientation == Orientation::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    w.writeAttribute(QStringLiteral("left"), Num(p.marginLeftMm));
    w.writeAttribute(QStringLiteral("top"), Num(p.marginTopMm));
    w.writeAttribute(QStringLiteral("right"), Num(p.marginRightMm));
    w.writeAttribute(QStringLiteral("bottom"), Num(p.marginBottomMm));
    w.writeEndElement();

    // Going by kBandOrder rather than by the vector fixes the order in the file, and FindBand
    // yields at most one band for each kind.
    for (BandKind kind : kBandOrder) {
        const Band* band = tpl.FindBand(kind);
        if (!band) continue;
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), BandKindName(kind));
        w.writeAttribute(QStringLiteral("height"), Num(band->heightMm));
        if (!band->dataLink.isEmpty()) w.writeAttribute(QStringLiteral("dataLink"), band->dataLink);
        for (const ReportObject& o : band->objects) {
            // These tags must match the ones ReadObject recognises.
            const char* tag = o.kind == ObjectKind::Text ? "text" : o.kind == ObjectKind::Picture ? "picture" : "line";
            w.writeStartElement(QLatin1String(tag));
            if (!o.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), o.name);
            w.writeAttribute(QStringLiteral("x"), Num(o.rect.x()));
            w.writeAttribute(QStringLiteral("y"), Num(o.rect.y()));
            w.writeAttribute(QStringLiteral("width"), Num(o.rect.width()));
            w.writeAttribute(QStringLiteral("height"), Num(o.rect.height()));
            switch (o.kind) {
            case ObjectKind::Text:
                w.writeAttribute(QStringLiteral("font"), o.fontName);
                w.writeAttribute(QStringLiteral("size"), Num(o.fontSize));
                if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.alignment != Alignment::Left)
                    w.writeAttribute(QStringLiteral("align"), AlignmentName(o.alignment));
                if (o.frame) w.writeAttribute(QStringLiteral("frame"), QStringLiteral("1"));
                if (o.wordWrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
                if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
                // An unframed text with the default width omits the attribute. Comparing through
                // Num treats a width of 0.2001 as the default 0.2, since both would be written
                // alike.
                if (o.frame || Num(o.lineWidthMm) != Num(ReportObject{}.lineWidthMm))
                    w.writeAttribute(QStringLiteral("lineWidth"), Num(o.lineWidthMm));
                w.writeCharacters(o.text);
                break;
            case ObjectKind::Picture:
                w.writeAttribute(QStringLiteral("field"), o.field);
                if (o.actualSize) w.writeAttribute(QStringLiteral("actualSize"), QStringLiteral("1"));
                if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
                break;
            case ObjectKind::Line: w.writeAttribute(QStringLiteral("lineWidth"), Num(o.lineWidthMm)); break;
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The XML is complete in memory before the file writer is called. The message names the file
// without its folder.
void SaveTemplate(const ReportTemplate& tpl, const QString& path)
{
    files::WriteFileAtomically(path, SerializeTemplate(tpl),
                               QStringLiteral("не удалось записать шаблон %1").arg(QFileInfo(path).fileName()));
}

}  // namespace report
