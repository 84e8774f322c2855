/*
 * Turns mouse, wheel and keyboard input over the page into zoom changes, selection changes and
 * undoable edits. The scene is measured in millimetres, so zoom is only a view transform, and the
 * scene is told how large one screen pixel has become. Arrow keys edit a copy of the document's
 * template and hand it to Change, which records the undo step.
 */
#include "designer/designview.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace report::designer {

DesignView::DesignView(DesignScene* scene, QWidget* parent) : QGraphicsView(scene, parent), scene_(scene)
{
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAcceptDrops(true);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    SetZoom(1.0);
}

void DesignView::SetZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    // At 96 dpi and zoom 1 this is 96 / 25.4, about 3.78 pixels per millimetre, and the scene is
    // given the inverse, about 0.26 mm per pixel.
    const double pxPerMm = zoom_ * logicalDpiX() / 25.4;
    setTransform(QTransform::fromScale(pxPerMm, pxPerMm));
    scene_->SetMmPerPixel(1 / pxPerMm);
    emit zoomChanged(zoom_);
}

void DesignView::keyPressEvent(QKeyEvent* e)
{
    DesignDocument* doc = scene_->Document();
    const Selection& sel = doc->CurrentSelection();
    QPointF d;
    switch (e->key()) {
    case Qt::Key_Left: d = {-1, 0}; break;
    case Qt::Key_Right: d = {1, 0}; break;
    case Qt::Key_Up: d = {0, -1}; break;
    case Qt::Key_Down: d = {0, 1}; break;
    case Qt::Key_Escape:
        if (!scene_->InsertTool().isEmpty()) {
            scene_->SetInsertTool({});
            return;
        }
        if (!sel.IsEmpty()) {
            doc->Select({});
            return;
        }
        QGraphicsView::keyPressEvent(e);
        return;
    default: QGraphicsView::keyPressEvent(e); return;
    }
    // A selected band holds no objects, so arrows then go to the base class, as they do with
    // nothing selected.
    if (sel.objects.empty()) {
        QGraphicsView::keyPressEvent(e);
        return;
    }
    // Arrows move by a grid step, Ctrl+arrows by a tenth of a millimetre; Shift+arrows resize.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : scene_->NudgeStep();
    d *= step;
    ReportTemplate after = doc->Template();
    if (e->modifiers() & Qt::ShiftModifier) {
        for (const ObjectRef& r : sel.objects) {
            ReportObject* obj = FindObject(after, r);
            if (!obj) continue;
            QRectF rect = obj->rect;
            rect.setWidth(rect.width() + d.x());
            rect.setHeight(rect.height() + d.y());
            // A box stops at zero size: 0.5 mm wide less a 1 mm step gives 0, not -0.5. A line may
            // go negative, which reverses its direction.
            if (obj->kind != ObjectKind::Line) rect.setSize(rect.size().expandedTo(QSizeF(0, 0)));
            obj->rect = RoundRect(rect);
        }
        doc->Change(QStringLiteral("Размер"), std::move(after), sel, QStringLiteral("nudge-size"));
    } else {
        // With changeBand false the indexes stay the same, so the selection matches that of the
        // previous nudge and the two steps can merge.
        const Selection next = MoveObjects(after, sel, d, false);
        doc->Change(QStringLiteral("Сдвиг"), std::move(after), next, QStringLiteral("nudge"));
    }
    e->accept();
}

void DesignView::mouseMoveEvent(QMouseEvent* e)
{
    QGraphicsView::mouseMoveEvent(e);
    const QPointF p = mapToScene(e->position().toPoint());
    if (const BandGeometry* band = scene_->Geometry().BandAt(p.y())) {
        // Over the caption strip y is negative, from -5.0 at its top edge, because positions count
        // from the band's area below it.
        const QPointF local = p - band->area.topLeft();
        emit pointerMoved(
            QStringLiteral("%1: %2; %3 мм")
                .arg(BandTitle(band->kind), QString::number(local.x(), 'f', 1), QString::number(local.y(), 'f', 1)));
    } else {
        emit pointerMoved(
            QStringLiteral("Страница: %1; %2 мм").arg(QString::number(p.x(), 'f', 1), QString::number(p.y(), 'f', 1)));
    }
}

void DesignView::contextMenuEvent(QContextMenuEvent* e)
{
    // As in other editors, a right click on an object outside the selection picks that object.
    DesignDocument* doc = scene_->Document();
    // items() lists the topmost item first, so the loop ends at the object the user sees under the
    // mouse.
    for (QGraphicsItem* item : items(e->pos())) {
        if (item->type() != ObjectItem::Type) continue;
        const ObjectRef ref = static_cast<ObjectItem*>(item)->Ref();
        const auto& picked = doc->CurrentSelection().objects;
        // An object that is already selected leaves the selection alone, so the menu can act on a
        // whole group.
        if (std::find(picked.begin(), picked.end(), ref) == picked.end()) doc->Select(Selection{{ref}, {}});
        break;
    }
    emit contextMenuRequested(e->globalPos());
    e->accept();
}

void DesignView::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // The factors are reciprocal: one notch in and one out lead from 1 to 1.25 and back to 1,
        // unless SetZoom clamps.
        SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
        e->accept();
        return;
    }
    QGraphicsView::wheelEvent(e);
}

}  // namespace report::designer
