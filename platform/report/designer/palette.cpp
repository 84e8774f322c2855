/*
 * Fills a tree with things that can be put on a report, each carrying a payload string that says
 * what to create. SetNames() rebuilds the whole tree from the current name lists. An entry leaves
 * the palette in one of two ways, both with the same payload: a click or double click emits
 * toolPicked, and a drag packs it as UTF-8 under kItemMime.
 */
#include "designer/palette.h"

#include "designer/designscene.h"

#include <QMimeData>

namespace report::designer {

namespace {

// Holds the payload, such as text, field:NAME or variable:NAME, apart from the visible title.
constexpr int kPayloadRole = Qt::UserRole + 1;

// Headers are enabled but neither selectable nor draggable. The item is created inside the tree
// because setExpanded() has no effect on an item without one.
QTreeWidgetItem* Group(QTreeWidget* tree, const QString& title)
{
    auto* item = new QTreeWidgetItem(tree, {title});
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem* Entry(QTreeWidgetItem* group, const QString& title, const QString& payload)
{
    auto* item = new QTreeWidgetItem(group, {title});
    item->setData(0, kPayloadRole, payload);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

}  // namespace

Palette::Palette(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("palette"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Objects are picked with one click, as on a tool palette; names need a double click, so
        // browsing the list does not arm a tool.
        const QString payload = PayloadOf(item);
        if (payload == u"text" || payload == u"line" || payload.startsWith(u"picture")) emit toolPicked(payload);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString payload = PayloadOf(item);
        if (!payload.isEmpty()) emit toolPicked(payload);
    });
    // Shows the three object tools before any names are known.
    SetNames({}, {});
}

// Clearing deletes every item, so pointers from an earlier FindEntry() are no longer valid after
// this call.
void Palette::SetNames(const NameLists& names, const QString& pictureField)
{
    clear();
    QTreeWidgetItem* objects = Group(this, QStringLiteral("Объекты"));
    Entry(objects, QStringLiteral("Текст"), QStringLiteral("text"));
    // The field to bind travels after the colon; with an empty pictureField the payload is just
    // picture: with nothing behind it.
    Entry(objects, QStringLiteral("Рисунок"), QStringLiteral("picture:") + pictureField);
    Entry(objects, QStringLiteral("Линия"), QStringLiteral("line"));
    for (const NameLists::Link& link : names.links) {
        QTreeWidgetItem* group =
            Group(this, link.name.isEmpty() ? QStringLiteral("Поля") : QStringLiteral("Поля: %1").arg(link.name));
        if (link.fields.isEmpty()) {
            auto* none = new QTreeWidgetItem(group, {QStringLiteral("(набор данных не открыт)")});
            // With no flags the note cannot be clicked or dragged, and it has no payload.
            none->setFlags(Qt::NoItemFlags);
        }
        for (const QString& f : link.fields) Entry(group, f, QStringLiteral("field:") + f);
    }
    if (!names.variables.isEmpty()) {
        QTreeWidgetItem* group = Group(this, QStringLiteral("Переменные"));
        for (const QString& v : names.variables) Entry(group, v, QStringLiteral("variable:") + v);
    }
    if (!names.builtins.isEmpty()) {
        QTreeWidgetItem* group = Group(this, QStringLiteral("Системные"));
        // Built-in names share the variable: prefix, so the payload does not tell them from report
        // variables.
        for (const QString& v : names.builtins) Entry(group, v, QStringLiteral("variable:") + v);
        group->setExpanded(false);
    }
}

QString Palette::PayloadOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPayloadRole).toString() : QString();
}

// Compares the whole payload, case included. When two links have a field of the same name, the
// first group's entry is returned.
QTreeWidgetItem* Palette::FindEntry(const QString& payload) const
{
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (PayloadOf(group->child(i)) == payload) return group->child(i);
    }
    return nullptr;
}

// The caller owns the returned object.
QMimeData* Palette::MimeFor(const QString& payload) const
{
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kItemMime), payload.toUtf8());
    return mime;
}

// A null result makes Qt drop the drag. One item is enough, since the palette allows only a single
// selection.
QMimeData* Palette::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty() || PayloadOf(items.front()).isEmpty()) return nullptr;
    return MimeFor(PayloadOf(items.front()));
}

QStringList Palette::mimeTypes() const { return {QLatin1String(kItemMime)}; }

}  // namespace report::designer
