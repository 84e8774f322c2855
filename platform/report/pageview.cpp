#include "pageview.h"

#include "pagerender.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace report {

namespace {
// Steps of the vertical scroll bar per page: fine enough to scroll by pixels at any zoom, few
// enough that the steps of every page fit the scroll bar's int.
constexpr int kMaxStepsPerPage = 1000;
constexpr int kLineStepPx = 20;
}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(false);
}

void PageView::SetSource(const PageSource* source)
{
    source_ = source;
    const int n = PageCount();
    steps_ = n > 0 ? std::clamp(INT_MAX / 2 / n, 1, kMaxStepsPerPage) : 1;
    hitPage_ = hitItem_ = -1;
    lastPage_ = -1;
    UpdateBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    NotePage();
}

void PageView::SetPxPerMm(double pxPerMm)
{
    // The place being read, a third down the view, stays there: the same page, the same
    // millimetre of it. (Keeping the top page instead would let a zoom in or out move the
    // reading line onto a neighbouring page.)
    const int reading = viewport()->height() / 3;
    int anchor = -1;
    double anchorMm = 0;
    for (const Placed& p : Layout())
        if (p.rect.top() - kGap <= reading) {
            anchor = p.page;
            anchorMm = (reading - p.rect.top()) / pxPerMm_;
        }
    pxPerMm_ = pxPerMm;
    UpdateBars();
    if (anchor >= 0) SetPosition(anchor, kGap + anchorMm * pxPerMm_ - reading);
    viewport()->update();
    NotePage();
}

void PageView::SetHit(int page, int item)
{
    hitPage_ = page;
    hitItem_ = item;
    viewport()->update();
}

int PageView::PageCount() const { return source_ ? source_->PageCount() : 0; }

int PageView::PageHeightPx(int page) const
{
    return std::max(1, int(std::lround(source_->PageSize(page).height() * pxPerMm_)));
}

int PageView::TopPage() const
{
    const int n = PageCount();
    return n > 0 ? std::min(verticalScrollBar()->value() / steps_, n - 1) : 0;
}

double PageView::TopOffset() const
{
    if (PageCount() == 0) return 0;
    const int page = TopPage();
    const int within = verticalScrollBar()->value() - page * steps_;
    return double(within) / steps_ * SlotPx(page);
}

std::vector<PageView::Placed> PageView::Layout() const
{
    std::vector<Placed> placed;
    const int n = PageCount();
    if (n == 0) return placed;
    const int viewHeight = viewport()->height();
    double y = -TopOffset();
    int widest = 0;
    for (int page = TopPage(); page < n && (placed.empty() || y < viewHeight); ++page) {
        const QSizeF mm = source_->PageSize(page);
        const int width = std::max(1, int(std::lround(mm.width() * pxPerMm_)));
        const int top = int(std::lround(y)) + kGap;
        const int height = PageHeightPx(page);
        placed.push_back({page, QRect(0, top, width, height)});
        widest = std::max(widest, width);
        y += kGap + height;
    }
    // Narrower than the view, the pages are centred; wider, they scroll sideways.
    const int content = widest + 2 * kGap;
    const int left = content <= viewport()->width() ? (viewport()->width() - content) / 2 + kGap
                                                    : kGap - horizontalScrollBar()->value();
    for (Placed& p : placed) p.rect.moveLeft(left + (widest - p.rect.width()) / 2);
    return placed;
}

int PageView::CurrentPage() const
{
    const int reading = viewport()->height() / 3;
    int page = TopPage();
    for (const Placed& p : Layout())
        if (p.rect.top() - kGap <= reading) page = p.page;
    return page;
}

void PageView::SetPosition(int page, double offsetPx)
{
    const int n = PageCount();
    if (n == 0) return;
    page = std::clamp(page, 0, n - 1);
    while (offsetPx < 0 && page > 0) offsetPx += SlotPx(--page);
    offsetPx = std::max(0.0, offsetPx);
    while (page < n - 1 && offsetPx >= SlotPx(page)) offsetPx -= SlotPx(page++);
    const double within = std::min(offsetPx / SlotPx(page), 1.0);
    verticalScrollBar()->setValue(page * steps_ + int(std::lround(within * steps_)));
}

void PageView::ScrollToPage(int page) { SetPosition(page, 0); }

void PageView::EnsureVisible(int page, const QRectF& rectMm)
{
    const auto find = [&]() -> QRect {
        for (const Placed& p : Layout())
            if (p.page == page)
                return QRectF(p.rect.x() + rectMm.x() * pxPerMm_, p.rect.y() + rectMm.y() * pxPerMm_,
                              rectMm.width() * pxPerMm_, rectMm.height() * pxPerMm_)
                    .toAlignedRect();
        return {};
    };
    QRect r = find();
    const int margin = 20;
    if (r.isNull() || r.top() < margin || r.bottom() > viewport()->height() - margin) {
        // Brought to a third of the way down, where CurrentPage reads.
        SetPosition(page, kGap + rectMm.y() * pxPerMm_ - viewport()->height() / 3.0);
        r = find();
    }
    QScrollBar* h = horizontalScrollBar();
    if (r.left() < margin)
        h->setValue(h->value() + r.left() - margin);
    else if (r.right() > viewport()->width() - margin)
        h->setValue(h->value() + std::min(r.right() - viewport()->width() + margin, r.left() - margin));
}

void PageView::UpdateBars()
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int n = PageCount();
    if (n == 0) {
        v->setRange(0, 0);
        h->setRange(0, 0);
        return;
    }
    const int viewHeight = viewport()->height();
    // At the end the last page's bottom, and a gap, reach the view's bottom. The pages in view
    // there are taken to be as tall as the last one.
    const double lastSlot = SlotPx(n - 1);
    const int end = n * steps_ - int(std::ceil((viewHeight - kGap) / lastSlot * steps_));
    v->setRange(0, std::max(0, end));
    UpdateSteps();
}

void PageView::UpdateSteps()
{
    if (PageCount() == 0) return;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const double slot = SlotPx(TopPage());
    v->setSingleStep(std::max(1, int(kLineStepPx / slot * steps_)));
    v->setPageStep(std::max(1, int(viewport()->height() / slot * steps_)));
    // The sideways range follows the widest page in view.
    int widest = 0;
    for (const Placed& p : Layout()) widest = std::max(widest, p.rect.width());
    h->setRange(0, std::max(0, widest + 2 * kGap - viewport()->width()));
    h->setSingleStep(kLineStepPx);
    h->setPageStep(viewport()->width());
}

void PageView::NotePage()
{
    const int page = CurrentPage();
    if (page != lastPage_) {
        lastPage_ = page;
        emit CurrentPageChanged(page);
    }
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), QColor(128, 128, 128));
    for (const Placed& placed : Layout()) {
        const QRect& r = placed.rect;
        if (!r.adjusted(-4, -4, 4, 4).intersects(event->rect())) continue;
        p.fillRect(r.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(r, Qt::white);
        const PreparedPage page = source_->Page(placed.page);
        QRect hit;
        if (placed.page == hitPage_ && hitItem_ >= 0 && hitItem_ < int(page.items.size())) {
            const QRectF mm = page.items[size_t(hitItem_)].rect;
            hit = QRectF(r.x() + mm.x() * pxPerMm_, r.y() + mm.y() * pxPerMm_, mm.width() * pxPerMm_,
                         mm.height() * pxPerMm_)
                      .toAlignedRect()
                      .adjusted(-2, -2, 2, 2);
            // Marked behind the text, so the text stays as black and as readable as elsewhere.
            p.fillRect(hit, QColor(255, 230, 0));
        }
        PaintPage(p, page, pxPerMm_, r.topLeft());
        if (!hit.isNull()) {
            p.setPen(QPen(QColor(230, 120, 0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(hit);
        }
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
    NotePage();
}

void PageView::scrollContentsBy(int, int dy)
{
    if (dy != 0) UpdateSteps();  // pages of another size may have come into view
    viewport()->update();
    NotePage();
}

}  // namespace report
