// Pages of a long report kept in a temporary file: only their places and sizes stay in memory.
//
// Each page is written once, compressed, and read back when a preview, a printer or an export asks
// for it. The file has no name from the start: it goes away with the spool, and with the process
// however that ends.
#pragma once

#include "prepared.h"

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace report {

class PageSpool {
public:
    // In the folder for temporary files. Throws files::WriteError when no file can be made there.
    PageSpool();
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    // Pages are written to the file in batches. Append and Flush throw std::runtime_error on a
    // write error, of this page or of the pages appended before it.
    void Append(const PreparedPage& page);
    void Flush();  // writes the pages appended so far
    int Count() const { return int(entries_.size()); }
    QSizeF Size(int index) const { return entries_.at(size_t(index)).size; }
    // The page as it was appended. Throws std::runtime_error when the file cannot be read back.
    // Safe from several threads at once: an export or a find reads pages while the preview draws.
    PreparedPage Read(int index) const;

    class Styles;  // what the items of one template object share, kept once

private:
    struct Entry {
        std::int64_t offset = 0;
        std::int32_t length = 0;     // in the file, its checksum included
        std::int32_t rawLength = 0;  // before compression
        QSizeF size;
    };

    struct Coder;  // the compressor's state, its dictionary and the buffers, made once

    void WritePending() const;  // with mutex_ held

    int fd_ = -1;
    QString folder_;
    std::unique_ptr<Coder> coder_;
    std::unique_ptr<Styles> styles_;
    std::int64_t end_ = 0;
    std::vector<Entry> entries_;
    // The last pages read: a preview repaints the same few pages over and over.
    mutable std::vector<std::pair<int, PreparedPage>> recent_;
    // The file's reads and writes, the coder's buffers and recent_ are shared by every reader.
    mutable std::mutex mutex_;
};

}  // namespace report
