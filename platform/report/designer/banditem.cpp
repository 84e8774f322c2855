/*
 * Draws one band of the designer's page and lets the mouse pick it or change its height. The
 * geometry given at construction stays as it is; a drag changes only height_, which the painting
 * and the edge's hit area follow. On release the new height goes to the scene, which makes the
 * edit.
 */
#include "designer/banditem.h"

#include "designer/designscene.h"
#include "designer/paintunits.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>

namespace report::designer {

namespace {

const QColor kCaptionColor(0xdd, 0xe6, 0xf2);
const QColor kCaptionPicked(0xa9, 0xc4, 0xeb);

}  // namespace

BandItem::BandItem(DesignScene* scene, const BandGeometry& g, const Band& band)
    : scene_(scene), geo_(g), name_(BandTitle(g.kind))
{
    if (g.kind == BandKind::MasterData && !band.dataLink.isEmpty()) name_ += QStringLiteral(": ") + band.dataLink;
    // An upper band lies over the next one, so its bottom edge wins over the caption below.
    setZValue(-10 - 0.1 * int(g.kind));
    setAcceptHoverEvents(true);
    height_ = g.area.height();
}

QRectF BandItem::boundingRect() const
{
    const double edge = scene_->HandleMm();
    // Grows by the dragged extra height but does not shrink below the stored area.
    return geo_.caption.united(geo_.area).adjusted(-1, -1, 1, edge + std::max(0.0, height_ - geo_.area.height()));
}

QPainterPath BandItem::shape() const
{
    QPainterPath path;
    path.addRect(geo_.caption);
    // The area itself is left out, so a click between caption and edge does not land on this item.
    path.addRect(EdgeRect());
    return path;
}

void BandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const bool picked = scene_->Document()->CurrentSelection().band == geo_.kind;
    p->fillRect(geo_.caption, picked ? kCaptionPicked : kCaptionColor);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size is a whole number, so 2.8 would be cut to 2 in page units; the text is laid out
    // enlarged by kTextUnits and scaled back.
    font.setPixelSize(int(2.8 * kTextUnits));
    p->save();
    p->scale(1 / kTextUnits, 1 / kTextUnits);
    p->setFont(font);
    p->setPen(QColor(40, 60, 90));
    const QRectF text(geo_.caption.left() * kTextUnits + 100, geo_.caption.top() * kTextUnits,
                      geo_.caption.width() * kTextUnits - 200, geo_.caption.height() * kTextUnits);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                name_ + QStringLiteral("  (%1 мм)").arg(QString::number(height_, 'f', 1)));
    p->restore();

    // Grid dots, thinned out when they would crowd the screen.
    const double scale = Scale(p);
    // With a step of 1 and a scale of 2 the dots would be 2 apart, so the step doubles twice and
    // they end up 8 apart. The step must be above zero for the loop to end.
    double step = scene_->GridStep();
    while (step * scale < 6) step *= 2;
    QPolygonF dots;
    const QRectF area(geo_.area.topLeft(), QSizeF(geo_.area.width(), height_));
    for (double y = area.top(); y <= area.bottom() + 1e-9; y += step)
        for (double x = area.left(); x <= area.right() + 1e-9; x += step) dots << QPointF(x, y);
    p->setPen(QPen(QColor(190, 190, 190), 0));
    p->drawPoints(dots);
    // Dashed while the dragged height differs from the stored one.
    p->setPen(QPen(QColor(120, 140, 170), 0, height_ != geo_.area.height() ? Qt::DashLine : Qt::SolidLine));
    p->drawLine(QLineF(area.bottomLeft(), area.bottomRight()));
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    setCursor(EdgeRect().contains(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    if (EdgeRect().contains(e->pos())) {
        dragging_ = true;
        e->accept();
        return;
    }
    if (geo_.caption.contains(e->pos())) {
        scene_->SelectBand(geo_.kind);
        e->accept();
        return;
    }
    e->ignore();
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (!dragging_) return;
    prepareGeometryChange();
    height_ = std::max(0.0, scene_->Snap(e->pos().y() - geo_.area.top()));
    update();
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    if (!dragging_) return;
    dragging_ = false;
    // A drag back to the old height makes no edit. dragging_ is cleared first and nothing touches
    // the item after this call.
    if (height_ != geo_.area.height()) scene_->FinishBandHeight(geo_.kind, height_);  // rebuilds
}

QRectF BandItem::EdgeRect() const
{
    const double h = scene_->HandleMm() / 2;
    return QRectF(geo_.area.left(), geo_.area.top() + height_ - h, geo_.area.width(), 2 * h);
}

}  // namespace report::designer
