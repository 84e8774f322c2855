// The sheet on the designer's page: paper, its shadow, the margins and a hint on an empty page.
#pragma once

#include "designer/document.h"

#include <QGraphicsObject>

namespace report::designer {

class PageItem : public QGraphicsObject {
public:
    explicit PageItem(const ReportTemplate& tpl);

    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    PageGeometry geo_;
    bool empty_;
};

}  // namespace report::designer
