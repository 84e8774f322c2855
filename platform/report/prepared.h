// A prepared report: pages of positioned primitives, ready to be drawn on any device.
//
// Everything is in millimetres from the page's top-left corner. Text is already broken into
// lines and its line height fixed, so every device draws the same layout.
//
// A short report holds its pages in memory (`pages`). Past a memory limit the pages go to a spool
// file as they are made, so a report of any length takes little memory; read the pages through
// PageCount() and Page(), which serve both.
#pragma once

#include <QByteArray>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <QtGlobal>

#include <memory>
#include <vector>

class QDataStream;

namespace report {

class PageSpool;

struct PreparedItem {
    enum class Kind { Text, Picture, Line };
    Kind kind = Kind::Text;
    QRectF rect;  // mm; a line runs from rect.topLeft() to rect.bottomRight()

    // Text: lines separated by '\n', drawn at rect.top() + i * lineHeightMm.
    QString text;
    QString fontName;
    double fontSize = 10;  // points
    bool bold = false;
    int alignment = 0;  // report::Alignment as int
    bool frame = false;
    double lineHeightMm = 0;
    double ascentMm = 0;

    QByteArray picture;  // Picture: the image file's bytes

    double lineWidthMm = 0.2;  // Line and frame

    bool operator==(const PreparedItem&) const = default;
};

struct PreparedPage {
    QSizeF sizeMm;
    std::vector<PreparedItem> items;
    bool operator==(const PreparedPage&) const = default;
};

// One page in the prepared-report encoding; ReadPage returns false on damaged data.
void WritePage(QDataStream& stream, const PreparedPage& page);
bool ReadPage(QDataStream& stream, PreparedPage& page);

struct PreparedReport {
    // Pages held in memory up to this many bytes (roughly); more go to a spool file. A spooled page
    // costs microseconds to write and read back; pages held in memory cost the fresh memory they
    // take, which the system hands out a page fault at a time, again for every report.
    static constexpr qint64 kDefaultMemoryLimit = 4 * 1024 * 1024;

    QString title;
    // The pages while they are held in memory; empty once the report is spooled.
    std::vector<PreparedPage> pages;

    bool IsEmpty() const { return PageCount() == 0; }
    int PageCount() const;
    PreparedPage Page(int index) const;  // throws std::runtime_error when a spool cannot be read
    QSizeF PageSize(int index) const;    // without reading the page
    bool IsSpooled() const { return spool_ != nullptr; }

    // Adds a page at the end. Once the pages exceed the memory limit they move to a spool file,
    // and so does every later page. Copies of a spooled report share its file: append to one
    // copy only (throws std::logic_error otherwise).
    void AppendPage(PreparedPage page);
    void SetMemoryLimit(qint64 bytes) { memoryLimit_ = bytes; }

    // Text added before the page count is known may hold this mark; FinishPages() puts the
    // count in its place (a spool does so as it reads a page back). A spooled report's last pages
    // are written to its file here: throws std::runtime_error on a write error.
    static const QString& PageCountMark();
    void FinishPages();

    // The prepared report file (".lrp"): saving keeps every page as it was prepared. Saving and
    // loading a file stream its pages; Serialize and Deserialize work in memory.
    QByteArray Serialize() const;
    static PreparedReport Deserialize(const QByteArray& bytes);  // throws std::runtime_error
    void SaveToFile(const QString& path) const;                  // throws std::runtime_error
    static PreparedReport LoadFromFile(const QString& path);     // throws std::runtime_error
    bool operator==(const PreparedReport& other) const;

private:
    void Spool();
    void Write(QDataStream& stream) const;
    static PreparedReport Read(QDataStream& stream);

    std::shared_ptr<PageSpool> spool_;
    qint64 memoryLimit_ = kDefaultMemoryLimit;
    qint64 bytesInMemory_ = 0;
};

}  // namespace report
