// Finding text on the pages of a prepared report, page by page, so that it can run on a worker
// thread with progress and be stopped.
#pragma once

#include "pagerender.h"
#include "prepared.h"

#include <QRectF>
#include <QString>

namespace report {

struct TextHit {
    int page = -1;
    int item = -1;
    QRectF rect;  // the item's place on its page, mm
    bool Found() const { return page >= 0; }
};

// The first text item containing text (any letter case) after `after`, wrapping around once to
// `after` itself; from the start of after.page when after.item is -1, from the first page when
// after.page is -1. Not found, or stopped by progress (pages read of all): no hit.
TextHit FindText(const PreparedReport& report, const QString& text, const TextHit& after,
                 const PageProgress& progress = {});

}  // namespace report
