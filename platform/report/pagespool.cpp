#include "pagespool.h"

#include "writeerror.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>
#include <zlib.h>

namespace report {

namespace {

constexpr size_t kRecentPages = 4;
// The first pages' encodings are the dictionary every later page is compressed against: the pages
// of one report repeat their layout, so a page then shrinks to about what is new on it (a sixth
// of its size instead of less than half). A larger dictionary costs more to load for each page
// and gains little.
constexpr size_t kDictionaryPages = 2;
constexpr size_t kMaxDictionary = 8 * 1024;
// Pages are written to the file in batches of about this many bytes.
constexpr size_t kWriteBatch = 32 * 1024;

// Of a compressed page, stored after it: LZ4 has no check of its own, and a changed byte of a text
// or a number would decode to another page of the same length.
quint32 Checksum(const char* bytes, size_t n) { return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes), n)); }

// Bytes that keep their memory from page to page.
class Buffer {
public:
    const char* Data() const { return data_.get(); }
    char* Data() { return data_.get(); }
    size_t Size() const { return size_; }
    void Clear() { size_ = 0; }
    void Truncate(size_t n) { size_ = std::min(size_, n); }
    // Room for n more bytes at the end, left as they are.
    char* Extend(size_t n)
    {
        Reserve(n);
        char* at = data_.get() + size_;
        size_ += n;
        return at;
    }
    void Reserve(size_t n)
    {
        if (capacity_ - size_ < n) Grow(n);
    }
    void Resize(size_t n)
    {
        Clear();
        Extend(n);
    }
    void Append(const char* bytes, size_t n)
    {
        if (n != 0) std::memcpy(Extend(n), bytes, n);
    }

private:
    void Grow(size_t n)
    {
        const size_t capacity = std::max({capacity_ * 2, size_ + n, size_t(4096)});
        std::unique_ptr<char[]> data(new char[capacity]);
        if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The spool's own encoding of a page, made and read in one pass without a stream: numbers as
// they lie in memory (the file never leaves this process), text of Latin-1 characters (code
// strings, digits, Latin labels) one byte a character, other text in UTF-16.
class PageWriter {
public:
    explicit PageWriter(Buffer& out) : out_(out) { out_.Clear(); }

    template <typename T> void Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(out_.Extend(sizeof value), &value, sizeof value);
    }

    void Put(const QString& text)
    {
        const auto n = size_t(text.size());
        const size_t head = out_.Size();
        out_.Extend(sizeof(quint64) + n);
        if (Narrow(out_.Data() + head + sizeof(quint64), reinterpret_cast<const char16_t*>(text.constData()), n)) {
            const quint64 latin1 = quint64(n) << 1 | 1;
            std::memcpy(out_.Data() + head, &latin1, sizeof latin1);
            return;
        }
        out_.Truncate(head);
        Put(quint64(n) << 1);
        out_.Append(reinterpret_cast<const char*>(text.constData()), n * sizeof(QChar));
    }

    void Put(const QByteArray& bytes)
    {
        Put(quint64(bytes.size()));
        out_.Append(bytes.constData(), size_t(bytes.size()));
    }

    void Put(const QRectF& r)
    {
        Put(r.x());
        Put(r.y());
        Put(r.width());
        Put(r.height());
    }

private:
    // The characters one byte each, and whether they all fit in one (are Latin-1). Written so that
    // the compiler makes it one vectorised pass.
    static bool Narrow(char* __restrict dst, const char16_t* __restrict src, size_t n)
    {
        const size_t whole = n & ~size_t(15);
        char16_t all = 0;
        for (size_t i = 0; i < whole; ++i) {
            all |= src[i];
            dst[i] = char(src[i]);
        }
        for (size_t i = whole; i < n; ++i) {
            all |= src[i];
            dst[i] = char(src[i]);
        }
        return all < 0x100;
    }

    Buffer& out_;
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

// The styles of a spool's items, each kept once (in memory): a page then holds, per item, the
// style's number, its place and its own text.
class PageSpool::Styles {
public:
    void StartPage() { previous_ = kPageStart; }

    // The style's number for the item, kOwnStyle when the table is full. Items come in the order of
    // their template's objects, page after page: one of the two styles that last followed the
    // previous item's style is nearly always the one asked for (the last record's objects are
    // followed by the next record's or by the page footer's), and they are tried first.
    quint16 Find(const PreparedItem& item)
    {
        std::array<quint16, 2>& next = next_[previous_];
        quint16 number = next[0];
        if (!Has(number, item)) {
            number = next[1];
            if (!Has(number, item)) number = Lookup(item);
            next = {number, next[0]};
        }
        previous_ = number == kOwnStyle ? kAfterOwn : number;
        return number;
    }

    const PreparedItem* At(quint16 number) const { return number < styles_.size() ? &styles_[number] : nullptr; }

    // Whether the text is the one the style was first seen with. A style whose text differed once
    // holds a field's values, which are not compared again: a code string shares most of its
    // characters with the one before.
    bool SameText(quint16 number, const QString& text)
    {
        if (number >= styles_.size() || varies_[number]) return false;
        const QString& first = styles_[number].text;
        if (first.size() == text.size() && first == text) return true;
        varies_[number] = true;
        return false;
    }

private:
    static constexpr size_t kPageStart = kMaxStyles;
    static constexpr size_t kAfterOwn = kMaxStyles + 1;

    bool Has(quint16 number, const PreparedItem& item) const
    {
        return number < styles_.size() && SameStyle(styles_[number], item);
    }

    static bool Same(double a, double b) { return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b); }

    // Whether the item has the style: what PutStyle writes, compared as written.
    static bool SameStyle(const PreparedItem& style, const PreparedItem& it)
    {
        if (style.kind != it.kind || !Same(style.rect.x(), it.rect.x()) || !Same(style.rect.width(), it.rect.width()))
            return false;
        switch (it.kind) {
        case PreparedItem::Kind::Text:
            return style.fontName == it.fontName && Same(style.fontSize, it.fontSize) && style.bold == it.bold &&
                   style.alignment == it.alignment && style.frame == it.frame &&
                   Same(style.lineHeightMm, it.lineHeightMm) && Same(style.ascentMm, it.ascentMm) &&
                   Same(style.lineWidthMm, it.lineWidthMm);
        case PreparedItem::Kind::Picture: return true;
        case PreparedItem::Kind::Line: return Same(style.lineWidthMm, it.lineWidthMm);
        }
        return false;
    }

    static size_t Hash(const PreparedItem& it)
    {
        size_t hash =
            qHashMulti(0, int(it.kind), std::bit_cast<quint64>(it.rect.x()), std::bit_cast<quint64>(it.rect.width()));
        if (it.kind == PreparedItem::Kind::Text)
            hash = qHashMulti(hash, it.fontName, std::bit_cast<quint64>(it.fontSize));
        return hash;
    }

    quint16 Lookup(const PreparedItem& item)
    {
        const size_t hash = Hash(item);
        for (auto [at, end] = numbers_.equal_range(hash); at != end; ++at)
            if (SameStyle(styles_[at->second], item)) return at->second;
        if (styles_.size() >= kMaxStyles) return kOwnStyle;
        PreparedItem style;
        style.kind = item.kind;
        style.rect = QRectF(item.rect.x(), 0, item.rect.width(), 0);
        switch (item.kind) {
        case PreparedItem::Kind::Text:
            style.fontName = item.fontName;
            style.fontSize = item.fontSize;
            style.bold = item.bold;
            style.alignment = item.alignment;
            style.frame = item.frame;
            style.lineHeightMm = item.lineHeightMm;
            style.ascentMm = item.ascentMm;
            style.lineWidthMm = item.lineWidthMm;
            style.text = item.text;
            break;
        case PreparedItem::Kind::Picture: break;
        case PreparedItem::Kind::Line: style.lineWidthMm = item.lineWidthMm; break;
        }
        styles_.push_back(std::move(style));
        varies_.push_back(false);
        const auto number = quint16(styles_.size() - 1);
        numbers_.emplace(hash, number);
        return number;
    }

    std::vector<PreparedItem> styles_;
    std::vector<bool> varies_;                          // by number
    std::unordered_multimap<size_t, quint16> numbers_;  // by Hash
    // The style that followed each style (and the start of a page, and an item of its own style)
    // the last time.
    std::vector<std::array<quint16, 2>> next_ =
        std::vector<std::array<quint16, 2>>(kMaxStyles + 2, {kOwnStyle, kOwnStyle});
    size_t previous_ = kPageStart;
};

namespace {

void Encode(const PreparedPage& page, Buffer& out, PageSpool::Styles& styles)
{
    PageWriter w(out);
    styles.StartPage();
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
            const bool same = styles.SameText(number, it.text);
            w.Put(quint8(same ? kStyleText : kOwnText));
            if (!same) w.Put(it.text);
            break;
        }
        case PreparedItem::Kind::Picture: w.Put(it.picture); break;
        case PreparedItem::Kind::Line: break;
        }
    }
}

bool Decode(const Buffer& bytes, PreparedPage& page, const PageSpool::Styles& styles)
{
    PageReader r(bytes.Data(), qsizetype(bytes.Size()));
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

struct PageSpool::Coder {
    // The compressor with the dictionary loaded, and the copy of it that compresses a page:
    // copying the loaded state costs less than loading the dictionary again for every page.
    LZ4_stream_t* loaded = LZ4_createStream();
    LZ4_stream_t* working = LZ4_createStream();
    int loadedLength = -1;
    Buffer dictionary;
    // The dictionary's length each of the first pages was compressed with (it was still growing).
    std::vector<int> firstDictionaries;
    Buffer raw;     // a page's encoding
    Buffer packed;  // a page read back
    // Compressed pages not yet written: one write for many pages.
    Buffer pending;

    Coder() { dictionary.Reserve(kMaxDictionary); }
    ~Coder()
    {
        LZ4_freeStream(loaded);
        LZ4_freeStream(working);
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    int DictionaryOf(size_t index) const
    {
        return index < firstDictionaries.size() ? firstDictionaries[index] : int(dictionary.Size());
    }

    // The compressor for a page with the first `length` bytes of the dictionary before it.
    LZ4_stream_t* StreamWith(int length)
    {
        if (length != loadedLength) {
            LZ4_loadDict(loaded, dictionary.Data(), length);
            loadedLength = length;
        }
        std::memcpy(working, loaded, sizeof(LZ4_stream_t));
        return working;
    }
};

PageSpool::PageSpool()
    : folder_(QDir::toNativeSeparators(QDir::tempPath())), coder_(std::make_unique<Coder>()),
      styles_(std::make_unique<Styles>())
{
    if (coder_->loaded == nullptr || coder_->working == nullptr) throw std::bad_alloc();
    QByteArray name = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("barlog-pages-XXXXXX")));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw files::WriteError(QStringLiteral("не удалось создать файл для страниц отчёта"), errno, folder_);
    ::unlink(name.constData());
}

PageSpool::~PageSpool() { ::close(fd_); }

void PageSpool::Append(const PreparedPage& page)
{
    const std::lock_guard lock(mutex_);
    Coder& c = *coder_;
    Encode(page, c.raw, *styles_);
    if (c.raw.Size() > size_t(LZ4_MAX_INPUT_SIZE)) throw std::runtime_error("a report's page is too large to keep");
    const int rawLength = int(c.raw.Size());
    const size_t index = entries_.size();
    const int dictionary = c.DictionaryOf(index);
    // Compressed straight after the pages not yet written, with its checksum after it.
    const size_t at = c.pending.Size();
    const int bound = LZ4_compressBound(rawLength);
    c.pending.Extend(size_t(bound) + sizeof(quint32));
    char* packed = c.pending.Data() + at;
    const int length = LZ4_compress_fast_continue(c.StreamWith(dictionary), c.raw.Data(), packed, rawLength, bound, 1);
    if (length <= 0) {
        c.pending.Truncate(at);
        throw std::runtime_error("cannot compress the report's pages");
    }
    const quint32 sum = Checksum(packed, size_t(length));
    std::memcpy(packed + length, &sum, sizeof sum);
    const auto stored = std::int32_t(length + int(sizeof sum));
    c.pending.Truncate(at + size_t(stored));
    if (index < kDictionaryPages) {
        c.firstDictionaries.push_back(dictionary);
        c.dictionary.Append(c.raw.Data(), std::min(c.raw.Size(), kMaxDictionary - c.dictionary.Size()));
    }
    entries_.push_back({end_, stored, std::int32_t(rawLength), page.sizeMm});
    end_ += stored;
    // The first page is written at once: a folder without room shows at the start.
    if (c.pending.Size() >= kWriteBatch || index == 0) WritePending();
}

void PageSpool::Flush()
{
    const std::lock_guard lock(mutex_);
    WritePending();
}

void PageSpool::WritePending() const
{
    Buffer& pending = coder_->pending;
    const std::int64_t at = end_ - std::int64_t(pending.Size());
    const size_t size = pending.Size();
    // Written or not, the pages leave the batch: after a failed write the next page is not
    // written in the place of the lost ones, and a read of a lost page finds it damaged.
    const auto clear = qScopeGuard([&] { pending.Clear(); });
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd_, pending.Data() + done, size - done, off_t(at + std::int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk by another name.
        if (n <= 0)
            throw files::WriteError(QStringLiteral("не удалось записать страницы отчёта"), n < 0 ? errno : ENOSPC,
                                    folder_);
        done += size_t(n);
    }
}

PreparedPage PageSpool::Read(int index) const
{
    const std::lock_guard lock(mutex_);
    for (const auto& [i, page] : recent_)
        if (i == index) return page;
    const Entry& e = entries_.at(size_t(index));
    Coder& c = *coder_;
    if (e.offset + e.length > end_ - std::int64_t(c.pending.Size())) WritePending();
    c.packed.Resize(size_t(e.length));
    for (size_t done = 0; done < c.packed.Size();) {
        const ssize_t n = ::pread(fd_, c.packed.Data() + done, c.packed.Size() - done, off_t(e.offset + qint64(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error(
                QStringLiteral("не удалось прочитать страницы отчёта: %1: %2")
                    .arg(n < 0 ? files::CauseText(errno) : QStringLiteral("файл короче, чем записан"), folder_)
                    .toStdString());
        done += size_t(n);
    }
    c.raw.Resize(size_t(e.rawLength));
    PreparedPage page;
    const int length = e.length - int(sizeof(quint32));
    quint32 sum = 0;
    std::memcpy(&sum, c.packed.Data() + length, sizeof sum);
    if (sum != Checksum(c.packed.Data(), size_t(length)) ||
        LZ4_decompress_safe_usingDict(c.packed.Data(), c.raw.Data(), length, e.rawLength, c.dictionary.Data(),
                                      c.DictionaryOf(size_t(index))) != e.rawLength ||
        !Decode(c.raw, page, *styles_))
        throw std::runtime_error("the report's pages are damaged");
    if (recent_.size() == kRecentPages) recent_.erase(recent_.begin());
    recent_.emplace_back(index, page);
    return page;
}

}  // namespace report
