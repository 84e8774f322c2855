#include "pagespool.h"

#include "writeerror.h"

#include <QDir>
#include <QFile>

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

void Encode(const PreparedPage& page, QByteArray& out)
{
    PageWriter w(out);
    w.Put(page.sizeMm.width());
    w.Put(page.sizeMm.height());
    w.Put(quint64(page.items.size()));
    for (const PreparedItem& it : page.items) {
        w.Put(qint8(it.kind));
        w.Put(it.rect);
        switch (it.kind) {
        case PreparedItem::Kind::Text:
            w.Put(it.text);
            w.Put(it.fontName);
            w.Put(it.fontSize);
            w.Put(it.bold);
            w.Put(qint32(it.alignment));
            w.Put(it.frame);
            w.Put(it.lineHeightMm);
            w.Put(it.ascentMm);
            w.Put(it.lineWidthMm);
            break;
        case PreparedItem::Kind::Picture: w.Put(it.picture); break;
        case PreparedItem::Kind::Line: w.Put(it.lineWidthMm); break;
        }
    }
}

bool Decode(const QByteArray& bytes, PreparedPage& page)
{
    PageReader r(bytes.constData(), bytes.size());
    const double width = r.Get<double>();
    page.sizeMm = QSizeF(width, r.Get<double>());
    const quint64 count = r.Get<quint64>();
    for (quint64 i = 0; i < count && r.Ok(); ++i) {
        PreparedItem it;
        const qint8 kind = r.Get<qint8>();
        if (kind < 0 || kind > 2) return false;
        it.kind = PreparedItem::Kind(kind);
        it.rect = r.GetRect();
        switch (it.kind) {
        case PreparedItem::Kind::Text:
            it.text = r.GetText();
            it.fontName = r.GetText();
            it.fontSize = r.Get<double>();
            it.bold = r.Get<bool>();
            it.alignment = r.Get<qint32>();
            it.frame = r.Get<bool>();
            it.lineHeightMm = r.Get<double>();
            it.ascentMm = r.Get<double>();
            it.lineWidthMm = r.Get<double>();
            break;
        case PreparedItem::Kind::Picture: it.picture = r.GetBytes(); break;
        case PreparedItem::Kind::Line: it.lineWidthMm = r.Get<double>(); break;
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

PageSpool::PageSpool() : folder_(QDir::toNativeSeparators(QDir::tempPath())), zlib_(std::make_unique<Zlib>())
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
    Encode(page, raw_);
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
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_out != 0 || !Decode(raw, page))
        throw std::runtime_error("the report's pages are damaged");
    if (recent_.size() == kRecentPages) recent_.erase(recent_.begin());
    recent_.emplace_back(index, page);
    return page;
}

}  // namespace report
