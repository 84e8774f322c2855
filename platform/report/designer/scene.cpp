/*
 * Draws a report template as graphics items measured in millimetres and turns mouse, keyboard and
 * drop input into changes to the document. Rebuild lays the template out and makes new page, band
 * and object items from it, so an item's copied data lasts until the next rebuild. Drags alter the
 * items alone; on release the scene edits a copy of the template and passes it to the document,
 * whose templateChanged signal leads back to Rebuild. Selection travels both ways between scene
 * and document, and rebuilding_ stops one direction from echoing into the other. The view supplies
 * the zoom, from which the scene derives how large a pixel is in millimetres.
 */
#include "designer/scene.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace report::designer {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 12 pt is about 4.23 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
// Text is drawn in hundredths of a millimetre so fonts get a whole pixel size close to their
// real one at any zoom, as the printed page gets it.
constexpr double kTextUnits = 100.0;

const QColor kCaptionColor(0xdd, 0xe6, 0xf2);
const QColor kCaptionPicked(0xa9, 0xc4, 0xeb);
const QColor kSelection(0x1e, 0x6f, 0xd9);

// Gives device pixels per millimetre under the painter's current transform. Its inverse is the
// size of one pixel in scene units, which keeps handles and grid spacing steady on screen.
double Scale(const QPainter* painter)
{
    return QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

// The sheet: paper, its shadow, the margins and a hint on an empty page.
class PageItem : public QGraphicsObject {
public:
    // Geometry and the empty flag are taken once, so the item does not follow later template
    // changes; Rebuild replaces it instead.
    explicit PageItem(const ReportTemplate& tpl) : geo_(LayOut(tpl)), empty_(tpl.IsEmpty())
    {
        // Below the bands, which start at -10, and the objects, which start at 0.
        setZValue(-20);
        // Presses pass through the paper to the scene, where a press that nobody accepts drops the
        // picked band.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    // The shadow is shifted by 1.5 mm to the right and down, so the extra 3 mm must stay part of
    // the bounds or it would be cut off.
    QRectF boundingRect() const override { return geo_.sheet.adjusted(0, 0, 3, 3); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->fillRect(geo_.sheet.translated(1.5, 1.5), QColor(70, 70, 70));
        p->fillRect(geo_.sheet, Qt::white);
        // A pen of width 0 is cosmetic: one pixel wide at any zoom instead of a width in
        // millimetres.
        QPen margin(QColor(160, 160, 160), 0, Qt::DashLine);
        p->setPen(margin);
        p->setBrush(Qt::NoBrush);
        p->drawRect(geo_.body);
        if (empty_) {
            QFont font(QStringLiteral("DejaVu Sans"));
            // 4 mm becomes a pixel size of 400, and the 1/100 scale below brings it back to 4 mm
            // on the page.
            font.setPixelSize(int(4 * kTextUnits));
            p->save();
            p->scale(1 / kTextUnits, 1 / kTextUnits);
            p->setFont(font);
            p->setPen(QColor(120, 120, 120));
            // The painter is already scaled down here, so page millimetres have to be multiplied
            // up to match.
            const QRectF r(geo_.body.left() * kTextUnits, (geo_.body.top() + 10) * kTextUnits,
                           geo_.body.width() * kTextUnits, 40 * kTextUnits);
            p->drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                        QStringLiteral("Пустой отчёт.\nДобавьте полосу (меню «Полосы») или перетащите сюда поле "
                                       "или переменную."));
            p->restore();
        }
    }

private:
    PageGeometry geo_;
    bool empty_;
};

// A band: its caption strip (click to pick the band) and its area with the grid; the bottom edge
// drags the band's height.
class BandItem : public QGraphicsObject {
public:
    BandItem(DesignScene* scene, const BandGeometry& g, const Band& band)
        : scene_(scene), geo_(g), name_(BandTitle(g.kind))
    {
        // A data band with a link shows it after the title, as "title: link".
        if (g.kind == BandKind::MasterData && !band.dataLink.isEmpty()) name_ += QStringLiteral(": ") + band.dataLink;
        // An upper band lies over the next one, so its bottom edge wins over the caption below.
        setZValue(-10 - 0.1 * int(g.kind));
        setAcceptHoverEvents(true);
        // height_ is the live height that a drag changes, while geo_ keeps the height from the
        // document. Any difference between them means an unfinished drag.
        height_ = g.area.height();
    }
    BandKind Kind() const { return geo_.kind; }

    // The bounds follow the band's bottom edge when it is dragged lower, and add room for the grab
    // strip that straddles it. While the band is being shrunk the laid-out area still counts in
    // full.
    QRectF boundingRect() const override
    {
        const double edge = scene_->HandleMm();
        return geo_.caption.united(geo_.area).adjusted(-1, -1, 1, edge + std::max(0.0, height_ - geo_.area.height()));
    }
    // The grid area is left out of the shape, so presses there miss the band and can reach the
    // page or start a rubber band. Only the caption and the bottom edge react.
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(geo_.caption);
        path.addRect(EdgeRect());
        return path;
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const bool picked = scene_->Document()->CurrentSelection().band == geo_.kind;
        p->fillRect(geo_.caption, picked ? kCaptionPicked : kCaptionColor);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(2.8 * kTextUnits));
        p->save();
        p->scale(1 / kTextUnits, 1 / kTextUnits);
        p->setFont(font);
        p->setPen(QColor(40, 60, 90));
        // Insets the caption text by 100 units, that is 1 mm, on the left and on the right.
        const QRectF text(geo_.caption.left() * kTextUnits + 100, geo_.caption.top() * kTextUnits,
                          geo_.caption.width() * kTextUnits - 200, geo_.caption.height() * kTextUnits);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    name_ + QStringLiteral("  (%1 мм)").arg(QString::number(height_, 'f', 1)));
        p->restore();

        // Grid dots, thinned out when they would crowd the screen.
        const double scale = Scale(p);
        // Doubles the step until dots are at least 6 pixels apart: a 1 mm grid at 2 pixels per mm
        // goes 2, 4, 8 pixels and draws a dot each 4 mm. The loop ends only for a positive step,
        // which SetGrid ensures for the values it stores. Snapping still uses the undoubled step.
        double step = scene_->GridStep();
        while (step * scale < 6) step *= 2;
        QPolygonF dots;
        const QRectF area(geo_.area.topLeft(), QSizeF(geo_.area.width(), height_));
        // The small tolerance keeps the last row and column when repeated addition overshoots the
        // border by a rounding error.
        for (double y = area.top(); y <= area.bottom() + 1e-9; y += step)
            for (double x = area.left(); x <= area.right() + 1e-9; x += step) dots << QPointF(x, y);
        p->setPen(QPen(QColor(190, 190, 190), 0));
        p->drawPoints(dots);
        // The bottom line is dashed while the dragged height differs from the one in the document.
        p->setPen(QPen(QColor(120, 140, 170), 0, height_ != geo_.area.height() ? Qt::DashLine : Qt::SolidLine));
        p->drawLine(QLineF(area.bottomLeft(), area.bottomRight()));
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        setCursor(EdgeRect().contains(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    // Accepting the press makes this item receive the following moves and the release; ignoring it
    // hands the press on to what lies below. The edge is tested before the caption, so where the
    // two overlap a height drag starts.
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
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
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!dragging_) return;
        // Has to run before height_ changes, because boundingRect depends on it and the scene must
        // first note the old bounds.
        prepareGeometryChange();
        // The height is the snapped distance from the area's top, never negative. On a 5 mm grid a
        // pointer 12.6 mm down gives 15 mm, and one above the area gives 0.
        height_ = std::max(0.0, scene_->Snap(e->pos().y() - geo_.area.top()));
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override
    {
        if (!dragging_) return;
        dragging_ = false;
        // A drag that ends at the old height makes no change in the document. After the call this
        // item is already out of the scene, so nothing may follow that relies on it being there.
        if (height_ != geo_.area.height()) scene_->FinishBandHeight(geo_.kind, height_);  // rebuilds
    }

private:
    // The grab strip is centred on the live bottom edge, half above and half below, so it stays
    // under the pointer during a drag.
    QRectF EdgeRect() const
    {
        const double h = scene_->HandleMm() / 2;
        return QRectF(geo_.area.left(), geo_.area.top() + height_ - h, geo_.area.width(), 2 * h);
    }

    DesignScene* scene_;
    BandGeometry geo_;
    QString name_;
    double height_ = 0;
    bool dragging_ = false;
};

// Draws an object's text clipped to r, which is in the painter's millimetre units. The painter is
// left as it was found.
void PaintText(QPainter* p, const ReportObject& obj, const QRectF& r)
{
    p->save();
    // Intersecting keeps whatever clip the painter already had; text longer than its box is cut at
    // the border.
    p->setClipRect(r, Qt::IntersectClip);
    QFont font(obj.fontName);
    font.setBold(obj.bold);
    // 12 pt gives 12 * 0.3528 * 100, rounded to 423 units or 4.23 mm. The lower limit of 1 is
    // there because Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, int(std::lround(obj.fontSize * kMmPerPoint * kTextUnits))));
    p->scale(1 / kTextUnits, 1 / kTextUnits);
    p->setFont(font);
    p->setPen(Qt::black);
    int flags = Qt::AlignTop;
    flags |= obj.alignment == Alignment::Center ? Qt::AlignHCenter
             : obj.alignment == Alignment::Right ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    if (obj.wordWrap) flags |= Qt::TextWordWrap;
    const QRectF scaled(r.x() * kTextUnits, r.y() * kTextUnits, r.width() * kTextUnits, r.height() * kTextUnits);
    p->drawText(scaled, flags, obj.text);
    p->restore();
}

}  // namespace

// --- ObjectItem ---

ObjectItem::ObjectItem(DesignScene* scene, ObjectRef ref, const ReportObject& obj, QPointF bandOrigin)
    : scene_(scene), ref_(ref), obj_(obj), origin_(bandOrigin)
{
    // The item sits at its band's top left corner, so obj_.rect and the positions of its mouse
    // events are both band coordinates. Moving the item therefore leaves obj_.rect unchanged.
    setPos(bandOrigin);
    // ItemIsMovable is not set, since the scene positions dragged items itself to snap them and
    // keep a group together.
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setAcceptHoverEvents(true);
    // Later objects of a band lie over earlier ones, and every object lies over bands and page.
    setZValue(ref.index);
    // Text in a symbol font cannot be read on the page; the tool tip shows what it says.
    QString tip = obj.name;
    if (obj.kind == ObjectKind::Text) tip += QStringLiteral(": ") + obj.text.left(200);
    if (obj.kind == ObjectKind::Picture) tip += QStringLiteral(": [") + obj.field + u']';
    setToolTip(tip);
}

// Adds the item's position to its band rectangle, so during a move the result already includes the
// distance dragged.
QRectF ObjectItem::PageRect() const
{
    return obj_.rect.normalized().translated(pos());
}

// Handles are centred on the outline and reach past it. The margin is there even when the item is
// not selected.
QRectF ObjectItem::boundingRect() const
{
    const double h = scene_->HandleMm();
    return obj_.rect.normalized().adjusted(-h, -h, h, h);
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    // A rectangle may have negative width or height, notably for lines; normalizing gives the area
    // it covers.
    const QRectF r = obj_.rect.normalized();
    if (obj_.kind == ObjectKind::Line) {
        // A line is picked within a few pixels of it.
        QPainterPath line;
        line.moveTo(obj_.rect.topLeft());
        line.lineTo(obj_.rect.bottomRight());
        QPainterPathStroker stroker;
        // The stroke is at least 6 pixels wide, so a thin line is hit within 3 pixels on either
        // side at any zoom.
        stroker.setWidth(std::max(obj_.lineWidthMm, 6 * scene_->MmPerPixel()));
        path = stroker.createStroke(line);
    } else {
        path.addRect(r);
    }
    if (isSelected()) {
        // The outer half of each handle lies outside the object, so without these squares a press
        // there would miss the item.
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
            // Text without a frame still gets a dotted outline here, one pixel wide, to show where
            // its box ends.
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
        // A temporary object carries the caption through PaintText, so it is wrapped, centred and
        // clipped like ordinary text.
        ReportObject label;
        label.text = obj_.field.isEmpty() ? QStringLiteral("(нет поля)") : QStringLiteral("[%1]").arg(obj_.field);
        label.fontSize = 8;
        label.alignment = Alignment::Center;
        label.wordWrap = true;
        PaintText(p, label, r.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
    case ObjectKind::Line:
        p->setPen(QPen(Qt::black, obj_.lineWidthMm, Qt::SolidLine, Qt::FlatCap));
        // Uses the rectangle as stored. Normalizing would turn a line from (0, 10) to (20, 0) into
        // the other diagonal, from (0, 0) to (20, 10).
        p->drawLine(QLineF(obj_.rect.topLeft(), obj_.rect.bottomRight()));
        break;
    }
    if (isSelected()) {
        const double px = 1 / Scale(p);
        // Handles are drawn 7 pixels wide whatever the zoom.
        const double h = 3.5 * px;
        if (obj_.kind != ObjectKind::Line) {
            p->setPen(QPen(kSelection, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
        // With several objects selected, the first in the document's list is marked by filled
        // handles. A single selected object keeps white ones.
        const bool anchor = !scene_->Document()->CurrentSelection().objects.empty() &&
                            scene_->Document()->CurrentSelection().objects.front() == ref_ &&
                            scene_->Document()->CurrentSelection().objects.size() > 1;
        p->setPen(QPen(kSelection, 0));
        p->setBrush(anchor ? QBrush(kSelection) : QBrush(Qt::white));
        for (const QPointF& c : Handles()) p->drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
    }
}

// The order is a contract with ResizedRect and the cursor table: boxes run clockwise from the top
// left, 0 to 7, with corners on even numbers; a line has 0 for its start and 1 for its end.
std::vector<QPointF> ObjectItem::Handles() const
{
    if (obj_.kind == ObjectKind::Line) return {obj_.rect.topLeft(), obj_.rect.bottomRight()};
    const QRectF r = obj_.rect.normalized();
    const double cx = r.center().x();
    const double cy = r.center().y();
    return {r.topLeft(), {cx, r.top()},    r.topRight(),   {r.right(), cy},
            r.bottomRight(), {cx, r.bottom()}, r.bottomLeft(), {r.left(), cy}};
}

// Takes band coordinates and returns an index into Handles, or -1 if none is near. The tolerance
// keeps a point exactly on a handle's border inside it.
int ObjectItem::HandleAt(QPointF bandPos) const
{
    const double h = scene_->HandleMm() / 2 + 1e-9;
    const auto handles = Handles();
    // The last handle wins, so a zero-size box still offers its bottom-right corner to grow from.
    for (int i = int(handles.size()) - 1; i >= 0; --i) {
        const QPointF d = bandPos - handles[size_t(i)];
        if (std::abs(d.x()) <= h && std::abs(d.y()) <= h) return i;
    }
    return -1;
}

// The index must be valid for this kind of object, below 2 for a line and below 8 otherwise; at()
// throws for anything else.
QPointF ObjectItem::HandlePagePos(int i) const
{
    return Handles().at(size_t(i)) + pos();
}

// Works from the rectangle at the start of the drag, so snapping errors do not add up and a handle
// keeps its meaning after the box flips over. On a 1 mm grid, a 20 x 10 box at (10, 10) with
// handle 4 dragged to (35.2, 24.9) becomes 25 x 15.
QRectF ObjectItem::ResizedRect(int handle, QPointF bandPos) const
{
    const QPointF p(scene_->Snap(bandPos.x()), scene_->Snap(bandPos.y()));
    QRectF r = startRect_;
    if (obj_.kind == ObjectKind::Line) {
        // Moves one end and leaves the other in place. The result is not normalized, because the
        // signs hold the line's direction.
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
    // Dragging an edge past its opposite gives a negative size: left at 10 and right dragged to 4
    // becomes a box from 4 to 10.
    return r.normalized();
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    mode_ = Mode::None;
    // Handles work only on an item that is already selected; with Ctrl held the press goes to the
    // base class for its multiple selection.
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
    // The base class goes first so that the selection is up to date before the press can turn into
    // a move.
    QGraphicsObject::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        mode_ = Mode::Press;
        // Kept in scene coordinates, because the item's own coordinate system moves along with it
        // during a drag.
        pressPos_ = e->scenePos();
    }
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (mode_ == Mode::Resize) {
        prepareGeometryChange();
        // Changes only this item's copy of the object; the document learns of it on release.
        obj_.rect = ResizedRect(handle_, e->pos());
        update();
        return;
    }
    if (mode_ == Mode::Press) {
        // A few pixels of jitter in a click is not a move.
        const QPointF d = e->scenePos() - pressPos_;
        if (std::hypot(d.x(), d.y()) < 3 * scene_->MmPerPixel()) return;
        // BeginMove collects selected items only, so an item that is still unselected, as after a
        // Ctrl press, has to join first.
        if (!isSelected()) setSelected(true);
        mode_ = Mode::Move;
        scene_->BeginMove(this);
    }
    // Passes the whole distance since the press, not the step since the last event.
    if (mode_ == Mode::Move) scene_->DragMove(e->scenePos() - pressPos_);
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    // The mode is cleared first, because the Finish calls below take this item out of the scene.
    // It stays alive until the event is over, since Rebuild deletes it later.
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
    // A press that never became a drag ends as a plain click, which the base class completes.
    QGraphicsObject::mouseReleaseEvent(e);
}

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
            // Indexed like Handles; opposite handles share a cursor, such as 0 and 4 on the
            // falling diagonal.
            static const Qt::CursorShape kShapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            shape = kShapes[h];
        }
    }
    setCursor(shape);
}

// ItemSelectedChange arrives before the selected state flips, so the scene is warned while the old
// shape still holds.
QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Handles widen the shape of a selected item.
    if (change == ItemSelectedChange) prepareGeometryChange();
    return QGraphicsObject::itemChange(change, value);
}

// --- DesignScene ---

DesignScene::DesignScene(DesignDocument* doc, QObject* parent) : QGraphicsScene(parent), doc_(doc)
{
    // The three connections form a loop: template changes rebuild the items, document selection is
    // shown on them, and selecting items is reported back. OnSceneSelection breaks the loop by
    // returning while rebuilding_ is set.
    connect(doc_, &DesignDocument::templateChanged, this, &DesignScene::Rebuild);
    connect(doc_, &DesignDocument::selectionChanged, this, &DesignScene::ShowDocumentSelection);
    connect(this, &QGraphicsScene::selectionChanged, this, &DesignScene::OnSceneSelection);
    Rebuild();
}

DesignScene::~DesignScene()
{
    // The base class destroys the items and reports each one leaving the selection; by then this
    // part of the scene is gone, so nothing may listen any more.
    rebuilding_ = true;
    // Cuts only the connections from the scene to its own slots.
    disconnect(this, nullptr, this, nullptr);
    items_.clear();
    decor_.clear();
}

void DesignScene::SetGrid(double stepMm, bool snap)
{
    // A step of zero or less becomes 1 mm, because Snap divides by it and the grid drawing doubles
    // it until it is wide enough.
    gridStep_ = stepMm > 0 ? stepMm : 1.0;
    snap_ = snap;
    update();
    emit gridChanged();
}

// Rounds to the nearest grid line, or to a tenth of a millimetre with snapping off. On a 5 mm grid
// 12.4 becomes 10; without snapping 12.34 becomes 12.3.
double DesignScene::Snap(double mm) const
{
    if (!snap_) return RoundMm(std::round(mm * 10) / 10);
    return RoundMm(std::round(mm / gridStep_) * gridStep_);
}

void DesignScene::SetMmPerPixel(double mmPerPixel)
{
    // Ignoring an unchanged value avoids a needless rebuild, which would also abandon a drag in
    // progress.
    if (mmPerPixel <= 0 || mmPerPixel == mmPerPixel_) return;
    mmPerPixel_ = mmPerPixel;
    Rebuild();  // handle sizes are part of the items' geometry
}

void DesignScene::SetInsertTool(const QString& payload)
{
    // An empty payload means no tool. Setting the same tool again is silent, so listeners are told
    // only of real changes.
    if (tool_ == payload) return;
    tool_ = payload;
    for (QGraphicsView* v : views()) v->viewport()->setCursor(tool_.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
    emit insertToolChanged(tool_);
}

// Understands "text", "line", "field:NAME", "variable:NAME" and "picture" with an optional
// ":FIELD". The point becomes the new object's top left corner after snapping and clamping.
// Returns false, with the document untouched, for other payloads and for a field or variable
// without a name.
bool DesignScene::InsertAt(const QString& payload, QPointF pagePos)
{
    ReportObject obj;
    QSizeF size(40, 6);
    if (payload == u"text") {
        obj.kind = ObjectKind::Text;
        obj.text = QStringLiteral("Текст");
    } else if (payload.startsWith(u"field:") || payload.startsWith(u"variable:")) {
        // Takes everything after the first colon, so "field:A:B" yields the name "A:B".
        const QString name = payload.section(u':', 1);
        if (name.isEmpty()) return false;
        obj.kind = ObjectKind::Text;
        obj.text = QStringLiteral("[%1]").arg(name);
    } else if (payload.startsWith(u"picture")) {
        obj.kind = ObjectKind::Picture;
        // The field may be empty; the object is still inserted and painted with a placeholder
        // caption.
        obj.field = payload.section(u':', 1);
        size = QSizeF(30, 30);
    } else if (payload == u"line") {
        obj.kind = ObjectKind::Line;
        // Zero height makes a horizontal line.
        size = QSizeF(40, 0);
    } else {
        return false;
    }
    ReportTemplate after = doc_->Template();
    BandKind kind = BandKind::MasterData;
    QPointF origin;
    if (const BandGeometry* band = geo_.NearestBand(pagePos.y())) {
        kind = band->kind;
        origin = band->area.topLeft();
    } else {
        // An empty report: the first object brings a data band along.
        after.EnsureBand(kind).heightMm = 20;
        // geo_ describes the document before the new band, so the changed copy is laid out afresh.
        // The corner is copied within this statement, while the temporary layout still exists.
        origin = LayOut(after).Find(kind)->area.topLeft();
    }
    const Band& band = *after.FindBand(kind);
    QPointF at(Snap(pagePos.x() - origin.x()), Snap(pagePos.y() - origin.y()));
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    at.setX(std::clamp(at.x(), 0.0, std::max(0.0, geo_.body.width() - size.width())));
    // In a 20 mm band a 6 mm high text dropped at 18 mm moves up to 14 mm. In a band lower than
    // the object it starts at 0 and sticks out at the bottom.
    at.setY(std::clamp(at.y(), 0.0, std::max(0.0, band.heightMm - size.height())));
    obj.rect = QRectF(at, size);
    obj.name = FreeName(after, DefaultNamePrefix(obj.kind));
    const Selection sel = InsertObjects(after, kind, {obj});
    doc_->Change(QStringLiteral("Вставка объекта"), std::move(after), sel);
    return true;
}

// Returns null when no item has this ref. The pointer must not be kept across a rebuild, which
// replaces the items.
ObjectItem* DesignScene::ItemFor(ObjectRef ref) const
{
    for (ObjectItem* item : items_)
        if (item->Ref() == ref) return item;
    return nullptr;
}

std::vector<ObjectItem*> DesignScene::ObjectItems() const
{
    return items_;
}

void DesignScene::Rebuild()
{
    // Removing a selected item reports a selection change; without the flag, OnSceneSelection
    // would write the shrinking selection into the document.
    rebuilding_ = true;
    // The drag state points at items that are about to go, so a move in progress ends here.
    anchor_ = nullptr;
    moving_.clear();
    // Items may be in the middle of their own mouse handler (a drag ends with a rebuild), so they
    // leave the scene now and are deleted once the event is over.
    for (ObjectItem* item : items_) {
        removeItem(item);
        item->deleteLater();
    }
    items_.clear();
    for (QGraphicsItem* item : decor_) {
        removeItem(item);
        // The cast holds because decor_ receives only page and band items, both QGraphicsObjects;
        // deleteLater needs the QObject side.
        static_cast<QGraphicsObject*>(item)->deleteLater();
    }
    decor_.clear();

    const ReportTemplate& tpl = doc_->Template();
    geo_ = LayOut(tpl);
    auto* page = new PageItem(tpl);
    addItem(page);
    decor_.append(page);
    for (const BandGeometry& g : geo_.bands) {
        // The layout was made from this same template, so the band is expected to be found and the
        // result is not checked.
        const Band& band = *tpl.FindBand(g.kind);
        auto* bandItem = new BandItem(this, g, band);
        addItem(bandItem);
        decor_.append(bandItem);
        for (int i = 0; i < int(band.objects.size()); ++i) {
            // A ref is the band kind plus the position in its list, so it names an object only for
            // the template it was built from.
            auto* item = new ObjectItem(this, ObjectRef{g.kind, i}, band.objects[size_t(i)], g.area.topLeft());
            addItem(item);
            items_.push_back(item);
        }
    }
    setSceneRect(geo_.sheet.adjusted(-10, -10, 10, 10));
    rebuilding_ = false;
    // New items start unselected, so the document's selection has to be put back on them.
    ShowDocumentSelection();
}

void DesignScene::ShowDocumentSelection()
{
    // The old value is restored at the end rather than set to false, so a call made while the flag
    // is already set does not lift the guard early.
    const bool was = rebuilding_;
    rebuilding_ = true;
    const Selection& sel = doc_->CurrentSelection();
    for (ObjectItem* item : items_) {
        const bool picked = std::find(sel.objects.begin(), sel.objects.end(), item->Ref()) != sel.objects.end();
        if (item->isSelected() != picked) item->setSelected(picked);
        // Repainted even if its selected state did not change, because the filled handles may have
        // moved to another object. The bands below need it for their caption colour.
        item->update();
    }
    for (QGraphicsItem* item : decor_) item->update();
    rebuilding_ = was;
}

void DesignScene::OnSceneSelection()
{
    if (rebuilding_) return;
    std::vector<ObjectRef> now;
    for (ObjectItem* item : items_)
        if (item->isSelected()) now.push_back(item->Ref());
    // Objects already selected keep their order and new ones are added at the end, so the first
    // one stays the anchor: with B, A in the document and C added, the result is B, A, C. The band
    // stays unset, so this also drops a picked band.
    Selection sel;
    for (const ObjectRef& r : doc_->CurrentSelection().objects)
        if (std::find(now.begin(), now.end(), r) != now.end()) sel.objects.push_back(r);
    for (const ObjectRef& r : now)
        if (std::find(sel.objects.begin(), sel.objects.end(), r) == sel.objects.end()) sel.objects.push_back(r);
    doc_->Select(sel);
}

void DesignScene::SelectBand(BandKind kind)
{
    // Clearing the items would otherwise send the document an empty selection just before the one
    // with the band.
    rebuilding_ = true;
    clearSelection();
    rebuilding_ = false;
    Selection sel;
    sel.band = kind;
    doc_->Select(sel);
}

void DesignScene::BeginMove(ObjectItem* anchor)
{
    anchor_ = anchor;
    anchorStart_ = anchor->PageRect().topLeft() - anchor->pos();  // band coordinates
    // Records where each selected item starts; DragMove offsets these positions instead of the
    // current ones.
    moving_.clear();
    for (ObjectItem* item : items_)
        if (item->isSelected()) moving_.push_back({item, item->pos()});
    delta_ = {};
}

void DesignScene::DragMove(QPointF delta)
{
    // A rebuild in mid-drag clears the anchor, and later mouse moves then do nothing.
    if (!anchor_) return;
    // The anchor's corner lands on the grid; the others keep their distance to it.
    const QPointF target(Snap(anchorStart_.x() + delta.x()), Snap(anchorStart_.y() + delta.y()));
    // The distance is corrected by the anchor's snapping: a corner at 12.3 dragged by 4 on a 5 mm
    // grid lands on 15, so all selected items move by 2.7.
    delta_ = target - anchorStart_;
    for (auto& [item, start] : moving_) item->setPos(start + delta_);
}

void DesignScene::FinishMove()
{
    const QPointF delta = delta_;
    anchor_ = nullptr;
    moving_.clear();
    // Nothing moved, so the items are made anew from the document and no change is recorded.
    if (delta.isNull()) {
        Rebuild();
        return;
    }
    ReportTemplate after = doc_->Template();
    // The selection returned here, not the old one, goes with the changed template.
    const Selection sel = MoveObjects(after, doc_->CurrentSelection(), delta, true);
    doc_->Change(QStringLiteral("Перемещение"), std::move(after), sel);
}

void DesignScene::FinishResize(ObjectRef ref, const QRectF& rect)
{
    ReportTemplate after = doc_->Template();
    const Selection sel = ResizeObject(after, doc_->CurrentSelection(), ref, rect);
    // Compares whole templates, so a drag that leaves the object as it was makes no change in the
    // document.
    if (after == doc_->Template()) {
        Rebuild();  // the drag ended where it began (after rounding): put the item back
        return;
    }
    doc_->Change(QStringLiteral("Размер"), std::move(after), sel);
}

void DesignScene::FinishBandHeight(BandKind kind, double heightMm)
{
    ReportTemplate after = doc_->Template();
    // Guards the lower limit again, whatever the caller passes. Afterwards the band is the
    // selection and any picked objects are dropped.
    after.EnsureBand(kind).heightMm = RoundMm(std::max(0.0, heightMm));
    Selection sel;
    sel.band = kind;
    doc_->Change(QStringLiteral("Высота полосы"), std::move(after), sel);
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (!tool_.isEmpty() && e->button() == Qt::LeftButton) {
        // Copied because SetInsertTool clears tool_. The tool works for one click and is put away
        // even if the insertion fails.
        const QString tool = tool_;
        SetInsertTool({});
        InsertAt(tool, e->scenePos());
        e->accept();
        return;
    }
    // With a tool active, a right click only puts it away and does not reach the items.
    if (!tool_.isEmpty() && e->button() == Qt::RightButton) {
        SetInsertTool({});
        e->accept();
        return;
    }
    QGraphicsScene::mousePressEvent(e);
    // A press on the bare page drops a picked band (objects are dropped by the scene itself).
    if (!e->isAccepted() && doc_->CurrentSelection().band) doc_->Select({});
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent* e)
{
    if (e->mimeData()->hasFormat(QLatin1String(kItemMime)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* e)
{
    // The base class would ignore the move unless an item under the pointer accepts drops, and
    // none here does, so the format is checked again.
    dragEnterEvent(e);
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent* e)
{
    if (!e->mimeData()->hasFormat(QLatin1String(kItemMime))) {
        e->ignore();
        return;
    }
    const QString payload = QString::fromUtf8(e->mimeData()->data(QLatin1String(kItemMime)));
    // A payload that InsertAt refuses leaves the event ignored, so the drag source does not see it
    // as a completed drop.
    if (InsertAt(payload, e->scenePos()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x80, 0x86, 0x8c));
}

// --- DesignView ---

DesignView::DesignView(DesignScene* scene, QWidget* parent) : QGraphicsView(scene, parent), scene_(scene)
{
    setDragMode(QGraphicsView::RubberBandDrag);
    // Touching an object's shape with the rubber band is enough; it need not be enclosed.
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAcceptDrops(true);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Sets the first transform and gives the scene its pixel size, on which handle sizes depend.
    SetZoom(1.0);
}

// Zoom 1 shows real size by the screen's logical resolution: at 96 dpi that is about 3.78 pixels
// per mm, or 0.265 mm per pixel. Values outside 0.25 to 8 are clamped, and a changed scale
// rebuilds the scene.
void DesignView::SetZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 8.0);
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
        // Escape undoes one thing at a time: first the insert tool, then the selection, and only
        // then does the key go to the base class.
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
    // Without selected objects the arrows keep their usual meaning in the view, scrolling.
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
            // The top left corner stays put while the right and bottom edges move.
            rect.setWidth(rect.width() + d.x());
            rect.setHeight(rect.height() + d.y());
            // A box stops at zero: 0.5 mm wide less 1 mm gives 0. A line may go negative, which
            // turns its direction.
            if (obj->kind != ObjectKind::Line) rect.setSize(rect.size().expandedTo(QSizeF(0, 0)));
            obj->rect = RoundRect(rect);
        }
        doc->Change(QStringLiteral("Размер"), std::move(after), sel, QStringLiteral("nudge-size"));
    } else {
        const Selection next = MoveObjects(after, sel, d, false);
        doc->Change(QStringLiteral("Сдвиг"), std::move(after), next, QStringLiteral("nudge"));
    }
    e->accept();
}

void DesignView::mouseMoveEvent(QMouseEvent* e)
{
    QGraphicsView::mouseMoveEvent(e);
    const QPointF p = mapToScene(e->position().toPoint());
    // Over a band the position is counted from the top left of its area, the same coordinates its
    // objects use; elsewhere it is counted on the page.
    if (const BandGeometry* band = scene_->Geometry().BandAt(p.y())) {
        const QPointF local = p - band->area.topLeft();
        emit pointerMoved(QStringLiteral("%1: %2; %3 мм")
                              .arg(BandTitle(band->kind), QString::number(local.x(), 'f', 1),
                                   QString::number(local.y(), 'f', 1)));
    } else {
        emit pointerMoved(QStringLiteral("Страница: %1; %2 мм")
                              .arg(QString::number(p.x(), 'f', 1), QString::number(p.y(), 'f', 1)));
    }
}

void DesignView::contextMenuEvent(QContextMenuEvent* e)
{
    // As in other editors, a right click on an object outside the selection picks that object.
    DesignDocument* doc = scene_->Document();
    for (QGraphicsItem* item : items(e->pos())) {
        // Bands and the page are in the list too; the type check is what makes the cast below
        // valid.
        if (item->type() != ObjectItem::Type) continue;
        const ObjectRef ref = static_cast<ObjectItem*>(item)->Ref();
        const auto& picked = doc->CurrentSelection().objects;
        // If the object is already selected the whole selection stays, so the menu can act on
        // several objects.
        if (std::find(picked.begin(), picked.end(), ref) == picked.end()) doc->Select(Selection{{ref}, {}});
        break;
    }
    // Sent wherever the click lands, on the empty page too, with the position in screen
    // coordinates.
    emit contextMenuRequested(e->globalPos());
    e->accept();
}

void DesignView::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // The factors 1.25 and 0.8 are inverses, so one step in and one step out return to the
        // same zoom unless a limit was reached.
        SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
        e->accept();
        return;
    }
    QGraphicsView::wheelEvent(e);
}

}  // namespace report::designer
