// The view of the designer's page: zoom, the pointer's position, nudging with the keyboard.
#pragma once

#include "designer/designscene.h"

#include <QGraphicsView>

namespace report::designer {

class DesignView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignView(DesignScene* scene, QWidget* parent = nullptr);
    DesignScene* Scene() const { return scene_; }

    void SetZoom(double zoom);  // 1 = the page at its real size on the screen
    double Zoom() const { return zoom_; }

signals:
    void zoomChanged(double zoom);
    // Where the mouse is: the band under it (if any) and the position from that band's corner.
    void pointerMoved(const QString& where);
    // A right click; the selection already covers the object under the mouse.
    void contextMenuRequested(QPoint globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    DesignScene* scene_;
    double zoom_ = 1.0;
};

}  // namespace report::designer
