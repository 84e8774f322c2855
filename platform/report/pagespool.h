// Pages of a long report kept in a temporary file: only their places and sizes stay in memory.
//
// Each page is written once, in the prepared-report encoding and compressed, and read back when a
// preview, a printer or an export asks for it. The file goes away with the spool.
#pragma once

#include "prepared.h"

#include <QSizeF>
#include <QTemporaryFile>

#include <cstdint>
#include <utility>
#include <vector>

namespace report {

class PageSpool {
public:
    PageSpool();  // throws std::runtime_error when no temporary file can be made
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    void Append(const PreparedPage& page);  // throws std::runtime_error on a write error
    int Count() const { return int(entries_.size()); }
    QSizeF Size(int index) const { return entries_.at(size_t(index)).size; }
    // The page as it was appended. Throws std::runtime_error when the file cannot be read back.
    PreparedPage Read(int index) const;

private:
    struct Entry {
        std::int64_t offset = 0;
        std::int32_t length = 0;
        QSizeF size;
    };

    mutable QTemporaryFile file_;
    std::int64_t end_ = 0;
    std::vector<Entry> entries_;
    // The last pages read: a preview repaints the same few pages over and over.
    mutable std::vector<std::pair<int, PreparedPage>> recent_;
};

}  // namespace report
