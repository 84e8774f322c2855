/*
 * Collects the pages of a report, moves them to a spool when they outgrow memory, and converts
 * them to and from a versioned binary stream. A report is in one of two states, with its pages in
 * the vector or all of them in the spool, and the accessors hide which. Pages are appended first
 * and finished once their number is known, which settles the page count mark. File and byte array
 * forms share one writer and one reader, so both have the same layout.
 */
#include "prepared.h"

#include "atomicfile.h"

#include "pagespool.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace report {

namespace {

// Read checks both values before anything else: the first tells foreign data apart, the second an
// unknown layout.
constexpr quint32 kMagic = 0x4C525031;  // "LRP1"
constexpr quint16 kFormat = 1;
// A prepared report file larger than this is refused rather than read.
constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024 * 1024;

// What a page costs in memory, roughly: enough to decide when to spool.
qint64 MemoryOf(const PreparedPage& page)
{
    // Text counts two bytes per UTF-16 unit, so 100 characters add 200 bytes. Font names are left
    // out of the estimate.
    qint64 bytes = qint64(sizeof(PreparedPage));
    for (const PreparedItem& item : page.items)
        bytes += qint64(sizeof(PreparedItem)) + item.text.size() * 2 + item.picture.size();
    return bytes;
}

// Touches text items alone. The item's rectangle keeps its size, whatever the number of digits in
// the count.
void ReplaceMark(PreparedPage& page, const QString& mark, const QString& count)
{
    for (PreparedItem& item : page.items)
        if (item.kind == PreparedItem::Kind::Text && item.text.contains(mark)) item.text.replace(mark, count);
}

QDataStream& operator<<(QDataStream& s, const PreparedItem& it)
{
    // The kind is stored as its position in the enum (0 Text, 1 Picture, 2 Line) and decides which
    // fields follow. Reordering the enum or the fields would make existing files unreadable, and
    // operator>> must mirror any change.
    s << qint8(it.kind) << it.rect;
    switch (it.kind) {
    case PreparedItem::Kind::Text:
        s << it.text << it.fontName << it.fontSize << it.bold << qint8(it.alignment) << it.frame << it.lineHeightMm
          << it.ascentMm << it.lineWidthMm;
        break;
    case PreparedItem::Kind::Picture: s << it.picture; break;
    case PreparedItem::Kind::Line: s << it.lineWidthMm; break;
    }
    return s;
}

QDataStream& operator>>(QDataStream& s, PreparedItem& it)
{
    qint8 kind = 0;
    s >> kind >> it.rect;
    // Checked before the cast, so the switch sees known kinds only. A kind byte of 3 marks the
    // stream as corrupt, which ends the loops in ReadPage and Read.
    if (kind < 0 || kind > 2) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    it.kind = PreparedItem::Kind(kind);
    switch (it.kind) {
    case PreparedItem::Kind::Text: {
        qint8 align = 0;
        s >> it.text >> it.fontName >> it.fontSize >> it.bold >> align >> it.frame >> it.lineHeightMm >> it.ascentMm >>
            it.lineWidthMm;
        it.alignment = align;
        break;
    }
    case PreparedItem::Kind::Picture: s >> it.picture; break;
    case PreparedItem::Kind::Line: s >> it.lineWidthMm; break;
    }
    return s;
}

}  // namespace

void WritePage(QDataStream& s, const PreparedPage& page)
{
    s << page.sizeMm << quint32(page.items.size());
    for (const auto& item : page.items) s << item;
}

// Items are added to whatever page already holds, so pass an empty one. On false the page may
// contain a partly read item and should be dropped, as Read does.
bool ReadPage(QDataStream& s, PreparedPage& page)
{
    quint32 itemCount = 0;
    s >> page.sizeMm >> itemCount;
    // Counts come from the file; grow as items actually arrive instead of trusting them.
    for (quint32 i = 0; i < itemCount && s.status() == QDataStream::Ok; ++i) {
        PreparedItem item;
        s >> item;
        page.items.push_back(std::move(item));
    }
    return s.status() == QDataStream::Ok;
}

const QString& PreparedReport::PageCountMark()
{
    // Private-use characters on both sides keep ordinary report text from matching the mark.
    static const QString mark = QStringLiteral("\uE000PAGES\uE000");
    return mark;
}

int PreparedReport::PageCount() const { return spool_ ? spool_->Count() : int(pages.size()); }

// Returns a copy. A spooled page still carries the mark, which is replaced here with the current
// page count; a page in memory comes back as it stands.
PreparedPage PreparedReport::Page(int index) const
{
    if (!spool_) return pages.at(size_t(index));
    PreparedPage page = spool_->Read(index);
    ReplaceMark(page, PageCountMark(), QString::number(PageCount()));
    return page;
}

QSizeF PreparedReport::PageSize(int index) const
{
    return spool_ ? spool_->Size(index) : pages.at(size_t(index)).sizeMm;
}

void PreparedReport::AppendPage(PreparedPage page)
{
    if (spool_) {
        // Checked on each append, since a copy of the report made after spooling shares the same
        // spool.
        if (spool_.use_count() > 1) throw std::logic_error("pages added to a shared prepared report");
        spool_->Append(page);
        return;
    }
    // Measured before the move empties the page.
    bytesInMemory_ += MemoryOf(page);
    pages.push_back(std::move(page));
    if (bytesInMemory_ > memoryLimit_) Spool();
}

void PreparedReport::Spool()
{
    // The spool is filled through a local pointer and adopted at the end, so if an append throws,
    // the report still has its pages in memory.
    auto spool = std::make_shared<PageSpool>();
    for (const PreparedPage& page : pages) spool->Append(page);
    spool_ = std::move(spool);
    pages.clear();
    // clear() alone would keep the vector's capacity, and giving that memory back is the purpose
    // of spooling.
    pages.shrink_to_fit();
    bytesInMemory_ = 0;
}

void PreparedReport::FinishPages()
{
    if (spool_) {
        spool_->Flush();
        return;  // the mark is replaced as pages are read back
    }
    const QString count = QString::number(pages.size());
    for (PreparedPage& page : pages) ReplaceMark(page, PageCountMark(), count);
}

// Compares through Page(), so a spooled report can equal one held in memory. The limit and the
// storage state do not take part.
bool PreparedReport::operator==(const PreparedReport& other) const
{
    if (title != other.title || PageCount() != other.PageCount()) return false;
    for (int i = 0; i < PageCount(); ++i)
        if (!(Page(i) == other.Page(i))) return false;
    return true;
}

// The caller sets the stream version first. Writing stops at the first stream error, which stays
// in the status of s. Pages in memory are written directly, which saves the copy Page() would
// make.
void PreparedReport::Write(QDataStream& s) const
{
    s << kMagic << kFormat << title << quint32(PageCount());
    for (int i = 0; i < PageCount() && s.status() == QDataStream::Ok; ++i) {
        if (spool_)
            WritePage(s, Page(i));
        else
            WritePage(s, pages[size_t(i)]);
    }
}

PreparedReport PreparedReport::Read(QDataStream& s)
{
    // Must match the version the writers set, because the encoding of Qt types depends on it.
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 format = 0;
    s >> magic >> format;
    if (s.status() != QDataStream::Ok || magic != kMagic) throw std::runtime_error("not a prepared report");
    if (format != kFormat) throw std::runtime_error("unsupported prepared report format");
    PreparedReport r;
    quint32 pageCount = 0;
    s >> r.title >> pageCount;
    for (quint32 p = 0; p < pageCount && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        // Appending through AppendPage lets a long file spool while it loads, so its pages are not
        // all held in memory. A page that failed to read is not added, and the status check below
        // rejects the whole report.
        if (ReadPage(s, page)) r.AppendPage(std::move(page));
    }
    if (s.status() != QDataStream::Ok) throw std::runtime_error("prepared report is damaged");
    if (r.spool_) r.spool_->Flush();
    return r;
}

QByteArray PreparedReport::Serialize() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    Write(s);
    return out;
}

PreparedReport PreparedReport::Deserialize(const QByteArray& bytes)
{
    QDataStream s(bytes);
    return Read(s);
}

void PreparedReport::SaveToFile(const QString& path) const
{
    files::AtomicFile file(path, QStringLiteral("не удалось записать отчёт %1").arg(QFileInfo(path).fileName()));
    file.Begin();
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_6_0);
    Write(s);
    file.Commit();
}

PreparedReport PreparedReport::LoadFromFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing path passes this test so that open() can report the system's own reason.
    // Directories and oversized files are refused here, before any reading.
    if (info.exists() && (!info.isFile() || info.size() > kMaxFileBytes))
        throw std::runtime_error(QStringLiteral("%1: not a prepared report file").arg(path).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()).toStdString());
    // Read knows nothing of the path, so its errors are caught and thrown again with the path in
    // front.
    try {
        QDataStream s(&file);
        return Read(s);
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }
}

}  // namespace report
