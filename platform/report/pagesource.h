// The pages a preview shows, read one at a time: a prepared report, or any other source of pages.
#pragma once

#include "prepared.h"

#include <QSizeF>

namespace report {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int PageCount() const = 0;
    // In millimetres, without reading the page.
    virtual QSizeF PageSize(int page) const = 0;
    virtual PreparedPage Page(int page) const = 0;
};

}  // namespace report
