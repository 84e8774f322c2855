#include "report.h"

#include "designer/designer.h"
#include "pagerender.h"
#include "reportview.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTime>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace report {

namespace {

// Text is measured at this pixel size and scaled: the layout then does not depend on any device's
// resolution or hinting.
constexpr double kMeasurePx = 1000.0;
constexpr double kMmPerPoint = 25.4 / 72.0;

struct FontMetrics {
    QFont font;  // at the measuring size
    std::unique_ptr<QFontMetricsF> fm;
    double heightPerMm = 0;  // line height in mm per mm of font size
    double ascentPerMm = 0;
};

class FontCache {
public:
    const FontMetrics& Get(const QString& family, bool bold)
    {
        auto key = std::make_pair(family, bold);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        QFont font(family);
        font.setBold(bold);
        font.setPixelSize(int(kMeasurePx));
        FontMetrics m;
        m.font = font;
        m.fm = std::make_unique<QFontMetricsF>(font);
        // ascent + descent and no leading: lines of a barcode font touch, as its rows must.
        m.heightPerMm = (m.fm->ascent() + m.fm->descent()) / kMeasurePx;
        m.ascentPerMm = m.fm->ascent() / kMeasurePx;
        return cache_.emplace(key, std::move(m)).first->second;
    }

private:
    std::map<std::pair<QString, bool>, FontMetrics> cache_;
};

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// Breaks a line at widthPx (measure units): at word boundaries where it can, anywhere inside a word
// longer than the width. One layout pass per line.
QStringList WrapLine(const QString& line, const QFont& font, double widthPx)
{
    if (line.isEmpty())
        return {line};
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    QStringList out;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(widthPx);
        QString part = line.mid(l.textStart(), l.textLength());
        // The blank a line was broken at stays with it; printed, it only takes room.
        while (part.size() > 1 && part.endsWith(u' '))
            part.chop(1);
        out.append(part);
    }
    layout.endLayout();
    return out;
}

class Builder {
public:
    Builder(Report& report, const ReportTemplate& tpl, std::function<QVariant(const QString&, DataSource*, int)> resolve)
        : report_(report), tpl_(tpl), resolve_(std::move(resolve))
    {
    }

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
        FinishPage();
        out_.FinishPages();
        return std::move(out_);
    }

private:
    struct Instance {
        double height = 0;
        std::vector<PreparedItem> items;  // relative to the band's top
    };

    Instance Evaluate(const Band& band, DataSource* source)
    {
        Instance inst;
        inst.height = band.heightMm;
        for (const ReportObject& obj : band.objects) {
            PreparedItem item;
            item.rect = obj.rect;
            switch (obj.kind) {
            case ObjectKind::Line:
                item.kind = PreparedItem::Kind::Line;
                item.lineWidthMm = obj.lineWidthMm;
                break;
            case ObjectKind::Picture: {
                item.kind = PreparedItem::Kind::Picture;
                const QVariant v = source ? source->Value(obj.field) : QVariant();
                item.picture = v.toByteArray();
                if (item.picture.isEmpty()) continue;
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
                const QString text = Expand(obj.text, source);
                const FontMetrics& m = fonts_.Get(obj.fontName, obj.bold);
                const double sizeMm = obj.fontSize * kMmPerPoint;
                item.lineHeightMm = m.heightPerMm * sizeMm;
                item.ascentMm = m.ascentPerMm * sizeMm;
                QStringList lines = SplitLines(text);
                if (obj.wordWrap && obj.rect.width() > 0) {
                    QStringList wrapped;
                    const double widthPx = obj.rect.width() / sizeMm * kMeasurePx;
                    for (const QString& l : lines) wrapped += WrapLine(l, m.font, widthPx);
                    lines = std::move(wrapped);
                }
                item.text = lines.join(u'\n');
                if (obj.stretch) {
                    double h = lines.size() * item.lineHeightMm;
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

    QString Expand(const QString& text, DataSource* source)
    {
        QString out;
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype open = text.indexOf(u'[', pos);
            if (open < 0) break;
            const qsizetype close = text.indexOf(u']', open + 1);
            if (close < 0) break;
            out += QStringView(text).mid(pos, open - pos);
            const QString name = text.mid(open + 1, close - open - 1).trimmed();
            out += Lookup(name, source);
            pos = close + 1;
        }
        out += QStringView(text).mid(pos);
        return out;
    }

    QString Lookup(const QString& name, DataSource* source)
    {
        if (name.compare(u"PAGE", Qt::CaseInsensitive) == 0) return QString::number(pageNumber_);
        if (name.compare(u"PAGES", Qt::CaseInsensitive) == 0) return PreparedReport::PageCountMark();
        if (name.compare(u"DATE", Qt::CaseInsensitive) == 0) return QDate::currentDate().toString(u"dd.MM.yyyy");
        if (name.compare(u"TIME", Qt::CaseInsensitive) == 0) return QTime::currentTime().toString(u"hh:mm:ss");
        if (name.compare(u"LINE", Qt::CaseInsensitive) == 0) return QString::number(line_);
        return FormatValue(resolve_(name, source, pageNumber_));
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
        auto& items = page_.items;
        for (auto& item : inst.items) {
            item.rect.translate(body_.left(), top);
            items.push_back(std::move(item));
        }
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
        out_.AppendPage(std::move(page_));
    }

    Report& report_;
    const ReportTemplate& tpl_;
    std::function<QVariant(const QString&, DataSource*, int)> resolve_;
    FontCache fonts_;
    PreparedReport out_;
    PreparedPage page_;  // the page being filled; finished pages go to out_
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

QString FormatValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(u"dd.MM.yyyy");
    case QMetaType::QTime: return value.toTime().toString(u"hh:mm:ss");
    case QMetaType::QDateTime: return value.toDateTime().toString(u"dd.MM.yyyy hh:mm:ss");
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

void Report::SaveToFile(const QString& path) const
{
    SaveTemplate(template_, path);
}

QVariant Report::Resolve(const QString& name, DataSource* source, int /*page*/)
{
    if (source && source->HasField(name)) return source->Value(name);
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
    Builder builder(*this, template_, [this](const QString& name, DataSource* s, int page) {
        return Resolve(name, s, page);
    });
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

void Report::DesignReport(QWidget* parent)
{
    RunDesigner(*this, parent);
}

}  // namespace report
