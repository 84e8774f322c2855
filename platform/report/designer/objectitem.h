// One template object on the designer's page: drawn as it prints, moved and resized by the mouse.
#pragma once

#include "designer/document.h"

#include <QGraphicsObject>

#include <vector>

namespace report::designer {

class DesignScene;

class ObjectItem : public QGraphicsObject {
    Q_OBJECT
public:
    enum { Type = UserType + 1 };
    ObjectItem(DesignScene* scene, ObjectRef ref, const ReportObject& obj, QPointF bandOrigin);

    int type() const override { return Type; }
    ObjectRef Ref() const { return ref_; }
    const ReportObject& Object() const { return obj_; }
    // The object's rectangle in page coordinates as it stands now (drags included).
    QRectF PageRect() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Resize handles in band coordinates: eight around a box, the two ends of a line.
    std::vector<QPointF> Handles() const;
    int HandleAt(QPointF bandPos) const;  // -1 when none
    // Page position of handle i (for tests and the view's cursor).
    QPointF HandlePagePos(int i) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QRectF ResizedRect(int handle, QPointF bandPos) const;

    DesignScene* scene_;
    ObjectRef ref_;
    ReportObject obj_;
    QPointF origin_;
    enum class Mode { None, Press, Move, Resize } mode_ = Mode::None;
    int handle_ = -1;
    QPointF pressPos_;
    QRectF startRect_;
};

}  // namespace report::designer
