#include "pagespool.h"

#include "writeerror.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace report {

namespace {

constexpr size_t kRecentPages = 4;
// Fast compression: a page is mostly code strings and repeated labels, which shrink several times.
constexpr int kCompression = 1;
// A smaller match table than zlib's default: it is cleared for every page, and pages are small.
constexpr int kMemLevel = 6;

// The spool's own encoding of a page, made and read in one pass without a stream: numbers as
// they lie in memory (the file never leaves this process), text of Latin-1 characters (code
// strings, digits, Latin labels) one byte a character, other text in UTF-16.
class PageWriter {
public:
    explicit PageWriter(QByteArray& out) : out_(out) { out_.clear(); }

    template <typename T> void Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void Put(const QString& text)
    {
        const qsizetype n = text.size();
        const bool latin1 = QtPrivate::isLatin1(QStringView(text));
        Put(quint64(n) << 1 | (latin1 ? 1 : 0));
        if (!latin1) {
            out_.append(reinterpret_cast<const char*>(text.constData()), n * qsizetype(sizeof(QChar)));
            return;
        }
        const qsizetype at = out_.size();
        out_.resize(at + n);
        char* dst = out_.data() + at;
        const QChar* src = text.constData();
        for (qsizetype i = 0; i < n; ++i) dst[i] = char(src[i].unicode());
    }

    void Put(const QByteArray& bytes)
    {
        Put(quint64(bytes.size()));
        out_.append(bytes);
    }

    void Put(const QRectF& r)
    {
        Put(r.x());
        Put(r.y());
        Put(r.width());
        Put(r.height());
    }

private:
    QByteArray& out_;
};

class PageReader {
public:
    PageReader(const char* data, qsizetype size) : p_(data), end_(data + size) {}

    bool Ok() const { return ok_; }
    bool AtEnd() const { return p_ == end_; }

    template <typename T> T Get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (!Take(sizeof value)) return value;
        std::memcpy(&value, p_ - sizeof value, sizeof value);
        return value;
    }

    QString GetText()
    {
        const quint64 head = Get<quint64>();
        const quint64 n = head >> 1;
        if (head & 1) {
            if (!Take(n)) return {};
            return QString::fromLatin1(p_ - n, qsizetype(n));
        }
        if (n > quint64(end_ - p_) / sizeof(QChar) || !Take(n * sizeof(QChar))) {
            ok_ = false;
            return {};
        }
        QString text(qsizetype(n), Qt::Uninitialized);
        std::memcpy(text.data(), p_ - n * sizeof(QChar), n * sizeof(QChar));
        return text;
    }

    QByteArray GetBytes()
    {
        const quint64 n = Get<quint64>();
        if (!Take(n)) return {};
        return QByteArray(p_ - n, qsizetype(n));
    }

    QRectF GetRect()
    {
        const double x = Get<double>(), y = Get<double>(), w = Get<double>(), h = Get<double>();
        return {x, y, w, h};
    }

private:
    bool Take(quint64 n)
    {
        if (!ok_ || n > quint64(end_ - p_)) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }

    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// What an item shares with the items of its template object on every page: all but its place
// down the page, its height and its text (or picture). The text it had when the style was first
// seen is kept too: a label prints the same text in every record.
void PutStyle(PageWriter& w, const PreparedItem& it)
{
    w.Put(qint8(it.kind));
    w.Put(it.rect.x());
    w.Put(it.rect.width());
    switch (it.kind) {
    case PreparedItem::Kind::Text:
        w.Put(it.fontName);
        w.Put(it.fontSize);
        w.Put(it.bold);
        w.Put(qint32(it.alignment));
        w.Put(it.frame);
        w.Put(it.lineHeightMm);
        w.Put(it.ascentMm);
        w.Put(it.lineWidthMm);
        break;
    case PreparedItem::Kind::Picture: break;
    case PreparedItem::Kind::Line: w.Put(it.lineWidthMm); break;
    }
}

bool GetStyle(PageReader& r, PreparedItem& it)
{
    const qint8 kind = r.Get<qint8>();
    if (kind < 0 || kind > 2) return false;
    it.kind = PreparedItem::Kind(kind);
    const double x = r.Get<double>();
    it.rect = QRectF(x, 0, r.Get<double>(), 0);
    switch (it.kind) {
    case PreparedItem::Kind::Text:
        it.fontName = r.GetText();
        it.fontSize = r.Get<double>();
        it.bold = r.Get<bool>();
        it.alignment = r.Get<qint32>();
        it.frame = r.Get<bool>();
        it.lineHeightMm = r.Get<double>();
        it.ascentMm = r.Get<double>();
        it.lineWidthMm = r.Get<double>();
        break;
    case PreparedItem::Kind::Picture: break;
    case PreparedItem::Kind::Line: it.lineWidthMm = r.Get<double>(); break;
    }
    return r.Ok();
}

// An item written in full: a style of its own, then what every item has.
constexpr quint16 kOwnStyle = 0xFFFF;
// Styles kept; a report that shrinks many texts to their pages makes a style per text.
constexpr size_t kMaxStyles = 4096;

enum TextFrom : quint8 { kOwnText = 0, kStyleText = 1 };

}  // namespace

// The styles of a spool's items, each written once (into memory): a page then holds, per item,
// the style's number, its place and its own text.
class PageSpool::Styles {
public:
    // The style's number for the item, kOwnStyle when the table is full.
    quint16 Find(const PreparedItem& item)
    {
        PageWriter w(key_);
        PutStyle(w, item);
        auto it = numbers_.constFind(key_);
        if (it != numbers_.cend()) return *it;
        if (styles_.size() >= kMaxStyles) return kOwnStyle;
        PreparedItem style;
        PageReader r(key_.constData(), key_.size());
        GetStyle(r, style);
        style.text = item.text;
        styles_.push_back(std::move(style));
        numbers_.insert(key_, quint16(styles_.size() - 1));
        return quint16(styles_.size() - 1);
    }
    const PreparedItem* At(quint16 number) const { return number < styles_.size() ? &styles_[number] : nullptr; }

private:
    QByteArray key_;
    QHash<QByteArray, quint16> numbers_;
    std::vector<PreparedItem> styles_;
};

namespace {

void Encode(const PreparedPage& page, QByteArray& out, PageSpool::Styles& styles)
{
    PageWriter w(out);
    w.Put(page.sizeMm.width());
    w.Put(page.sizeMm.height());
    w.Put(quint64(page.items.size()));
    for (const PreparedItem& it : page.items) {
        const quint16 number = styles.Find(it);
        w.Put(number);
        if (number == kOwnStyle) PutStyle(w, it);
        w.Put(it.rect.y());
        w.Put(it.rect.height());
        switch (it.kind) {
        case PreparedItem::Kind::Text: {
            const PreparedItem* style = number == kOwnStyle ? nullptr : styles.At(number);
            // Compared only when the lengths agree: most texts differ from their style's.
            const bool same = style && style->text.size() == it.text.size() && style->text == it.text;
            w.Put(quint8(same ? kStyleText : kOwnText));
            if (!same) w.Put(it.text);
            break;
        }
        case PreparedItem::Kind::Picture: w.Put(it.picture); break;
        case PreparedItem::Kind::Line: break;
        }
    }
}

bool Decode(const QByteArray& bytes, PreparedPage& page, const PageSpool::Styles& styles)
{
    PageReader r(bytes.constData(), bytes.size());
    const double width = r.Get<double>();
    page.sizeMm = QSizeF(width, r.Get<double>());
    const quint64 count = r.Get<quint64>();
    for (quint64 i = 0; i < count && r.Ok(); ++i) {
        PreparedItem it;
        const quint16 number = r.Get<quint16>();
        const PreparedItem* style = nullptr;
        if (number == kOwnStyle) {
            if (!GetStyle(r, it)) return false;
        } else {
            style = styles.At(number);
            if (style == nullptr) return false;
            it = *style;
            it.text.clear();
        }
        const double y = r.Get<double>();
        const double height = r.Get<double>();
        it.rect = QRectF(it.rect.x(), y, it.rect.width(), height);
        switch (it.kind) {
        case PreparedItem::Kind::Text:
            if (r.Get<quint8>() == kStyleText) {
                if (style == nullptr) return false;
                it.text = style->text;
            } else {
                it.text = r.GetText();
            }
            break;
        case PreparedItem::Kind::Picture: it.picture = r.GetBytes(); break;
        case PreparedItem::Kind::Line: break;
        }
        if (r.Ok()) page.items.push_back(std::move(it));
    }
    return r.Ok() && r.AtEnd();
}

}  // namespace

struct PageSpool::Zlib {
    z_stream deflater{};
    z_stream inflater{};
    bool deflaterReady = false;
    bool inflaterReady = false;

    ~Zlib()
    {
        if (deflaterReady) deflateEnd(&deflater);
        if (inflaterReady) inflateEnd(&inflater);
    }
};

PageSpool::PageSpool()
    : folder_(QDir::toNativeSeparators(QDir::tempPath())), zlib_(std::make_unique<Zlib>()),
      styles_(std::make_unique<Styles>())
{
    QByteArray name = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("barlog-pages-XXXXXX")));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw files::WriteError(QStringLiteral("не удалось создать файл для страниц отчёта"), errno, folder_);
    ::unlink(name.constData());
}

PageSpool::~PageSpool() { ::close(fd_); }

void PageSpool::Append(const PreparedPage& page)
{
    const std::lock_guard lock(mutex_);
    Encode(page, raw_, *styles_);
    z_stream& z = zlib_->deflater;
    if (!zlib_->deflaterReady) {
        if (deflateInit2(&z, kCompression, Z_DEFLATED, MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot compress the report's pages");
        zlib_->deflaterReady = true;
    } else {
        deflateReset(&z);
    }
    packed_.resize(qsizetype(deflateBound(&z, uLong(raw_.size()))));
    z.next_in = reinterpret_cast<Bytef*>(raw_.data());
    z.avail_in = uInt(raw_.size());
    z.next_out = reinterpret_cast<Bytef*>(packed_.data());
    z.avail_out = uInt(packed_.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("cannot compress the report's pages");
    const qsizetype length = packed_.size() - qsizetype(z.avail_out);
    for (qsizetype done = 0; done < length;) {
        const ssize_t n = ::pwrite(fd_, packed_.constData() + done, size_t(length - done), off_t(end_ + done));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk by another name.
        if (n <= 0)
            throw files::WriteError(QStringLiteral("не удалось записать страницы отчёта"), n < 0 ? errno : ENOSPC,
                                    folder_);
        done += n;
    }
    entries_.push_back({end_, std::int32_t(length), std::int32_t(raw_.size()), page.sizeMm});
    end_ += length;
}

PreparedPage PageSpool::Read(int index) const
{
    const std::lock_guard lock(mutex_);
    for (const auto& [i, page] : recent_)
        if (i == index) return page;
    const Entry& e = entries_.at(size_t(index));
    QByteArray packed(e.length, Qt::Uninitialized);
    for (qsizetype done = 0; done < packed.size();) {
        const ssize_t n = ::pread(fd_, packed.data() + done, size_t(packed.size() - done), off_t(e.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error(
                QStringLiteral("не удалось прочитать страницы отчёта: %1: %2")
                    .arg(n < 0 ? files::CauseText(errno) : QStringLiteral("файл короче, чем записан"), folder_)
                    .toStdString());
        done += n;
    }
    QByteArray raw(e.rawLength, Qt::Uninitialized);
    z_stream& z = zlib_->inflater;
    if (!zlib_->inflaterReady) {
        if (inflateInit(&z) != Z_OK) throw std::runtime_error("cannot read the report's pages");
        zlib_->inflaterReady = true;
    } else {
        inflateReset(&z);
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = uInt(raw.size());
    PreparedPage page;
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_out != 0 || !Decode(raw, page, *styles_))
        throw std::runtime_error("the report's pages are damaged");
    if (recent_.size() == kRecentPages) recent_.erase(recent_.begin());
    recent_.emplace_back(index, page);
    return page;
}

}  // namespace report
