#include "report.h"

#include "designer/designer.h"
#include "linebreaker.h"
#include "textparts.h"
#include "pagerender.h"
#include "reportview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTime>

#include <cmath>
#include <map>
#include <unordered_map>
#include <memory>
#include <stdexcept>

namespace report {

namespace {

// Text is measured at this pixel size and scaled: the layout then does not depend on any device's
// resolution or hinting.
constexpr double kMeasurePx = 1000.0;
constexpr double kMmPerPoint = 25.4 / 72.0;

// The measures of each font a report uses, made once per preparation.
class FontCache {
public:
    LineBreaker& Get(const QString& family, bool bold)
    {
        auto key = std::make_pair(family, bold);
        auto it = cache_.find(key);
        if (it != cache_.end()) return *it->second;
        QFont font(family);
        font.setBold(bold);
        font.setPixelSize(int(kMeasurePx));
        return *cache_.emplace(key, std::make_unique<LineBreaker>(font)).first->second;
    }

private:
    std::map<std::pair<QString, bool>, std::unique_ptr<LineBreaker>> cache_;
};

// A text's lines as a prepared item holds them: joined by '\n'.
struct Lines {
    QString text;
    qsizetype count = 0;
};

// Lines end at CR, LF or CR LF; a line end at the very end adds no empty line. Text without CR
// that does not end a line is its own result, shared rather than copied.
Lines SplitLines(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0) return {};
    if (!text.contains(u'\r') && text.back() != u'\n') return {text, text.count(u'\n') + 1};
    // A code string is a few hundred characters in lines ended by CR LF, one for every record:
    // one pass writing into the result, no append per line.
    QString out(n, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    const char16_t* d = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype length = 0;
    qsizetype count = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = d[i];
        if (c == u'\r') {
            if (i + 1 < n && d[i + 1] == u'\n') ++i;
            c = u'\n';
        }
        if (c == u'\n') ++count;
        w[length++] = c;
    }
    if (w[length - 1] == u'\n')
        --length;  // the line end at the very end
    else
        ++count;  // the last line has no line end
    out.truncate(length);
    return {out, count};
}

// The lines broken at widthPx of the measuring font. The blank a line was broken at stays out of
// it; printed, it would only take room.
Lines WrapLines(const QString& text, LineBreaker& font, double widthPx)
{
    const Lines split = SplitLines(text);
    QStringList wrapped;
    qsizetype start = 0;
    for (qsizetype i = 0; i < split.count; ++i) {
        qsizetype end = split.text.indexOf(u'\n', start);
        if (end < 0) end = split.text.size();
        const qsizetype first = wrapped.size();
        font.Wrap(split.text.mid(start, end - start), widthPx, wrapped);
        for (qsizetype k = first; k < wrapped.size(); ++k) {
            QString& part = wrapped[k];
            qsizetype keep = part.size();
            while (keep > 1 && part[keep - 1] == u' ') --keep;
            part.truncate(keep);
        }
        start = end + 1;
    }
    return {wrapped.join(u'\n'), wrapped.size()};
}

class Builder {
public:
    // resolve(name, source, isField): the value of a [name] that is no built-in.
    using Resolver = std::function<QVariant(const QString&, DataSource*, bool)>;

    Builder(Report& report, const ReportTemplate& tpl, Resolver resolve)
        : report_(report), tpl_(tpl), resolve_(std::move(resolve))
    {}

    PreparedReport Run(DataSource* source, const Report::ProgressHandler& progress)
    {
        out_.title = report_.Title().isEmpty() ? tpl_.title : report_.Title();
        out_.SetMemoryLimit(report_.PagesMemoryLimit());
        body_ = tpl_.page.BodyRectMm();
        source_ = source;
        const Band* title = tpl_.FindBand(BandKind::ReportTitle);
        const Band* master = tpl_.FindBand(BandKind::MasterData);
        const Band* footer = tpl_.FindBand(BandKind::PageFooter);
        bottom_ = body_.bottom() - (footer ? footer->heightMm : 0.0);
        const Band* header = tpl_.FindBand(BandKind::PageHeader);
        room_ = bottom_ - body_.top() - (header ? header->heightMm : 0.0);

        // However the report ends, cancelled or thrown out of, the source stops reading.
        struct EndReading {
            DataSource* source;
            ~EndReading()
            {
                if (source) source->EndReading();
            }
        } endReading{master ? source : nullptr};
        const int rows = (master && source) ? source->RowCount() : 0;
        if (source && rows > 0) source->SetCurrentRow(0);
        NewPage(title);
        if (master) {
            for (int row = 0; row < rows; ++row) {
                source->SetCurrentRow(row);
                line_ = row + 1;
                Place(*master, source);
                if (progress && !progress(row + 1, rows)) break;
            }
        }
        if (const Band* summary = tpl_.FindBand(BandKind::ReportSummary)) Place(*summary, source);
        FinishPage();
        out_.FinishPages();
        return std::move(out_);
    }

private:
    struct Instance {
        double height = 0;
        std::vector<PreparedItem> items;  // relative to the band's top
        // Pictures drawn at their own size, by index in items, with their dots per millimetre: put
        // on the page, each starts on a whole dot of its own grid.
        std::vector<std::pair<size_t, QPointF>> onGrid;
    };

    // A text object as this preparation knows it.
    struct Text {
        std::vector<TextPart> parts;
        bool constant = false;  // literal text only
        LineBreaker* font = nullptr;
        bool laidOut = false;
        Lines lines;  // a constant text's layout
    };

    Instance Evaluate(const Band& band, DataSource* source)
    {
        Instance inst;
        inst.height = band.heightMm;
        inst.items.reserve(band.objects.size());
        std::vector<Text>& texts = TextsOf(band);
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const ReportObject& obj = band.objects[i];
            PreparedItem item;
            item.rect = obj.rect;
            switch (obj.kind) {
            case ObjectKind::Line:
                item.kind = PreparedItem::Kind::Line;
                item.lineWidthMm = obj.lineWidthMm;
                break;
            case ObjectKind::Picture: {
                item.kind = PreparedItem::Kind::Picture;
                item.picture = resolve_(obj.field, source, IsField(obj.field, source)).toByteArray();
                if (item.picture.isEmpty()) continue;
                if (obj.actualSize) {
                    const QImage image = QImage::fromData(item.picture);
                    if (image.isNull() || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) break;
                    const QPointF dotsPerMm(image.dotsPerMeterX() / 1000.0, image.dotsPerMeterY() / 1000.0);
                    QSizeF size(image.width() / dotsPerMm.x(), image.height() / dotsPerMm.y());
                    // As a stretching text: never taller than a page, shrunk whole rather than cut.
                    const double room = room_ - obj.rect.top();
                    if (size.height() > room && room > 0)
                        size *= room / size.height();
                    else
                        inst.onGrid.emplace_back(inst.items.size(), dotsPerMm);
                    item.rect.setSize(size);
                    inst.height = std::max(inst.height, item.rect.bottom());
                } else if (obj.stretch) {
                    StretchPicture(item);
                    inst.height = std::max(inst.height, item.rect.bottom());
                }
                break;
            }
            case ObjectKind::Text: {
                item.kind = PreparedItem::Kind::Text;
                item.fontName = obj.fontName;
                item.fontSize = obj.fontSize;
                item.bold = obj.bold;
                item.alignment = int(obj.alignment);
                item.frame = obj.frame;
                item.lineWidthMm = obj.lineWidthMm;
                Text& t = texts[i];
                const double sizeMm = obj.fontSize * kMmPerPoint;
                item.lineHeightMm = (t.font->Ascent() + t.font->Descent()) / kMeasurePx * sizeMm;
                item.ascentMm = t.font->Ascent() / kMeasurePx * sizeMm;
                // A text without [names] is the same for every record: laid out once.
                if (!t.constant || !t.laidOut) {
                    const QString text = Expand(t, source);
                    if (obj.wordWrap && obj.rect.width() > 0)
                        t.lines = WrapLines(text, *t.font, obj.rect.width() / sizeMm * kMeasurePx);
                    else
                        t.lines = SplitLines(text);
                    t.laidOut = true;
                }
                item.text = t.lines.text;
                if (obj.stretch) {
                    double h = double(t.lines.count) * item.lineHeightMm;
                    const double room = room_ - obj.rect.top();
                    if (h > room && room > 0) {
                        // Never taller than a page: the text shrinks as a whole, so that a
                        // symbol stays one whole symbol instead of being cut at the page's end.
                        const double k = room / h;
                        item.fontSize *= k;
                        item.lineHeightMm *= k;
                        item.ascentMm *= k;
                        h = room;
                    }
                    if (h > item.rect.height()) item.rect.setHeight(h);
                    inst.height = std::max(inst.height, item.rect.bottom());
                }
                break;
            }
            }
            inst.items.push_back(std::move(item));
        }
        return inst;
    }

    // The texts of a band's objects, parsed when the band is first placed (by object index).
    std::vector<Text>& TextsOf(const Band& band)
    {
        auto it = texts_.find(&band);
        if (it != texts_.end()) return it->second;
        std::vector<Text> texts(band.objects.size());
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const ReportObject& obj = band.objects[i];
            if (obj.kind != ObjectKind::Text) continue;
            texts[i].parts = ParseTextParts(obj.text);
            texts[i].constant = std::all_of(texts[i].parts.begin(), texts[i].parts.end(),
                                            [](const TextPart& p) { return p.kind == TextPart::Kind::Literal; });
            texts[i].font = &fonts_.Get(obj.fontName, obj.bold);
        }
        return texts_.emplace(&band, std::move(texts)).first->second;
    }

    QString Expand(Text& t, DataSource* source)
    {
        if (t.parts.size() == 1 && t.parts.front().kind == TextPart::Kind::Literal) return t.parts.front().text;
        QString out;
        for (TextPart& part : t.parts) {
            switch (part.kind) {
            case TextPart::Kind::Literal: out += part.text; break;
            case TextPart::Kind::Page: out += QString::number(pageNumber_); break;
            case TextPart::Kind::Pages: out += PreparedReport::PageCountMark(); break;
            case TextPart::Kind::Date: out += FormatValue(QDate::currentDate()); break;
            case TextPart::Kind::Time: out += FormatValue(QTime::currentTime()); break;
            case TextPart::Kind::Line: out += QString::number(line_); break;
            case TextPart::Kind::Name:
                out += FormatValue(resolve_(part.text, source, IsField(part.text, source)));
                break;
            }
        }
        return out;
    }

    // The fields of the source stay the same through a preparation.
    bool IsField(const QString& name, DataSource* source)
    {
        auto known = isField_.find(name);
        if (known == isField_.end()) known = isField_.insert(name, source != nullptr && source->HasField(name));
        return *known;
    }

    // The picture as tall as it is at its object's width, but never taller than a page: like a
    // stretching text, a chart is printed smaller but whole.
    void StretchPicture(PreparedItem& item) const
    {
        QBuffer bytes(&item.picture);
        const QSize size = QImageReader(&bytes).size();
        if (size.isEmpty()) return;
        double h = item.rect.width() * size.height() / size.width();
        const double room = room_ - item.rect.top();
        if (h > room && room > 0) h = room;
        item.rect.setHeight(h);
    }

    void Place(const Band& band, DataSource* source)
    {
        Instance inst = Evaluate(band, source);
        if (y_ + inst.height > bottom_ + 1e-9 && y_ > pageTop_ + 1e-9) {
            FinishPage();
            NewPage();
        }
        Put(inst, y_);
        y_ += inst.height;
    }

    void Put(Instance& inst, double top)
    {
        for (auto& item : inst.items) item.rect.translate(body_.left(), top);
        for (const auto& [index, dotsPerMm] : inst.onGrid) {
            QRectF& r = inst.items[index].rect;
            r.moveTopLeft(QPointF(std::round(r.left() * dotsPerMm.x()) / dotsPerMm.x(),
                                  std::round(r.top() * dotsPerMm.y()) / dotsPerMm.y()));
        }
        auto& items = page_.items;
        // A page holds about as many items as the page before it.
        if (items.empty()) items.reserve(std::max(itemsPerPage_, inst.items.size()));
        for (auto& item : inst.items) items.push_back(std::move(item));
    }

    // The report title opens the first page, above that page's header.
    void NewPage(const Band* title = nullptr)
    {
        page_ = PreparedPage();
        page_.sizeMm = QSizeF(tpl_.page.PageWidthMm(), tpl_.page.PageHeightMm());
        ++pageNumber_;
        y_ = body_.top();
        if (title) {
            Instance inst = Evaluate(*title, source_);
            Put(inst, y_);
            y_ += inst.height;
        }
        if (const Band* header = tpl_.FindBand(BandKind::PageHeader)) {
            Instance inst = Evaluate(*header, source_);
            Put(inst, y_);
            y_ += inst.height;
        }
        pageTop_ = y_;
    }

    void FinishPage()
    {
        if (const Band* footer = tpl_.FindBand(BandKind::PageFooter)) {
            Instance inst = Evaluate(*footer, source_);
            Put(inst, body_.bottom() - footer->heightMm);
        }
        itemsPerPage_ = page_.items.size();
        out_.AppendPage(std::move(page_));
    }

    Report& report_;
    const ReportTemplate& tpl_;
    Resolver resolve_;
    FontCache fonts_;
    std::unordered_map<const Band*, std::vector<Text>> texts_;
    QHash<QString, bool> isField_;
    PreparedReport out_;
    PreparedPage page_;  // the page being filled; finished pages go to out_
    size_t itemsPerPage_ = 0;
    int pageNumber_ = 0;
    DataSource* source_ = nullptr;
    QRectF body_;
    double bottom_ = 0;
    double y_ = 0;
    double pageTop_ = 0;
    double room_ = 1e9;  // height a band has on a page of its own
    int line_ = 0;
};

void EnsureProgramFonts()
{
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    RegisterProgramFonts();
}

}  // namespace

namespace {

void PutDigits(char16_t* out, int n, int width)
{
    for (int i = width - 1; i >= 0; --i, n /= 10) out[i] = char16_t(u'0' + n % 10);
}

// "dd.MM.yyyy" and "hh:mm:ss" written digit by digit: a report prints one for every record, and
// Qt parses a format string anew for each.
QString DateText(QDate date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (!date.isValid() || y < 1 || y > 9999) return date.toString(u"dd.MM.yyyy");
    char16_t text[10];
    PutDigits(text, d, 2);
    text[2] = u'.';
    PutDigits(text + 3, m, 2);
    text[5] = u'.';
    PutDigits(text + 6, y, 4);
    return QString::fromUtf16(text, 10);
}

QString TimeText(QTime time)
{
    if (!time.isValid()) return time.toString(u"hh:mm:ss");
    char16_t text[8];
    PutDigits(text, time.hour(), 2);
    text[2] = u':';
    PutDigits(text + 3, time.minute(), 2);
    text[5] = u':';
    PutDigits(text + 6, time.second(), 2);
    return QString::fromUtf16(text, 8);
}

}  // namespace

QString FormatValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return DateText(value.toDate());
    case QMetaType::QTime: return TimeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        if (!at.isValid()) return at.toString(u"dd.MM.yyyy hh:mm:ss");
        return DateText(at.date()) + u' ' + TimeText(at.time());
    }
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return {};
    case QMetaType::QString: {
        // CHAR columns come back blank-padded to their full width.
        QString s = value.toString();
        qsizetype end = s.size();
        while (end > 0 && s[end - 1].isSpace()) --end;
        s.truncate(end);
        return s;
    }
    default: return value.toString();
    }
}

void Report::AddKnownDataLink(DataLink* link)
{
    if (link && std::find(knownLinks_.begin(), knownLinks_.end(), link) == knownLinks_.end())
        knownLinks_.push_back(link);
}

DataLink* Report::FindDataLink(const QString& name) const
{
    if (name.isEmpty()) return dataLink_;
    if (dataLink_ && dataLink_->Name().compare(name, Qt::CaseInsensitive) == 0) return dataLink_;
    for (DataLink* link : knownLinks_)
        if (link->Name().compare(name, Qt::CaseInsensitive) == 0) return link;
    return nullptr;
}

void Report::LoadFromFile(const QString& path)
{
    ReportTemplate tpl = LoadTemplate(path);  // throws before anything changes
    template_ = std::move(tpl);
    fileName_ = path;
}

void Report::SaveToFile(const QString& path) const { SaveTemplate(template_, path); }

QVariant Report::Resolve(const QString& name, DataSource* source, bool isField)
{
    if (source && isField) return source->Value(name);
    QVariant value;
    if (onGetValue_) onGetValue_(name, value);
    return value;
}

PreparedReport Report::Prepare(const ProgressHandler& progress)
{
    EnsureProgramFonts();
    DataSource* source = nullptr;
    if (const Band* master = template_.FindBand(BandKind::MasterData)) {
        DataLink* link = FindDataLink(master->dataLink);
        if (!link)
            throw std::runtime_error(
                QStringLiteral("Report data link \"%1\" is not known").arg(master->dataLink).toStdString());
        source = link->DataSet();
        if (!source)
            throw std::runtime_error(
                QStringLiteral("Report data link \"%1\" has no data set").arg(link->Name()).toStdString());
    } else if (dataLink_) {
        source = dataLink_->DataSet();
    }
    if (source && !source->IsOpen() && template_.FindBand(BandKind::MasterData)) source->Open();
    if (template_.IsEmpty()) {
        PreparedReport empty;
        empty.title = title_;
        return empty;
    }
    Builder builder(*this, template_,
                    [this](const QString& name, DataSource* s, bool isField) { return Resolve(name, s, isField); });
    return builder.Run(source && source->IsOpen() ? source : nullptr, progress);
}

void Report::ShowReport(QWidget* parent)
{
    const std::unique_ptr<ReportView> view = MakePreviewView(parent);
    view->BeginPreparing(title_.isEmpty() ? template_.title : title_);
    PreparedReport prepared = Prepare([&](int done, int total) { return view->Progress(done, total); });
    if (view->Cancelled()) return;
    view->Present(std::move(prepared));
}

void Report::DesignReport(QWidget* parent) { RunDesigner(*this, parent); }

}  // namespace report
