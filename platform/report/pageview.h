// The pages of a preview one under the other, scrolled by page: the vertical scroll bar counts in
// pages (a fixed number of steps each), so a report of any number of pages scrolls at any zoom,
// and only the pages in view are laid out, read and drawn. (A widget holding every page would be
// limited to 16.7 million pixels: at a third of a million pages, a few pixels a page.)
#pragma once

#include "pagesource.h"

#include <QAbstractScrollArea>
#include <QRectF>

namespace report {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kGap = 12;  // pixels around and between pages

    explicit PageView(QWidget* parent = nullptr);

    // The source is not owned; it must outlive its use here. Scrolls back to the first page.
    void SetSource(const PageSource* source);
    void SetPxPerMm(double pxPerMm);
    double PxPerMm() const { return pxPerMm_; }
    void SetHit(int page, int item);

    // The page a third down the view: the one being read.
    int CurrentPage() const;
    // The first page in view and how far, in pixels, its slot (the gap above it and the page)
    // is scrolled past the view's top.
    int TopPage() const;
    double TopOffset() const;
    // Puts the page's top edge just below the view's top.
    void ScrollToPage(int page);
    // Scrolls the least that shows a rectangle (in mm) of a page.
    void EnsureVisible(int page, const QRectF& rectMm);
    // Where each page in view is drawn, in viewport coordinates, first to last.
    struct Placed {
        int page;
        QRect rect;
    };
    std::vector<Placed> Layout() const;
    // The steps the vertical scroll bar moves per page.
    int StepsPerPage() const { return steps_; }

signals:
    void CurrentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int PageCount() const;
    int PageHeightPx(int page) const;
    int SlotPx(int page) const { return kGap + PageHeightPx(page); }  // a page and the gap above it
    // Scroll position from a page and a pixel offset into its slot, which may reach into the
    // pages before or after it.
    void SetPosition(int page, double offsetPx);
    void UpdateBars();
    void UpdateSteps();
    void NotePage();

    const PageSource* source_ = nullptr;
    double pxPerMm_ = 96 / 25.4;
    int steps_ = 1;
    int hitPage_ = -1;
    int hitItem_ = -1;
    int lastPage_ = -1;
};

}  // namespace report
