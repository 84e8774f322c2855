// The designer's palette: objects, fields and variables to drag onto the page.
#pragma once

#include "designer/namelists.h"

#include <QTreeWidget>

class QMimeData;

namespace report::designer {

// Objects, fields and variables, each dragged onto a band (or picked, then clicked on a band).
class Palette : public QTreeWidget {
    Q_OBJECT
public:
    explicit Palette(QWidget* parent = nullptr);
    void SetNames(const NameLists& names, const QString& pictureField);
    // The payload of an entry (see kItemMime); empty for group headers.
    static QString PayloadOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* FindEntry(const QString& payload) const;
    QMimeData* MimeFor(const QString& payload) const;

signals:
    void toolPicked(const QString& payload);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

}  // namespace report::designer
