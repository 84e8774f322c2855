/*
 * Draws one report object on the designer page in millimetres and turns mouse gestures into edits
 * of it. The item sits at its band's origin, so item and band coordinates are the same, and adding
 * pos() gives page coordinates. A left press on a handle of a selected object starts a resize;
 * elsewhere it waits until the pointer has gone far enough to count as a drag. A resize changes
 * only the item's own obj_ until release reports it to the scene, while a move is handed to the
 * scene from its first step.
 */
#include "designer/objectitem.h"

#include "designer/designscene.h"
#include "designer/paintunits.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace report::designer {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so this is about 0.353 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

const QColor kSelection(0x1e, 0x6f, 0xd9);

// Draws the text at 1/kTextUnits scale so that the font can have a whole pixel size. A 10 pt font
// gives 10 * 0.3528 * 100 = 352.8, rounded to 353 units, or 3.53 mm on the page.
void PaintText(QPainter* p, const ReportObject& obj, const QRectF& r)
{
    // The clip, scale, font and pen set below must not leak into the frame and handles that
    // paint() draws next.
    p->save();
    // The clip is set before scaling because r is still in millimetres here.
    p->setClipRect(r, Qt::IntersectClip);
    QFont font(obj.fontName);
    font.setBold(obj.bold);
    // Qt refuses a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(obj.fontSize * kMmPerPoint * kTextUnits))));
    p->scale(1 / kTextUnits, 1 / kTextUnits);
    p->setFont(font);
    p->setPen(Qt::black);
    int flags = Qt::AlignTop;
    flags |= obj.alignment == Alignment::Center  ? Qt::AlignHCenter
             : obj.alignment == Alignment::Right ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    if (obj.wordWrap) flags |= Qt::TextWordWrap;
    const QRectF scaled(r.x() * kTextUnits, r.y() * kTextUnits, r.width() * kTextUnits, r.height() * kTextUnits);
    p->drawText(scaled, flags, obj.text);
    p->restore();
}

}  // namespace

// The object is copied into obj_, so a resize in progress can alter it without touching the
// caller's object.
ObjectItem::ObjectItem(DesignScene* scene, ObjectRef ref, const ReportObject& obj, QPointF bandOrigin)
    : scene_(scene), ref_(ref), obj_(obj), origin_(bandOrigin)
{
    setPos(bandOrigin);
    // ItemIsMovable is left out, so Qt does not drag the item by itself; moves go through
    // DesignScene.
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setAcceptHoverEvents(true);
    // An object with a higher index is drawn over the lower ones and gets the mouse first.
    setZValue(ref.index);
    // Text in a symbol font cannot be read on the page; the tool tip shows what it says.
    QString tip = obj.name;
    if (obj.kind == ObjectKind::Text) tip += QStringLiteral(": ") + obj.text.left(200);
    if (obj.kind == ObjectKind::Picture) tip += QStringLiteral(": [") + obj.field + u']';
    setToolTip(tip);
}

QRectF ObjectItem::PageRect() const { return obj_.rect.normalized().translated(pos()); }

// The margin of a full HandleMm() is there whether or not the item is selected, and it covers the
// half-handle overhang that shape() adds.
QRectF ObjectItem::boundingRect() const
{
    const double h = scene_->HandleMm();
    return obj_.rect.normalized().adjusted(-h, -h, h, h);
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    const QRectF r = obj_.rect.normalized();
    if (obj_.kind == ObjectKind::Line) {
        // A line is picked within a few pixels of it.
        QPainterPath line;
        // The raw rectangle keeps the line's direction. With x 10, y 10, width -5, height 5 the
        // line runs from (10, 10) to (5, 15); the normalized rectangle would give the other
        // diagonal, from (5, 10) to (10, 15).
        line.moveTo(obj_.rect.topLeft());
        line.lineTo(obj_.rect.bottomRight());
        QPainterPathStroker stroker;
        // At 0.25 mm per pixel the strip is at least 1.5 mm wide, 0.75 mm to each side; a thicker
        // line is picked by its own width.
        stroker.setWidth(std::max(obj_.lineWidthMm, 6 * scene_->MmPerPixel()));
        path = stroker.createStroke(line);
    } else {
        path.addRect(r);
    }
    // The outer halves of the handles lie outside the rectangle, and without this a press there
    // would miss the item.
    if (isSelected()) {
        const double h = scene_->HandleMm() / 2;
        for (const QPointF& c : Handles()) path.addRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
    }
    return path;
}

void ObjectItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = obj_.rect.normalized();
    switch (obj_.kind) {
    case ObjectKind::Text:
        PaintText(p, obj_, r);
        if (obj_.frame) {
            p->setPen(QPen(Qt::black, obj_.lineWidthMm));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        } else {
            // A pen of width 0 stays one pixel wide at any zoom. This dotted outline marks an
            // unframed text on the designer's page.
            p->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
        break;
    case ObjectKind::Picture: {
        p->fillRect(r, QColor(0xf3, 0xf3, 0xe8));
        p->setPen(QPen(QColor(150, 150, 120), 0));
        p->drawRect(r);
        p->drawLine(r.topLeft(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.topRight());
        // A temporary object lets PaintText draw the placeholder label with the same scaling and
        // clipping as real text.
        ReportObject label;
        label.text = obj_.field.isEmpty() ? QStringLiteral("(нет поля)") : QStringLiteral("[%1]").arg(obj_.field);
        label.fontSize = 8;
        label.alignment = Alignment::Center;
        label.wordWrap = true;
        PaintText(p, label, r.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
    case ObjectKind::Line:
        // Flat caps end the stroke exactly at the line's two points.
        p->setPen(QPen(Qt::black, obj_.lineWidthMm, Qt::SolidLine, Qt::FlatCap));
        p->drawLine(QLineF(obj_.rect.topLeft(), obj_.rect.bottomRight()));
        break;
    }
    if (isSelected()) {
        // At 4 pixels per millimetre px is 0.25 and h is 0.875 mm, so a handle is 7 pixels wide
        // whatever the zoom.
        const double px = 1 / Scale(p);
        const double h = 3.5 * px;
        if (obj_.kind != ObjectKind::Line) {
            p->setPen(QPen(kSelection, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
        // With several objects selected, the first one gets solid handles; it is the one whose
        // values PropertyPanel shows. The empty() test must stay ahead of front().
        const bool anchor = !scene_->Document()->CurrentSelection().objects.empty() &&
                            scene_->Document()->CurrentSelection().objects.front() == ref_ &&
                            scene_->Document()->CurrentSelection().objects.size() > 1;
        p->setPen(QPen(kSelection, 0));
        p->setBrush(anchor ? QBrush(kSelection) : QBrush(Qt::white));
        for (const QPointF& c : Handles()) p->drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
    }
}

// The order is a contract: clockwise from the top-left corner, so 0 is top-left, 2 top-right, 4
// bottom-right and 6 bottom-left, with odd numbers on the edges. ResizedRect() and the cursor
// table in hoverMoveEvent() index by it. For a line, 0 is the start and 1 the end.
std::vector<QPointF> ObjectItem::Handles() const
{
    if (obj_.kind == ObjectKind::Line) return {obj_.rect.topLeft(), obj_.rect.bottomRight()};
    const QRectF r = obj_.rect.normalized();
    const double cx = r.center().x();
    const double cy = r.center().y();
    return {r.topLeft(),     {cx, r.top()},    r.topRight(),   {r.right(), cy},
            r.bottomRight(), {cx, r.bottom()}, r.bottomLeft(), {r.left(), cy}};
}

int ObjectItem::HandleAt(QPointF bandPos) const
{
    // The tiny addition keeps a point exactly on the handle's border inside despite rounding.
    const double h = scene_->HandleMm() / 2 + 1e-9;
    const auto handles = Handles();
    // The last handle wins, so a zero-size box still offers its bottom-right corner to grow from.
    for (int i = int(handles.size()) - 1; i >= 0; --i) {
        const QPointF d = bandPos - handles[size_t(i)];
        if (std::abs(d.x()) <= h && std::abs(d.y()) <= h) return i;
    }
    return -1;
}

// The index must be valid: at() throws std::out_of_range, also for the -1 that HandleAt() returns
// for no handle.
QPointF ObjectItem::HandlePagePos(int i) const { return Handles().at(size_t(i)) + pos(); }

// Works from startRect_, the rectangle at press time, so successive mouse moves do not add up and
// the handle keeps its meaning throughout the drag. Only the dragged point is snapped; the other
// edges stay where they were.
QRectF ObjectItem::ResizedRect(int handle, QPointF bandPos) const
{
    const QPointF p(scene_->Snap(bandPos.x()), scene_->Snap(bandPos.y()));
    QRectF r = startRect_;
    if (obj_.kind == ObjectKind::Line) {
        if (handle == 0)
            r.setTopLeft(p);
        else
            r.setBottomRight(p);
        return r;
    }
    r = r.normalized();
    if (handle == 0 || handle == 6 || handle == 7) r.setLeft(p.x());
    if (handle == 2 || handle == 3 || handle == 4) r.setRight(p.x());
    if (handle == 0 || handle == 1 || handle == 2) r.setTop(p.y());
    if (handle == 4 || handle == 5 || handle == 6) r.setBottom(p.y());
    // An edge may be dragged past the opposite one. With left 10 and width 20, pulling handle 3 to
    // x = 4 gives width -6, which becomes left 4 and width 6.
    return r.normalized();
}

// Ctrl skips the handles, so a Ctrl-click on one still reaches Qt's selection handling in the base
// class. The base call comes before Mode::Press is set, so an ordinary press has updated the
// selection by the time a drag can begin.
void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    mode_ = Mode::None;
    if (e->button() == Qt::LeftButton && isSelected() && !(e->modifiers() & Qt::ControlModifier)) {
        const int handle = HandleAt(e->pos());
        if (handle >= 0) {
            mode_ = Mode::Resize;
            handle_ = handle;
            startRect_ = obj_.rect;
            e->accept();
            return;
        }
    }
    QGraphicsObject::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        mode_ = Mode::Press;
        pressPos_ = e->scenePos();
    }
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (mode_ == Mode::Resize) {
        // The scene must hear of the change while the old bounding rectangle is still in force.
        prepareGeometryChange();
        obj_.rect = ResizedRect(handle_, e->pos());
        update();
        return;
    }
    if (mode_ == Mode::Press) {
        // A few pixels of jitter in a click is not a move.
        const QPointF d = e->scenePos() - pressPos_;
        if (std::hypot(d.x(), d.y()) < 3 * scene_->MmPerPixel()) return;
        // Qt toggles a Ctrl-clicked item only on release, so a Ctrl-drag can get here with the
        // item unselected.
        if (!isSelected()) setSelected(true);
        // Once in Mode::Move the threshold no longer applies, so dragging back near the start
        // still moves the objects.
        mode_ = Mode::Move;
        scene_->BeginMove(this);
    }
    // The offset is the total since the press, not the step since the last event.
    if (mode_ == Mode::Move) scene_->DragMove(e->scenePos() - pressPos_);
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    // The mode is saved and cleared first because the scene calls below rebuild the scene; nothing
    // may touch the item after them.
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::Resize) {
        if (obj_.rect != startRect_) scene_->FinishResize(ref_, obj_.rect);  // rebuilds the scene
        return;
    }
    if (mode == Mode::Move) {
        scene_->FinishMove();  // rebuilds the scene
        return;
    }
    // A plain click ends in the base class, which completes a Ctrl-click's selection toggle. A
    // finished move or resize returns earlier and leaves the selection alone.
    QGraphicsObject::mouseReleaseEvent(e);
}

// The base class is not called: its default treats a double click as another press, which would
// arm a drag.
void ObjectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    // The scene is rebuilt by what the editor changes: hand over by value and return.
    emit scene_->editRequested(ref_);
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    Qt::CursorShape shape = Qt::SizeAllCursor;
    if (isSelected()) {
        const int h = HandleAt(e->pos());
        if (obj_.kind == ObjectKind::Line && h >= 0) {
            shape = Qt::CrossCursor;
        } else if (h >= 0) {
            // Indexed by handle number in the order of Handles(), so opposite handles, such as 0
            // and 4, share a shape.
            static const Qt::CursorShape kShapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            shape = kShapes[h];
        }
    }
    setCursor(shape);
}

// ItemSelectedChange arrives before the selected state flips, which is when
// prepareGeometryChange() has to be called.
QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Handles widen the shape of a selected item.
    if (change == ItemSelectedChange) prepareGeometryChange();
    return QGraphicsObject::itemChange(change, value);
}

}  // namespace report::designer
