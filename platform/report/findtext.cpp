/*
 * Searches text items page by page from just after a given hit, stopping at the first match or
 * when progress returns false.
 */
#include "findtext.h"

namespace report {

TextHit FindText(const PreparedReport& report, const QString& text, const TextHit& after, const PageProgress& progress)
{
    const int pages = report.PageCount();
    if (text.isEmpty() || pages == 0) return {};
    const int startPage = after.page < 0 ? 0 : std::min(after.page, pages - 1);
    const int startItem = after.page < 0 ? -1 : after.item;
    // The start page is read twice: its items after the hit first, those up to it last.
    for (int step = 0; step <= pages; ++step) {
        // With 3 pages and a start on page 2, the steps read 2, 0, 1, 2.
        const int page = (startPage + step) % pages;
        const PreparedPage read = report.Page(page);
        const int count = int(read.items.size());
        const int from = step == 0 ? startItem + 1 : 0;
        // The last step includes the starting hit, so a sole match is found again; with startItem
        // -1 it scans no items.
        const int to = step == pages ? std::min(startItem + 1, count) : count;
        for (int i = from; i < to; ++i) {
            const PreparedItem& item = read.items[size_t(i)];
            if (item.kind == PreparedItem::Kind::Text && item.text.contains(text, Qt::CaseInsensitive))
                return {page, i, item.rect};
        }
        // Capped because the start page is read twice.
        if (progress && !progress(std::min(step + 1, pages), pages)) return {};
    }
    return {};
}

}  // namespace report
