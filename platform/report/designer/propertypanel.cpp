/*
 * Shows the document's current selection on one of three stacked pages and turns edits in the
 * widgets into changes of the document. Data runs in a circle: Refresh copies values from doc_
 * into the widgets, a widget's signal alters a copy of the template and passes it to doc_->Change,
 * and the document's selectionChanged and templateChanged signals run Refresh again. The flag
 * updating_ breaks that circle: it is set while Refresh fills the widgets, and the handlers that
 * write widget values return while it is set. The pages must be built before the edits are
 * connected, because connecting uses the widgets.
 */
#include "designer/propertypanel.h"

#include "designer/expressioneditor.h"
#include "dialogrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace report::designer {

// Makes a millimetre box with the widest range in use. Callers narrow it where negative values
// make no sense: the band page sets a minimum of 0, and Refresh switches the minimum of width and
// height by the kind of object.
QDoubleSpinBox* PropertyPanel::MmBox(const QString& name)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(-1000, 1000);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" мм"));
    // With tracking off, valueChanged waits until typing ends, so entering 125 gives one change of
    // the document and not three for 1, 12 and 125.
    box->setKeyboardTracking(false);
    return box;
}

// The doc pointer must not be null, since the final Refresh reads the selection and template at
// once. That call also chooses the first page to show; without it the panel would stay without a
// caption until the document's next signal.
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
    // The member is a plain QWidget pointer because the stack needs no more; the casts hold
    // because a QLabel was assigned just above.
    static_cast<QLabel*>(nonePage_)->setWordWrap(true);
    static_cast<QLabel*>(nonePage_)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pages_->addWidget(nonePage_);
    objectPage_ = BuildObjectPage();
    pages_->addWidget(objectPage_);
    bandPage_ = BuildBandPage();
    pages_->addWidget(bandPage_);

    // Edits become changes of the document.
    ConnectObjectEdits();
    ConnectBandEdits();
    // Both signals are needed: the selection can stay the same while the values of its objects
    // change, and the other way round.
    connect(doc_, &DesignDocument::selectionChanged, this, &PropertyPanel::Refresh);
    connect(doc_, &DesignDocument::templateChanged, this, &PropertyPanel::Refresh);
    Refresh();
}

// Rows outside the two group boxes apply to objects of different kinds and stay visible. What
// belongs to texts or pictures alone sits in its own box, so that Refresh can hide or show it with
// one call.
QWidget* PropertyPanel::BuildObjectPage()
{
    auto* objectPage = new QWidget(this);
    auto* form = new QFormLayout(objectPage);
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
    textGroup_ = BuildTextGroup();
    form->addRow(textGroup_);

    pictureGroup_ = new QGroupBox(QStringLiteral("Рисунок"), this);
    auto* pictureForm = new QFormLayout(pictureGroup_);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("field"));
    // Being editable lets the user enter a field that the list lacks, and it gives the combo box
    // the line edit that ConnectObjectEdits connects to.
    field_->setEditable(true);
    pictureForm->addRow(QStringLiteral("Поле"), field_);
    actualSize_ = new QCheckBox(QStringLiteral("В натуральную величину"), this);
    actualSize_->setObjectName(QStringLiteral("actualSize"));
    actualSize_->setToolTip(QStringLiteral("По разрешению самого рисунка, точка в точку; полоса растёт под рисунок"));
    pictureForm->addRow(QString(), actualSize_);
    pictureStretch_ = new QCheckBox(QStringLiteral("Высота по рисунку"), this);
    pictureStretch_->setObjectName(QStringLiteral("pictureStretch"));
    pictureStretch_->setToolTip(
        QStringLiteral("Рисунок во всю ширину объекта, высота — по рисунку; полоса растёт с ним"));
    pictureForm->addRow(QString(), pictureStretch_);
    form->addRow(pictureGroup_);

    // Not made by MmBox, since a line width needs a range without negative values and a finer
    // step.
    lineWidth_ = new QDoubleSpinBox(this);
    lineWidth_->setObjectName(QStringLiteral("lineWidth"));
    lineWidth_->setRange(0, 20);
    lineWidth_->setDecimals(2);
    lineWidth_->setSingleStep(0.1);
    lineWidth_->setSuffix(QStringLiteral(" мм"));
    lineWidth_->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Толщина линии"), lineWidth_);
    return objectPage;
}

QWidget* PropertyPanel::BuildTextGroup()
{
    auto* textGroup = new QGroupBox(QStringLiteral("Текст"), this);
    auto* textForm = new QFormLayout(textGroup);
    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("font"));
    textForm->addRow(QStringLiteral("Шрифт"), font_);
    fontSize_ = new QDoubleSpinBox(this);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    // A stored size outside this range is shown clamped, but the template keeps its own value,
    // because updating_ stops the clamped one from being written back.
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
    // The order of the entries must match the values of Alignment: the index is cast straight to
    // the enum when edited and back to an index in Refresh. Picking the second entry, for
    // instance, stores Alignment(1).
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
    return textGroup;
}

QWidget* PropertyPanel::BuildBandPage()
{
    auto* bandPage = new QWidget(this);
    auto* bandForm = new QFormLayout(bandPage);
    bandForm->setContentsMargins(0, 0, 0, 0);
    bandHeight_ = MmBox(QStringLiteral("bandHeight"));
    bandHeight_->setMinimum(0);
    bandForm->addRow(QStringLiteral("Высота"), bandHeight_);
    dataLink_ = new QComboBox(this);
    dataLink_->setObjectName(QStringLiteral("dataLink"));
    // As with the picture field, an editable box accepts a name outside the list and provides the
    // line edit that ConnectBandEdits needs.
    dataLink_->setEditable(true);
    bandForm->addRow(QStringLiteral("Набор данных"), dataLink_);
    return bandPage;
}

// Connects each widget to a handler that goes through ForEachSelected, so an edit reaches the
// whole selection. The spin boxes also pass a merge key that names their property, because
// stepping through values can fire many changes in a row.
void PropertyPanel::ConnectObjectEdits()
{
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        // A name is written only when exactly one object is selected, so a group never ends up
        // sharing one name.
        if (updating_ || doc_->CurrentSelection().objects.size() != 1) return;
        const QString v = name_->text().trimmed();
        ForEachSelected(QStringLiteral("Имя"), [&](ReportObject& o) { o.name = v; });
    });
    // Binds a box to one part of the rectangle. The value is absolute, not an offset: entering 10
    // for the left edge puts every selected object at 10. The key and setter are captured by copy
    // because the handler outlives this function.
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
    // Moving keeps the size, whereas setLeft would shift one edge only. An object at 10 with width
    // 30, moved to 15, keeps its width of 30; setLeft would shrink it to 25.
    geometry(x_, QStringLiteral("x"), [](QRectF& r, double v, bool) { r.moveLeft(v); });
    geometry(y_, QStringLiteral("y"), [](QRectF& r, double v, bool) { r.moveTop(v); });
    // A line may have a negative width or height, which gives its direction; other kinds stop at
    // 0. The clamp matters in a mixed selection: if a line comes first, the box accepts -5, and
    // then the line gets -5 while a text gets 0.
    geometry(width_, QStringLiteral("width"),
             [](QRectF& r, double v, bool line) { r.setWidth(line ? v : std::max(0.0, v)); });
    geometry(height_, QStringLiteral("height"),
             [](QRectF& r, double v, bool line) { r.setHeight(line ? v : std::max(0.0, v)); });
    // Wraps a change so that it skips objects other than texts. The wrapper holds its own copy of
    // fn, as the argument is a temporary. The locals that fn refers to belong to the handler and
    // live until ForEachSelected returns.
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
        ForEachSelected(QStringLiteral("Размер шрифта"), textOnly([&](ReportObject& o) { o.fontSize = v; }),
                        QStringLiteral("fontSize"));
    });
    // The pointer to member lets one handler serve all four text check boxes.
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
        // An index of -1 means that no entry is current, and it must not be cast to Alignment.
        if (updating_ || i < 0) return;
        ForEachSelected(QStringLiteral("Выравнивание"), textOnly([&](ReportObject& o) { o.alignment = Alignment(i); }));
    });
    connect(text_, &QLineEdit::editingFinished, this, [this, textOnly] {
        // The field is read-only when it shows a multiline text with marks in place of the line
        // breaks. Writing that back would replace the real breaks with the marks.
        if (updating_ || text_->isReadOnly()) return;
        const QString v = text_->text();
        ForEachSelected(QStringLiteral("Выражение"), textOnly([&](ReportObject& o) { o.text = v; }));
    });
    connect(editText_, &QPushButton::clicked, this, &PropertyPanel::EditExpression);
    // Shared by two signals, as a field can be picked from the list or typed into the line edit.
    auto setField = [this] {
        if (updating_) return;
        const QString v = field_->currentText().trimmed();
        ForEachSelected(QStringLiteral("Поле рисунка"), [&](ReportObject& o) {
            if (o.kind == ObjectKind::Picture) o.field = v;
        });
    };
    connect(field_, &QComboBox::activated, this, setField);
    connect(actualSize_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        ForEachSelected(QStringLiteral("Натуральная величина"), [&](ReportObject& o) {
            if (o.kind == ObjectKind::Picture) o.actualSize = on;
        });
    });
    // This box and stretch_ write the same member, each for its own kind of object. In a mixed
    // selection, toggling one leaves the other kind alone.
    connect(pictureStretch_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        ForEachSelected(QStringLiteral("Высота по рисунку"), [&](ReportObject& o) {
            if (o.kind == ObjectKind::Picture) o.stretch = on;
        });
    });
    connect(field_->lineEdit(), &QLineEdit::editingFinished, this, setField);
    connect(lineWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        ForEachSelected(
            QStringLiteral("Толщина линии"),
            [&](ReportObject& o) {
                if (o.kind != ObjectKind::Picture) o.lineWidthMm = v;
            },
            QStringLiteral("lineWidth"));
    });
}

// Band edits bypass ForEachSelected, which works on selected objects only. They follow the same
// pattern: copy the template, alter the copy, and pass it to Change with the selection as it was.
void PropertyPanel::ConnectBandEdits()
{
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        const auto band = doc_->CurrentSelection().band;
        if (updating_ || !band) return;
        ReportTemplate after = doc_->Template();
        after.EnsureBand(*band).heightMm = RoundMm(std::max(0.0, v));
        doc_->Change(QStringLiteral("Высота полосы"), std::move(after), doc_->CurrentSelection(),
                     QStringLiteral("bandHeight"));
    });
    auto setLink = [this] {
        const auto band = doc_->CurrentSelection().band;
        if (updating_ || !band) return;
        ReportTemplate after = doc_->Template();
        after.EnsureBand(*band).dataLink = dataLink_->currentText().trimmed();
        doc_->Change(QStringLiteral("Набор данных"), std::move(after), doc_->CurrentSelection());
    };
    connect(dataLink_, &QComboBox::activated, this, setLink);
    connect(dataLink_->lineEdit(), &QLineEdit::editingFinished, this, setLink);
}

// Runs fn on the objects inside a copy of the template and hands over the copy in a single Change,
// however many objects there are. References that no longer resolve are skipped, and an empty
// selection changes nothing.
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

// A selected band takes precedence over selected objects, and with neither the hint page is shown.
// Every path must reach the last line: an early return would leave updating_ set, and later edits
// would be ignored.
void PropertyPanel::Refresh()
{
    updating_ = true;
    const Selection& sel = doc_->CurrentSelection();
    const ReportTemplate& tpl = doc_->Template();
    if (sel.band) {
        const Band* band = tpl.FindBand(*sel.band);
        caption_->setText(QStringLiteral("Полоса «%1»").arg(BandTitle(*sel.band)));
        pages_->setCurrentWidget(bandPage_);
        // The template may not hold the selected band; it is then shown with height 0 and no data
        // link.
        bandHeight_->setValue(band ? band->heightMm : 0);
        dataLink_->clear();
        // The empty entry lets the user take the data link off the band.
        dataLink_->addItem(QString());
        for (const NameLists::Link& link : names_.links)
            if (!link.name.isEmpty()) dataLink_->addItem(link.name);
        dataLink_->setCurrentText(band ? band->dataLink : QString());
        dataLink_->setEnabled(*sel.band == BandKind::MasterData);
    } else if (!sel.objects.empty()) {
        // The first selected object supplies the values of the shared rows, and with several
        // selected the caption names it as the sample.
        const ReportObject& o = *FindObject(tpl, sel.objects.front());
        bool anyText = false, anyPicture = false, anyLine = false;
        for (const ObjectRef& r : sel.objects) {
            const ObjectKind k = FindObject(tpl, r)->kind;
            anyText |= k == ObjectKind::Text;
            anyPicture |= k == ObjectKind::Picture;
            anyLine |= k == ObjectKind::Line;
        }
        caption_->setText(
            sel.objects.size() == 1
                ? QStringLiteral("Объект «%1»").arg(o.name)
                : QStringLiteral("Выбрано объектов: %1 (образец — «%2»)").arg(sel.objects.size()).arg(o.name));
        pages_->setCurrentWidget(objectPage_);
        name_->setText(o.name);
        name_->setEnabled(sel.objects.size() == 1);
        const bool line = o.kind == ObjectKind::Line;
        // The minimum must be set before the value, because setValue clamps to the range. A line
        // of width -20 would show as 0 if the minimum were still 0 from the object shown before.
        width_->setMinimum(line ? -1000 : 0);
        height_->setMinimum(line ? -1000 : 0);
        x_->setValue(o.rect.x());
        y_->setValue(o.rect.y());
        width_->setValue(o.rect.width());
        height_->setValue(o.rect.height());
        textGroup_->setVisible(anyText);
        pictureGroup_->setVisible(anyPicture);
        lineWidth_->setEnabled(anyLine || anyText);
        lineWidth_->setValue(o.lineWidthMm);
        if (anyText) {
            // The text rows take their sample from the first text, which need not be the first
            // object. With a line and then two texts selected, the position comes from the line
            // and the font from the first text.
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
            const bool multiline = t->text.contains(u'\n') || t->text.contains(u'\r');
            // The pair \r\n is replaced first; replacing \n alone would leave a stray \r before
            // each mark.
            text_->setText(multiline ? QString(t->text)
                                           .replace(QStringLiteral("\r\n"), QStringLiteral(" ⏎ "))
                                           .replace(u'\n', QStringLiteral(" ⏎ "))
                                     : t->text);
            text_->setReadOnly(multiline);
            text_->setToolTip(multiline ? QStringLiteral("Многострочный текст: правьте его в редакторе выражения")
                                        : QString());
        }
        if (anyPicture) {
            const ReportObject* p = &o;
            for (const ObjectRef& r : sel.objects)
                if (FindObject(tpl, r)->kind == ObjectKind::Picture) {
                    p = FindObject(tpl, r);
                    break;
                }
            field_->clear();
            field_->addItems(names_.AllFields());
            // Set after the list is refilled, since clear() also drops the shown text. A field
            // missing from the list still appears, because the box is editable.
            field_->setCurrentText(p->field);
            actualSize_->setChecked(p->actualSize);
            pictureStretch_->setChecked(p->stretch);
        }
    } else {
        caption_->setText(tpl.IsEmpty() ? QStringLiteral("Пустой отчёт") : QStringLiteral("Ничего не выбрано"));
        pages_->setCurrentWidget(nonePage_);
    }
    updating_ = false;
}

// The editor opens on the first selected text, but an accepted result goes to every selected text.
// Cancelling leaves the document untouched, and a selection without texts opens nothing. This is
// also the way to change multiline texts, which the panel's own field shows read-only.
void PropertyPanel::EditExpression()
{
    const Selection sel = doc_->CurrentSelection();
    for (const ObjectRef& r : sel.objects) {
        const ReportObject* o = FindObject(doc_->Template(), r);
        if (!o || o->kind != ObjectKind::Text) continue;
        ExpressionEditor editor(o->text, names_, this);
        if (RunDialog(editor) != QDialog::Accepted) return;
        const QString v = editor.Text();
        ForEachSelected(QStringLiteral("Выражение"), [&](ReportObject& obj) {
            if (obj.kind == ObjectKind::Text) obj.text = v;
        });
        return;
    }
}

}  // namespace report::designer
