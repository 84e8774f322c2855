// A one-line label that, too narrow for its text (or cut by its window's edge), ends it with "…"
// and shows the whole text as its tool tip. Its size hint stays that of the whole text, so a
// layout still offers it room.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the label's present width, within its parent.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int TextWidth() const;
};
