/*
 * Keeps graphics items in step with the document's template and turns mouse gestures and drops
 * into changes to it. Rebuild throws away the items and makes new ones from the template, then
 * restores the selection from the document. Selection runs both ways between scene and document,
 * and the rebuilding_ flag stops one direction from echoing into the other. A move goes through
 * BeginMove, DragMove and FinishMove in that order. Edits work on a copy of the template and pass
 * it to the document together with the selection to show afterwards.
 */
#include "designer/designscene.h"

#include "designer/banditem.h"
#include "designer/pageitem.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report::designer {

DesignScene::DesignScene(DesignDocument* doc, QObject* parent) : QGraphicsScene(parent), doc_(doc)
{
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
    disconnect(this, nullptr, this, nullptr);
    items_.clear();
    decor_.clear();
}

// A step of zero or less falls back to 1 mm, because Snap divides by the step.
void DesignScene::SetGrid(double stepMm, bool snap)
{
    gridStep_ = stepMm > 0 ? stepMm : 1.0;
    snap_ = snap;
    update();
    emit gridChanged();
}

// With a 5 mm grid, 12.4 gives 10 and 12.6 gives 15; with snapping off, values round to 0.1 mm.
// The input must be relative to a band's corner for the result to sit on that band's grid.
double DesignScene::Snap(double mm) const
{
    if (!snap_) return RoundMm(std::round(mm * 10) / 10);
    return RoundMm(std::round(mm / gridStep_) * gridStep_);
}

void DesignScene::SetMmPerPixel(double mmPerPixel)
{
    if (mmPerPixel <= 0 || mmPerPixel == mmPerPixel_) return;
    mmPerPixel_ = mmPerPixel;
    Rebuild();  // handle sizes are part of the items' geometry
}

void DesignScene::SetInsertTool(const QString& payload)
{
    if (tool_ == payload) return;
    tool_ = payload;
    for (QGraphicsView* v : views()) v->viewport()->setCursor(tool_.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
    emit insertToolChanged(tool_);
}

// Works out the object, then its band, then a position inside that band. The name is chosen
// against the copied template before the object joins it.
bool DesignScene::InsertAt(const QString& payload, QPointF pagePos)
{
    ReportObject obj;
    QSizeF size(40, 6);
    if (payload == u"text") {
        obj.kind = ObjectKind::Text;
        obj.text = QStringLiteral("Текст");
    } else if (payload.startsWith(u"field:") || payload.startsWith(u"variable:")) {
        // Takes everything after the first colon, so a name that itself contains colons stays
        // whole.
        const QString name = payload.section(u':', 1);
        if (name.isEmpty()) return false;
        obj.kind = ObjectKind::Text;
        obj.text = QStringLiteral("[%1]").arg(name);
    } else if (payload.startsWith(u"picture")) {
        obj.kind = ObjectKind::Picture;
        obj.field = payload.section(u':', 1);
        size = QSizeF(30, 30);
    } else if (payload == u"line") {
        obj.kind = ObjectKind::Line;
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
        // The current geometry has no band to measure from, so the copy is laid out with its new
        // band to get the corner.
        origin = LayOut(after).Find(kind)->area.topLeft();
    }
    const Band& band = *after.FindBand(kind);
    QPointF at(Snap(pagePos.x() - origin.x()), Snap(pagePos.y() - origin.y()));
    // The inner max keeps the upper bound from falling below zero, which std::clamp requires. A 30
    // mm picture in a 20 mm band would give -10, so it lands at the band's top. Clamping comes
    // after snapping, so an object pushed back from an edge may sit off the grid.
    at.setX(std::clamp(at.x(), 0.0, std::max(0.0, geo_.body.width() - size.width())));
    at.setY(std::clamp(at.y(), 0.0, std::max(0.0, band.heightMm - size.height())));
    obj.rect = QRectF(at, size);
    obj.name = FreeName(after, DefaultNamePrefix(obj.kind));
    const Selection sel = InsertObjects(after, kind, {obj});
    doc_->Change(QStringLiteral("Вставка объекта"), std::move(after), sel);
    return true;
}

// Returns null when no item has this ref. The pointer goes stale with the next Rebuild, so callers
// should keep the ref instead.
ObjectItem* DesignScene::ItemFor(ObjectRef ref) const
{
    for (ObjectItem* item : items_)
        if (item->Ref() == ref) return item;
    return nullptr;
}

std::vector<ObjectItem*> DesignScene::ObjectItems() const { return items_; }

void DesignScene::Rebuild()
{
    // Removing a selected item changes the scene's selection; without the flag that would be
    // written back and wipe the document's selection.
    rebuilding_ = true;
    // These point at items about to be deleted, so a move still in progress ends here.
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
        // The cast relies on decor_ holding only QGraphicsObject types, here the page and band
        // items.
        static_cast<QGraphicsObject*>(item)->deleteLater();
    }
    decor_.clear();

    const ReportTemplate& tpl = doc_->Template();
    geo_ = LayOut(tpl);
    auto* page = new PageItem(tpl);
    addItem(page);
    decor_.append(page);
    for (const BandGeometry& g : geo_.bands) {
        const Band& band = *tpl.FindBand(g.kind);
        auto* bandItem = new BandItem(this, g, band);
        addItem(bandItem);
        decor_.append(bandItem);
        for (int i = 0; i < int(band.objects.size()); ++i) {
            // The ref is the band kind plus the index in that band, so it fits only the template
            // this item was built from.
            auto* item = new ObjectItem(this, ObjectRef{g.kind, i}, band.objects[size_t(i)], g.area.topLeft());
            addItem(item);
            items_.push_back(item);
        }
    }
    setSceneRect(geo_.sheet.adjusted(-10, -10, 10, 10));
    rebuilding_ = false;
    ShowDocumentSelection();
}

void DesignScene::ShowDocumentSelection()
{
    // Saves the old value instead of assuming false, so a call made while the flag is already set
    // leaves it set.
    const bool was = rebuilding_;
    rebuilding_ = true;
    const Selection& sel = doc_->CurrentSelection();
    for (ObjectItem* item : items_) {
        const bool picked = std::find(sel.objects.begin(), sel.objects.end(), item->Ref()) != sel.objects.end();
        if (item->isSelected() != picked) item->setSelected(picked);
        item->update();
    }
    for (QGraphicsItem* item : decor_) item->update();
    rebuilding_ = was;
}

// Keeps the document's order for objects still selected and appends new ones in item order. If the
// document holds B, A and the scene now has A, B, C selected, the result is B, A, C. The new
// selection carries no band, so a picked band is dropped.
void DesignScene::OnSceneSelection()
{
    if (rebuilding_) return;
    std::vector<ObjectRef> now;
    for (ObjectItem* item : items_)
        if (item->isSelected()) now.push_back(item->Ref());
    Selection sel;
    for (const ObjectRef& r : doc_->CurrentSelection().objects)
        if (std::find(now.begin(), now.end(), r) != now.end()) sel.objects.push_back(r);
    for (const ObjectRef& r : now)
        if (std::find(sel.objects.begin(), sel.objects.end(), r) == sel.objects.end()) sel.objects.push_back(r);
    doc_->Select(sel);
}

void DesignScene::SelectBand(BandKind kind)
{
    // Muted so that clearing the objects doesn't send the document an empty selection just before
    // the band's.
    rebuilding_ = true;
    clearSelection();
    rebuilding_ = false;
    Selection sel;
    sel.band = kind;
    doc_->Select(sel);
}

// Only items already selected move, so the selection must be settled before this call. Their start
// positions are stored for DragMove to offset from.
void DesignScene::BeginMove(ObjectItem* anchor)
{
    anchor_ = anchor;
    anchorStart_ = anchor->PageRect().topLeft() - anchor->pos();  // band coordinates
    moving_.clear();
    for (ObjectItem* item : items_)
        if (item->isSelected()) moving_.push_back({item, item->pos()});
    delta_ = {};
}

// The delta is the total since the drag began, so rounding doesn't build up. On a 5 mm grid an
// anchor at 12 dragged by 4 aims for 16 and snaps to 15; each moving item then shifts by 3.
void DesignScene::DragMove(QPointF delta)
{
    if (!anchor_) return;
    // The anchor's corner lands on the grid; the others keep their distance to it.
    const QPointF target(Snap(anchorStart_.x() + delta.x()), Snap(anchorStart_.y() + delta.y()));
    delta_ = target - anchorStart_;
    for (auto& [item, start] : moving_) item->setPos(start + delta_);
}

void DesignScene::FinishMove()
{
    const QPointF delta = delta_;
    anchor_ = nullptr;
    moving_.clear();
    // A click, or a drag that snapped back to its start, rebuilds without handing the document a
    // change.
    if (delta.isNull()) {
        Rebuild();
        return;
    }
    ReportTemplate after = doc_->Template();
    const Selection sel = MoveObjects(after, doc_->CurrentSelection(), delta, true);
    doc_->Change(QStringLiteral("Перемещение"), std::move(after), sel);
}

void DesignScene::FinishResize(ObjectRef ref, const QRectF& rect)
{
    ReportTemplate after = doc_->Template();
    const Selection sel = ResizeObject(after, doc_->CurrentSelection(), ref, rect);
    if (after == doc_->Template()) {
        Rebuild();  // the drag ended where it began (after rounding): put the item back
        return;
    }
    doc_->Change(QStringLiteral("Размер"), std::move(after), sel);
}

void DesignScene::FinishBandHeight(BandKind kind, double heightMm)
{
    ReportTemplate after = doc_->Template();
    // Dragging the edge above the band's top gives a negative height, which becomes zero.
    after.EnsureBand(kind).heightMm = RoundMm(std::max(0.0, heightMm));
    Selection sel;
    sel.band = kind;
    doc_->Change(QStringLiteral("Высота полосы"), std::move(after), sel);
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (!tool_.isEmpty() && e->button() == Qt::LeftButton) {
        // Copied first because disarming clears tool_. The tool serves one click, whether or not
        // the insertion succeeds.
        const QString tool = tool_;
        SetInsertTool({});
        InsertAt(tool, e->scenePos());
        e->accept();
        return;
    }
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

// Accepts on position alone, without asking the items below, since InsertAt finds the nearest band
// itself.
void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* e) { dragEnterEvent(e); }

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent* e)
{
    if (!e->mimeData()->hasFormat(QLatin1String(kItemMime))) {
        e->ignore();
        return;
    }
    const QString payload = QString::fromUtf8(e->mimeData()->data(QLatin1String(kItemMime)));
    // A payload that InsertAt rejects leaves the drop ignored, and the template stays as it was.
    if (InsertAt(payload, e->scenePos()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x80, 0x86, 0x8c));
}

}  // namespace report::designer
