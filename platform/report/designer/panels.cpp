/*
 * Holds the designer's widgets for choosing and editing: a palette of things to place, a panel for
 * the properties of the selection, an expression editor and a page setup dialog. PropertyPanel
 * shows what DesignDocument has selected and writes each edit back as a changed copy of the whole
 * template. The document's signals then lead to Refresh(), which reloads the fields; the updating_
 * flag keeps that reload from being taken for new edits. Name lists supply the palette's entries,
 * the combo boxes and the names offered in the expression editor.
 */
#include "designer/panels.h"

#include "designer/scene.h"
#include "report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace report::designer {

namespace {

// Marks the data that makes an item usable. Palette entries keep their payload under it and the
// expression editor's list keeps the bare name; headers have nothing there, which is how handlers
// tell them apart.
constexpr int kPayloadRole = Qt::UserRole + 1;

// A header can be expanded but not selected or dragged. It must already belong to the tree when
// setExpanded() is called.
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

// Merges the fields of all links in order, ignoring case, and the first spelling wins: Name, Price
// from one link and NAME, Qty from the next give Name, Price, Qty.
QStringList NameLists::AllFields() const
{
    QStringList out;
    for (const Link& link : links)
        for (const QString& f : link.fields)
            if (!out.contains(f, Qt::CaseInsensitive)) out.append(f);
    return out;
}

// --- Palette ---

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
        // The picture test is by prefix because that payload goes on with a colon and a field
        // name.
        if (payload == u"text" || payload == u"line" || payload.startsWith(u"picture")) emit toolPicked(payload);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString payload = PayloadOf(item);
        if (!payload.isEmpty()) emit toolPicked(payload);
    });
    SetNames({}, {});
}

// May be called again whenever the names change; it deletes all items first, so item pointers must
// not be kept across calls.
void Palette::SetNames(const NameLists& names, const QString& pictureField)
{
    clear();
    QTreeWidgetItem* objects = Group(this, QStringLiteral("Объекты"));
    Entry(objects, QStringLiteral("Текст"), QStringLiteral("text"));
    Entry(objects, QStringLiteral("Рисунок"), QStringLiteral("picture:") + pictureField);
    Entry(objects, QStringLiteral("Линия"), QStringLiteral("line"));
    for (const NameLists::Link& link : names.links) {
        QTreeWidgetItem* group =
            Group(this, link.name.isEmpty() ? QStringLiteral("Поля") : QStringLiteral("Поля: %1").arg(link.name));
        // A link without fields still gets its group, with a note that has no flags and so cannot
        // be picked.
        if (link.fields.isEmpty()) {
            auto* none = new QTreeWidgetItem(group, {QStringLiteral("(набор данных не открыт)")});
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
        for (const QString& v : names.builtins) Entry(group, v, QStringLiteral("variable:") + v);
        // Entry() has filled the group already; only this group starts folded.
        group->setExpanded(false);
    }
}

QString Palette::PayloadOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPayloadRole).toString() : QString();
}

// Looks one level below the headers, which is as deep as SetNames() builds.
QTreeWidgetItem* Palette::FindEntry(const QString& payload) const
{
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (PayloadOf(group->child(i)) == payload) return group->child(i);
    }
    return nullptr;
}

QMimeData* Palette::MimeFor(const QString& payload) const
{
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kItemMime), payload.toUtf8());
    return mime;
}

// Returning null for an entry without a payload means no drag starts. For a real entry the mime
// object passes to Qt along with the drag.
QMimeData* Palette::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty() || PayloadOf(items.front()).isEmpty()) return nullptr;
    return MimeFor(PayloadOf(items.front()));
}

QStringList Palette::mimeTypes() const
{
    return {QLatin1String(kItemMime)};
}

// --- PropertyPanel ---

QDoubleSpinBox* PropertyPanel::MmBox(const QString& name)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(-1000, 1000);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    return box;
}

// Builds three pages in a stack (nothing selected, objects, a band), then connects the fields to
// document changes and the document back to Refresh(). The final Refresh() shows the selection
// that exists already.
PropertyPanel::PropertyPanel(DesignDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("properties"));
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("propertiesCaption"));
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    layout->addWidget(caption_);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    layout->addStretch();

    nonePage_ = new QLabel(QStringLiteral("Выберите объект или заголовок полосы на странице."), this);
    // The casts hold because nonePage_ was created as a QLabel just above.
    static_cast<QLabel*>(nonePage_)->setWordWrap(true);
    static_cast<QLabel*>(nonePage_)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pages_->addWidget(nonePage_);

    // Objects.
    objectPage_ = new QWidget(this);
    auto* form = new QFormLayout(objectPage_);
    form->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    form->addRow(QStringLiteral("Имя"), name_);
    x_ = MmBox(QStringLiteral("x"));
    y_ = MmBox(QStringLiteral("y"));
    width_ = MmBox(QStringLiteral("width"));
    height_ = MmBox(QStringLiteral("height"));
    form->addRow(QStringLiteral("Слева"), x_);
    form->addRow(QStringLiteral("Сверху"), y_);
    form->addRow(QStringLiteral("Ширина"), width_);
    form->addRow(QStringLiteral("Высота"), height_);

    textGroup_ = new QGroupBox(QStringLiteral("Текст"), this);
    auto* textForm = new QFormLayout(textGroup_);
    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("font"));
    textForm->addRow(QStringLiteral("Шрифт"), font_);
    fontSize_ = new QDoubleSpinBox(this);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    fontSize_->setRange(1, 400);
    fontSize_->setDecimals(2);
    fontSize_->setSingleStep(1);
    fontSize_->setSuffix(QStringLiteral(" пт"));
    fontSize_->setKeyboardTracking(false);
    textForm->addRow(QStringLiteral("Размер"), fontSize_);
    bold_ = new QCheckBox(QStringLiteral("Жирный"), this);
    bold_->setObjectName(QStringLiteral("bold"));
    textForm->addRow(QString(), bold_);
    alignment_ = new QComboBox(this);
    alignment_->setObjectName(QStringLiteral("alignment"));
    // The order must match the values of Alignment: the index is cast to the enum when edited and
    // the enum back to an index in Refresh().
    alignment_->addItems({QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа")});
    textForm->addRow(QStringLiteral("Выравнивание"), alignment_);
    frame_ = new QCheckBox(QStringLiteral("Рамка"), this);
    frame_->setObjectName(QStringLiteral("frame"));
    textForm->addRow(QString(), frame_);
    wordWrap_ = new QCheckBox(QStringLiteral("Переносить слова"), this);
    wordWrap_->setObjectName(QStringLiteral("wordWrap"));
    textForm->addRow(QString(), wordWrap_);
    stretch_ = new QCheckBox(QStringLiteral("Растягивать по тексту"), this);
    stretch_->setObjectName(QStringLiteral("stretch"));
    textForm->addRow(QString(), stretch_);
    auto* textRow = new QWidget(this);
    auto* textRowLayout = new QHBoxLayout(textRow);
    textRowLayout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    editText_ = new QPushButton(QStringLiteral("…"), this);
    editText_->setObjectName(QStringLiteral("editText"));
    editText_->setToolTip(QStringLiteral("Редактор выражения"));
    editText_->setMaximumWidth(32);
    // Inside a dialog a push button would take every Enter pressed in the panel's fields.
    editText_->setAutoDefault(false);
    textRowLayout->addWidget(text_);
    textRowLayout->addWidget(editText_);
    textForm->addRow(QStringLiteral("Выражение"), textRow);
    form->addRow(textGroup_);

    pictureGroup_ = new QGroupBox(QStringLiteral("Рисунок"), this);
    auto* pictureForm = new QFormLayout(pictureGroup_);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("field"));
    // Editable, so a field can be named even when its data set is not open and the list is empty.
    field_->setEditable(true);
    pictureForm->addRow(QStringLiteral("Поле"), field_);
    form->addRow(pictureGroup_);

    lineWidth_ = new QDoubleSpinBox(this);
    lineWidth_->setObjectName(QStringLiteral("lineWidth"));
    lineWidth_->setRange(0, 20);
    lineWidth_->setDecimals(2);
    lineWidth_->setSingleStep(0.1);
    lineWidth_->setSuffix(QStringLiteral(" мм"));
    lineWidth_->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Толщина линии"), lineWidth_);
    pages_->addWidget(objectPage_);

    // Bands.
    bandPage_ = new QWidget(this);
    auto* bandForm = new QFormLayout(bandPage_);
    bandForm->setContentsMargins(0, 0, 0, 0);
    bandHeight_ = MmBox(QStringLiteral("bandHeight"));
    // MmBox() allows negative values for positions and line extents; a band height starts at 0.
    bandHeight_->setMinimum(0);
    bandForm->addRow(QStringLiteral("Высота"), bandHeight_);
    dataLink_ = new QComboBox(this);
    dataLink_->setObjectName(QStringLiteral("dataLink"));
    dataLink_->setEditable(true);
    bandForm->addRow(QStringLiteral("Набор данных"), dataLink_);
    pages_->addWidget(bandPage_);

    // Edits become changes of the document.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        // A name is written only with exactly one object selected, as otherwise they would all
        // receive the same one.
        if (updating_ || doc_->CurrentSelection().objects.size() != 1) return;
        const QString v = name_->text().trimmed();
        ForEachSelected(QStringLiteral("Имя"), [&](ReportObject& o) { o.name = v; });
    });
    // Connects one geometry box. The set function puts the rounded value into an object's
    // rectangle, and its last argument says whether the object is a line. The new value goes to
    // every selected object: entering 20 in the x box moves all their left edges to 20. The key is
    // passed on as mergeKey, a different one for each box.
    auto geometry = [this](QDoubleSpinBox* box, const QString& key, auto set) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, set](double v) {
            if (updating_) return;
            ForEachSelected(
                QStringLiteral("Положение и размер"),
                [&](ReportObject& o) {
                    set(o.rect, RoundMm(v), o.kind == ObjectKind::Line);
                    o.rect = RoundRect(o.rect);
                },
                key);
        });
    };
    // Moving keeps the size, so x and y never stretch an object.
    geometry(x_, QStringLiteral("x"), [](QRectF& r, double v, bool) { r.moveLeft(v); });
    geometry(y_, QStringLiteral("y"), [](QRectF& r, double v, bool) { r.moveTop(v); });
    // A line may have a negative width, which makes it run to the left; a box may not. If a line
    // and a box are selected and -5 is entered, the line gets -5 and the box 0.
    geometry(width_, QStringLiteral("width"), [](QRectF& r, double v, bool line) {
        r.setWidth(line ? v : std::max(0.0, v));
    });
    geometry(height_, QStringLiteral("height"), [](QRectF& r, double v, bool line) {
        r.setHeight(line ? v : std::max(0.0, v));
    });
    // Wraps an edit so that it skips objects that are not texts, which lets a mixed selection be
    // edited without altering its pictures and lines. The wrapped function is copied into the
    // result, so it outlives the call to textOnly.
    auto textOnly = [](const std::function<void(ReportObject&)>& fn) {
        return [fn](ReportObject& o) {
            if (o.kind == ObjectKind::Text) fn(o);
        };
    };
    connect(font_, &QFontComboBox::currentFontChanged, this, [this, textOnly](const QFont& f) {
        if (updating_) return;
        ForEachSelected(QStringLiteral("Шрифт"), textOnly([&](ReportObject& o) { o.fontName = f.family(); }));
    });
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this, textOnly](double v) {
        if (updating_) return;
        // The inner lambda may capture by reference because ForEachSelected() runs it before
        // returning.
        ForEachSelected(QStringLiteral("Размер шрифта"), textOnly([&](ReportObject& o) { o.fontSize = v; }),
                        QStringLiteral("fontSize"));
    });
    // A pointer to member lets one piece of code serve all four check boxes.
    auto flag = [this, textOnly](QCheckBox* box, const QString& what, bool ReportObject::*member) {
        connect(box, &QCheckBox::toggled, this, [this, textOnly, what, member](bool on) {
            if (updating_) return;
            ForEachSelected(what, textOnly([&](ReportObject& o) { o.*member = on; }));
        });
    };
    flag(bold_, QStringLiteral("Жирный"), &ReportObject::bold);
    flag(frame_, QStringLiteral("Рамка"), &ReportObject::frame);
    flag(wordWrap_, QStringLiteral("Перенос слов"), &ReportObject::wordWrap);
    flag(stretch_, QStringLiteral("Растягивание"), &ReportObject::stretch);
    connect(alignment_, &QComboBox::currentIndexChanged, this, [this, textOnly](int i) {
        // A combo box reports -1 when it has no current entry, and that must not be cast to
        // Alignment.
        if (updating_ || i < 0) return;
        ForEachSelected(QStringLiteral("Выравнивание"), textOnly([&](ReportObject& o) { o.alignment = Alignment(i); }));
    });
    connect(text_, &QLineEdit::editingFinished, this, [this, textOnly] {
        // The field is read-only while it shows a multi-line text with marks in place of the line
        // breaks. Writing that back would replace the real breaks with the marks.
        if (updating_ || text_->isReadOnly()) return;
        const QString v = text_->text();
        ForEachSelected(QStringLiteral("Выражение"), textOnly([&](ReportObject& o) { o.text = v; }));
    });
    connect(editText_, &QPushButton::clicked, this, &PropertyPanel::EditExpression);
    // Shared by two signals: activated covers a pick from the list, editingFinished a typed name.
    auto setField = [this] {
        if (updating_) return;
        const QString v = field_->currentText().trimmed();
        ForEachSelected(QStringLiteral("Поле рисунка"), [&](ReportObject& o) {
            if (o.kind == ObjectKind::Picture) o.field = v;
        });
    };
    connect(field_, &QComboBox::activated, this, setField);
    connect(field_->lineEdit(), &QLineEdit::editingFinished, this, setField);
    connect(lineWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        ForEachSelected(QStringLiteral("Толщина линии"), [&](ReportObject& o) {
            // Texts use this width for their frame and lines for their stroke; pictures are left
            // alone.
            if (o.kind != ObjectKind::Picture) o.lineWidthMm = v;
        }, QStringLiteral("lineWidth"));
    });
    // Bands are edited through a copy of the template, like objects, but by band kind and not
    // through ForEachSelected(). The current selection is passed along so that the band stays
    // selected.
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        const auto band = doc_->CurrentSelection().band;
        if (updating_ || !band) return;
        ReportTemplate after = doc_->Template();
        after.EnsureBand(*band).heightMm = RoundMm(std::max(0.0, v));
        doc_->Change(QStringLiteral("Высота полосы"), std::move(after), doc_->CurrentSelection(),
                     QStringLiteral("bandHeight"));
    });
    // An empty entry clears the link; spaces around a typed name are dropped.
    auto setLink = [this] {
        const auto band = doc_->CurrentSelection().band;
        if (updating_ || !band) return;
        ReportTemplate after = doc_->Template();
        after.EnsureBand(*band).dataLink = dataLink_->currentText().trimmed();
        doc_->Change(QStringLiteral("Набор данных"), std::move(after), doc_->CurrentSelection());
    };
    connect(dataLink_, &QComboBox::activated, this, setLink);
    connect(dataLink_->lineEdit(), &QLineEdit::editingFinished, this, setLink);

    // The panel's own edits come back through these signals as well, so the fields end up showing
    // what the document holds after rounding and clamping.
    connect(doc_, &DesignDocument::selectionChanged, this, &PropertyPanel::Refresh);
    connect(doc_, &DesignDocument::templateChanged, this, &PropertyPanel::Refresh);
    Refresh();
}

// Applies fn to every selected object in one copy of the template and hands the result over as a
// single change, however many objects there are. An empty selection makes no change at all. fn
// also sees objects of the wrong kind, so kind-specific edits must filter for themselves.
void PropertyPanel::ForEachSelected(const QString& what, const std::function<void(ReportObject&)>& fn,
                                    const QString& mergeKey)
{
    const Selection& sel = doc_->CurrentSelection();
    if (sel.objects.empty()) return;
    ReportTemplate after = doc_->Template();
    for (const ObjectRef& r : sel.objects)
        if (ReportObject* o = FindObject(after, r)) fn(*o);
    doc_->Change(what, std::move(after), sel, mergeKey);
}

// Loads the fields from the document. Setting a value fires the same signals as a user's edit, so
// updating_ stays true throughout; an early return added in between would leave the panel ignoring
// all edits. A selected band takes precedence over objects.
void PropertyPanel::Refresh()
{
    updating_ = true;
    const Selection& sel = doc_->CurrentSelection();
    const ReportTemplate& tpl = doc_->Template();
    if (sel.band) {
        const Band* band = tpl.FindBand(*sel.band);
        caption_->setText(QStringLiteral("Полоса «%1»").arg(BandTitle(*sel.band)));
        pages_->setCurrentWidget(bandPage_);
        // A band the template does not contain is shown with height 0 and no link.
        bandHeight_->setValue(band ? band->heightMm : 0);
        dataLink_->clear();
        // The blank first entry lets the user remove a link. Links without a name are left out,
        // since they could not be told from it.
        dataLink_->addItem(QString());
        for (const NameLists::Link& link : names_.links)
            if (!link.name.isEmpty()) dataLink_->addItem(link.name);
        // The box is editable, so a link name missing from the list is still shown.
        dataLink_->setCurrentText(band ? band->dataLink : QString());
        dataLink_->setEnabled(*sel.band == BandKind::MasterData);
    } else if (!sel.objects.empty()) {
        // The first selected object supplies the name and geometry shown for all. Every selected
        // reference must lead to an object in the current template by now, as the results are used
        // directly.
        const ReportObject& o = *FindObject(tpl, sel.objects.front());
        bool anyText = false, anyPicture = false, anyLine = false;
        for (const ObjectRef& r : sel.objects) {
            const ObjectKind k = FindObject(tpl, r)->kind;
            anyText |= k == ObjectKind::Text;
            anyPicture |= k == ObjectKind::Picture;
            anyLine |= k == ObjectKind::Line;
        }
        caption_->setText(sel.objects.size() == 1
                              ? QStringLiteral("Объект «%1»").arg(o.name)
                              : QStringLiteral("Выбрано объектов: %1 (образец — «%2»)").arg(sel.objects.size()).arg(o.name));
        pages_->setCurrentWidget(objectPage_);
        name_->setText(o.name);
        name_->setEnabled(sel.objects.size() == 1);
        const bool line = o.kind == ObjectKind::Line;
        // The limits must be set before the values: with a minimum of 0, a line of width -5 would
        // be shown as 0.
        width_->setMinimum(line ? -1000 : 0);
        height_->setMinimum(line ? -1000 : 0);
        x_->setValue(o.rect.x());
        y_->setValue(o.rect.y());
        width_->setValue(o.rect.width());
        height_->setValue(o.rect.height());
        // Groups depend on the whole selection, not on its first object, so a text selected after
        // a picture still gets its fields.
        textGroup_->setVisible(anyText);
        pictureGroup_->setVisible(anyPicture);
        lineWidth_->setEnabled(anyLine || anyText);
        lineWidth_->setValue(o.lineWidthMm);
        if (anyText) {
            // The first text supplies these values, as the first selected object may be of another
            // kind. For a picture followed by texts A and B, A is shown.
            const ReportObject* t = &o;
            for (const ObjectRef& r : sel.objects)
                if (FindObject(tpl, r)->kind == ObjectKind::Text) {
                    t = FindObject(tpl, r);
                    break;
                }
            font_->setCurrentFont(QFont(t->fontName));
            // The combo box shows the nearest installed family; the template keeps the name.
            font_->setEditText(t->fontName);
            fontSize_->setValue(t->fontSize);
            bold_->setChecked(t->bold);
            alignment_->setCurrentIndex(int(t->alignment));
            frame_->setChecked(t->frame);
            wordWrap_->setChecked(t->wordWrap);
            stretch_->setChecked(t->stretch);
            // A line edit holds a single line, so a text with breaks is shown flattened and must
            // be changed in the expression editor.
            const bool multiline = t->text.contains(u'\n') || t->text.contains(u'\r');
            // The pair is replaced before the single character, so a\r\nb shows one mark between a
            // and b and no stray \r. The copy is needed because replace() works in place and t is
            // const.
            text_->setText(multiline ? QString(t->text).replace(QStringLiteral("\r\n"), QStringLiteral(" ⏎ "))
                                                 .replace(u'\n', QStringLiteral(" ⏎ "))
                                     : t->text);
            text_->setReadOnly(multiline);
            text_->setToolTip(multiline ? QStringLiteral("Многострочный текст: правьте его в редакторе выражения")
                                        : QString());
        }
        if (anyPicture) {
            // As with texts, the first picture in the selection supplies the field.
            const ReportObject* p = &o;
            for (const ObjectRef& r : sel.objects)
                if (FindObject(tpl, r)->kind == ObjectKind::Picture) {
                    p = FindObject(tpl, r);
                    break;
                }
            field_->clear();
            field_->addItems(names_.AllFields());
            // This comes after addItems(), because filling an empty combo box makes its first
            // entry current. A field absent from the list is still shown.
            field_->setCurrentText(p->field);
        }
    } else {
        caption_->setText(tpl.IsEmpty() ? QStringLiteral("Пустой отчёт") : QStringLiteral("Ничего не выбрано"));
        pages_->setCurrentWidget(nonePage_);
    }
    updating_ = false;
}

// Opens the editor with the first selected text and, if accepted, writes the result to every
// selected text object. Cancelling changes nothing, and a selection without texts opens no dialog.
void PropertyPanel::EditExpression()
{
    // The selection is copied because the loop must not depend on a reference into the document
    // while the dialog is open.
    const Selection sel = doc_->CurrentSelection();
    for (const ObjectRef& r : sel.objects) {
        const ReportObject* o = FindObject(doc_->Template(), r);
        if (!o || o->kind != ObjectKind::Text) continue;
        ExpressionEditor editor(o->text, names_, this);
        if (RunDialog(editor) != QDialog::Accepted) return;
        // The new text is taken out before the change; o points into the old template and is not
        // used after this.
        const QString v = editor.Text();
        ForEachSelected(QStringLiteral("Выражение"), [&](ReportObject& obj) {
            if (obj.kind == ObjectKind::Text) obj.text = v;
        });
        // One editor serves the whole selection, so the loop ends at the first text.
        return;
    }
}

// --- ExpressionEditor ---

ExpressionEditor::ExpressionEditor(const QString& text, const NameLists& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("expressionEditor"));
    setWindowTitle(QStringLiteral("Выражение"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Текст объекта; [имя] подставляет поле, переменную или системное значение при печати.\n"
                       "Двойной щелчок по имени справа вставляет его в текст."),
        this));
    auto* row = new QHBoxLayout;
    edit_ = new QPlainTextEdit(text, this);
    edit_->setObjectName(QStringLiteral("expression"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("names"));
    // Headers get no name data, so a double click on one inserts nothing. They cannot be selected
    // either.
    auto header = [this](const QString& title) {
        auto* item = new QListWidgetItem(title, list_);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setFlags(Qt::ItemIsEnabled);
    };
    auto name = [this](const QString& n) {
        auto* item = new QListWidgetItem(n, list_);
        // The name is stored as data too, so the double-click handler can tell a name from a
        // header.
        item->setData(kPayloadRole, n);
    };
    for (const NameLists::Link& link : names.links) {
        header(link.name.isEmpty() ? QStringLiteral("Поля") : QStringLiteral("Поля: %1").arg(link.name));
        for (const QString& f : link.fields) name(f);
    }
    if (!names.variables.isEmpty()) {
        header(QStringLiteral("Переменные"));
        for (const QString& v : names.variables) name(v);
    }
    if (!names.builtins.isEmpty()) {
        header(QStringLiteral("Системные"));
        for (const QString& v : names.builtins) name(v);
    }
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString n = item->data(kPayloadRole).toString();
        if (!n.isEmpty()) InsertName(n);
    });
    // The text gets three fifths of the stretch and the names two fifths.
    row->addWidget(edit_, 3);
    row->addWidget(list_, 2);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 320);
}

// Line breaks come back as \n, whichever form the original text used.
QString ExpressionEditor::Text() const
{
    return edit_->toPlainText();
}

// Inserts at the cursor and replaces any selected text: with the cursor after "Total: ", the name
// SUM gives "Total: [SUM]". Focus returns to the text because the double click had moved it to the
// list.
void ExpressionEditor::InsertName(const QString& name)
{
    edit_->insertPlainText(QStringLiteral("[%1]").arg(name));
    edit_->setFocus();
}

// --- PageSetupDialog ---

PageSetupDialog::PageSetupDialog(const PageSetup& page, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pageSetup"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    auto* form = new QFormLayout(this);
    title_ = new QLineEdit(title, this);
    title_->setObjectName(QStringLiteral("title"));
    form->addRow(QStringLiteral("Заголовок"), title_);
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paper"));
    for (const char* name : {"A4", "A5", "A3", "Letter", "Legal"}) paper_->addItem(QLatin1String(name), QLatin1String(name));
    // The label is translated but the data is the fixed key Custom, which ends up in
    // PageSetup::paper.
    paper_->addItem(QStringLiteral("Другой"), QStringLiteral("Custom"));
    form->addRow(QStringLiteral("Формат"), paper_);
    // Only the minimum differs between the boxes: 10 mm for the sheet, 0 for a margin.
    auto box = [this](const QString& name, double min) {
        auto* b = new QDoubleSpinBox(this);
        b->setObjectName(name);
        b->setDecimals(1);
        b->setRange(min, 2000);
        b->setSuffix(QStringLiteral(" мм"));
        return b;
    };
    width_ = box(QStringLiteral("paperWidth"), 10);
    height_ = box(QStringLiteral("paperHeight"), 10);
    form->addRow(QStringLiteral("Ширина"), width_);
    form->addRow(QStringLiteral("Высота"), height_);
    auto* orientation = new QWidget(this);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->setContentsMargins(0, 0, 0, 0);
    portrait_ = new QRadioButton(QStringLiteral("Книжная"), this);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("Альбомная"), this);
    landscape_->setObjectName(QStringLiteral("landscape"));
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);
    form->addRow(QStringLiteral("Ориентация"), orientation);
    left_ = box(QStringLiteral("marginLeft"), 0);
    top_ = box(QStringLiteral("marginTop"), 0);
    right_ = box(QStringLiteral("marginRight"), 0);
    bottom_ = box(QStringLiteral("marginBottom"), 0);
    form->addRow(QStringLiteral("Поле слева"), left_);
    form->addRow(QStringLiteral("Поле сверху"), top_);
    form->addRow(QStringLiteral("Поле справа"), right_);
    form->addRow(QStringLiteral("Поле снизу"), bottom_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    const int index = paper_->findData(PaperSizeMm(page.paper) ? page.paper : QStringLiteral("Custom"));
    // Custom is the last entry, so it also catches a format that has a size but is not listed.
    paper_->setCurrentIndex(index < 0 ? paper_->count() - 1 : index);
    width_->setValue(page.widthMm);
    height_->setValue(page.heightMm);
    (page.orientation == Orientation::Portrait ? portrait_ : landscape_)->setChecked(true);
    left_->setValue(page.marginLeftMm);
    top_->setValue(page.marginTopMm);
    right_->setValue(page.marginRightMm);
    bottom_->setValue(page.marginBottomMm);
    // Called by hand because the connection follows only on the next line; until then, setting the
    // format does not touch the size boxes.
    OnPaper();
    connect(paper_, &QComboBox::currentIndexChanged, this, &PageSetupDialog::OnPaper);
}

// The size boxes can be edited only for a format without a fixed size. Changing to Custom keeps
// the numbers of the previous format as a starting point.
void PageSetupDialog::OnPaper()
{
    const QString paper = paper_->currentData().toString();
    const auto size = PaperSizeMm(paper);
    width_->setEnabled(!size);
    height_->setEnabled(!size);
    if (size) {
        width_->setValue(size->width());
        height_->setValue(size->height());
    }
}

PageSetup PageSetupDialog::Page() const
{
    PageSetup page;
    page.paper = paper_->currentData().toString();
    page.widthMm = RoundMm(width_->value());
    page.heightMm = RoundMm(height_->value());
    // The table's size replaces the box values, which hold only one decimal.
    if (const auto size = PaperSizeMm(page.paper)) {
        page.widthMm = size->width();
        page.heightMm = size->height();
    }
    page.orientation = landscape_->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    page.marginLeftMm = RoundMm(left_->value());
    page.marginTopMm = RoundMm(top_->value());
    page.marginRightMm = RoundMm(right_->value());
    page.marginBottomMm = RoundMm(bottom_->value());
    return page;
}

QString PageSetupDialog::Title() const
{
    return title_->text();
}

// Checks the page before closing. A body of zero width or height counts as no room, so the dialog
// stays open with a message until the margins or the paper are changed or the user cancels.
void PageSetupDialog::accept()
{
    const QRectF body = Page().BodyRectMm();
    if (body.width() <= 0 || body.height() <= 0) {
        error_->setText(QStringLiteral("Поля не оставляют места на странице."));
        return;
    }
    QDialog::accept();
}

}  // namespace report::designer
