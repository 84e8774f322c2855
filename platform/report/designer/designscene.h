// The page as the designer shows it: a QGraphicsScene in millimetres with the sheet, the bands and
// one item per template object. The scene never edits the template itself while the mouse moves;
// it shows the drag live and hands the finished gesture to the document as one change, after
// which it rebuilds from the document.
#pragma once

#include "designer/document.h"
#include "designer/objectitem.h"

#include <QGraphicsScene>

#include <utility>
#include <vector>

namespace report::designer {

// What the palette and the field list hand to the page (drag and drop, or an armed tool):
// "text", "picture", "line", "field:NAME" or "variable:NAME".
inline constexpr char kItemMime[] = "application/x-barlog-report-item";

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit DesignScene(DesignDocument* doc, QObject* parent = nullptr);
    ~DesignScene() override;

    DesignDocument* Document() const { return doc_; }
    const PageGeometry& Geometry() const { return geo_; }

    // Snapping to a grid of stepMm, measured from each band's corner.
    void SetGrid(double stepMm, bool snap);
    double GridStep() const { return gridStep_; }
    bool SnapOn() const { return snap_; }
    double Snap(double mm) const;
    // The grid step, or a tenth of a millimetre with snapping off: what a nudge moves.
    double NudgeStep() const { return snap_ ? gridStep_ : 0.1; }

    // The view tells the scene its scale, so handles keep their size on the screen.
    void SetMmPerPixel(double mmPerPixel);
    double MmPerPixel() const { return mmPerPixel_; }
    double HandleMm() const { return 7 * mmPerPixel_; }

    // A palette tool that makes the next click on a band insert an object there.
    void SetInsertTool(const QString& payload);
    const QString& InsertTool() const { return tool_; }
    // Inserts the object a payload stands for with its corner at pagePos (in the band there, or
    // the nearest band; a page without bands gets a data band). Returns false for a bad payload.
    bool InsertAt(const QString& payload, QPointF pagePos);

    ObjectItem* ItemFor(ObjectRef ref) const;
    std::vector<ObjectItem*> ObjectItems() const;

    void Rebuild();

    // Gestures from the items.
    void BeginMove(ObjectItem* anchor);
    void DragMove(QPointF delta);  // live, snapped by the anchor
    void FinishMove();
    void FinishResize(ObjectRef ref, const QRectF& rect);
    void FinishBandHeight(BandKind kind, double heightMm);
    void SelectBand(BandKind kind);

signals:
    void insertToolChanged(const QString& payload);
    // A double click on an object: the window opens its editor.
    void editRequested(ObjectRef ref);
    void gridChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void OnSceneSelection();
    void ShowDocumentSelection();

    DesignDocument* doc_;
    PageGeometry geo_;
    double gridStep_ = 1.0;
    bool snap_ = true;
    double mmPerPixel_ = 25.4 / 96;
    QString tool_;
    bool rebuilding_ = false;
    std::vector<ObjectItem*> items_;
    QList<QGraphicsItem*> decor_;
    // A move in progress.
    ObjectItem* anchor_ = nullptr;
    QPointF anchorStart_;
    std::vector<std::pair<ObjectItem*, QPointF>> moving_;
    QPointF delta_;
};

}  // namespace report::designer
