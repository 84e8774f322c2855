// A band on the designer's page: its caption strip (click to pick the band) and its area with the
// grid; the bottom edge drags the band's height.
#pragma once

#include "designer/document.h"

#include <QGraphicsObject>

namespace report::designer {

class DesignScene;

class BandItem : public QGraphicsObject {
public:
    BandItem(DesignScene* scene, const BandGeometry& g, const Band& band);
    BandKind Kind() const { return geo_.kind; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override;

private:
    QRectF EdgeRect() const;

    DesignScene* scene_;
    BandGeometry geo_;
    QString name_;
    double height_ = 0;
    bool dragging_ = false;
};

}  // namespace report::designer
