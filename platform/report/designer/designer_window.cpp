/*
 * Shows a report's template in a modal editor window and turns the editing commands into changes
 * of the document. A command copies the template, alters the copy and hands it to
 * DesignDocument::Change together with the selection to show afterwards; the document's signals
 * then refresh the title and the actions. BuildActions fills a map of named actions from which
 * menus, tool bars and the context menu draw, so it has to run before them. The report receives
 * the edited template only after a successful write, or for the length of a preview. New and Open
 * first go through MaybeSave and end in CollectNames, which refills the name lists of the palette
 * and the property panel.
 */
#include "designer/designer_window.h"

#include "designer/designer.h"
#include "designer/designscene.h"
#include "designer/designview.h"
#include "designer/pagesetupdialog.h"
#include "designer/palette.h"
#include "designer/propertypanel.h"
#include "report.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <stdexcept>

namespace report::designer {

namespace {

// Copy writes this format and Paste looks for nothing else, so plain text from another program is
// not taken for report objects.
constexpr char kObjectsMime[] = "application/x-barlog-report-objects";

// The prompts a window uses when nobody has set others. The file dialogs return an empty string
// when the user cancels, and the callers take that as "do nothing".
class DefaultPrompts : public DesignerPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& documentName) override
    {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Дизайнер отчёта"), QStringLiteral("Сохранить изменения в «%1»?").arg(documentName),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) return SaveAnswer::Save;
        if (answer == QMessageBox::Discard) return SaveAnswer::Discard;
        // Escape and the box's close button end here too, because the box has a Cancel button;
        // leaving the question unanswered therefore does not discard changes.
        return SaveAnswer::Cancel;
    }
    QString AskOpenFileName(QWidget* parent, const QString& folder) override
    {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть шаблон"), folder,
                                            QStringLiteral("Шаблоны отчётов (*.lrf)"));
    }
    QString AskSaveFileName(QWidget* parent, const QString& suggested) override
    {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить шаблон"), suggested,
                                            QStringLiteral("Шаблоны отчётов (*.lrf)"));
    }
    void ShowError(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QStringLiteral("Дизайнер отчёта"), text);
    }
};

// Null until SetDesignerPrompts is called. The reference lets that function replace the pointer in
// place, and the local static is made on first use, so it does not depend on the order in which
// other globals are set up.
std::shared_ptr<DesignerPrompts>& GlobalPrompts()
{
    static std::shared_ptr<DesignerPrompts> prompts;
    return prompts;
}

// CollectNames does not list these as variables when it finds them in a text, in whatever letter
// case they are written.
const QStringList kBuiltins = {QStringLiteral("PAGE"), QStringLiteral("PAGES"), QStringLiteral("DATE"),
                               QStringLiteral("TIME"), QStringLiteral("LINE")};

// The height in millimetres of a band just added from the menu or created by a paste. The return
// after the switch serves a value outside the enumeration.
double DefaultBandHeight(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return 20;
    case BandKind::PageHeader: return 12;
    case BandKind::MasterData: return 25;
    case BandKind::ReportSummary: return 20;
    case BandKind::PageFooter: return 12;
    }
    return 20;
}

}  // namespace

// Swaps the prompts that later windows will take and returns the former ones, so that a caller can
// put them back. A window reads them once, in its constructor, so one that is already open keeps
// what it has. Null makes later windows use the default prompts.
std::shared_ptr<DesignerPrompts> SetDesignerPrompts(std::shared_ptr<DesignerPrompts> prompts)
{
    auto previous = std::move(GlobalPrompts());
    GlobalPrompts() = std::move(prompts);
    return previous;
}

// Each step leans on the ones before it: the scene and the property panel take the document,
// BuildActions reads the scene's snap state, BuildMenus needs the actions, and CollectNames fills
// the palette and the panel. The signals are connected after that, so the first title and the
// first action states are set by hand near the end.
DesignerWindow::DesignerWindow(Report& report, QWidget* parent)
    : QDialog(parent), report_(report),
      prompts_(GlobalPrompts() ? GlobalPrompts() : std::make_shared<DefaultPrompts>()), doc_(new DesignDocument(this))
{
    setObjectName(QStringLiteral("designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    doc_->Reset(report.Template(), report.FileName());

    // A main window inside the dialog gives the usual menus, tool bars and docks while the
    // engine still runs the designer as a modal dialog.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    main_ = new QMainWindow(this);
    main_->setWindowFlags(Qt::Widget);  // QMainWindow makes itself a top-level window otherwise
    layout->addWidget(main_);
    main_->show();

    scene_ = new DesignScene(doc_, this);
    view_ = new DesignView(scene_, main_);
    view_->setObjectName(QStringLiteral("page"));
    main_->setCentralWidget(view_);

    palette_ = new Palette(this);
    auto* paletteDock = new QDockWidget(QStringLiteral("Палитра"), main_);
    paletteDock->setObjectName(QStringLiteral("paletteDock"));
    // Neither dock gets the closable feature, so the user can move or float the palette and the
    // properties but has no close button to lose them with.
    paletteDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    paletteDock->setWidget(palette_);
    main_->addDockWidget(Qt::LeftDockWidgetArea, paletteDock);

    props_ = new PropertyPanel(doc_, this);
    auto* propsDock = new QDockWidget(QStringLiteral("Свойства"), main_);
    propsDock->setObjectName(QStringLiteral("propertiesDock"));
    propsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    propsDock->setWidget(props_);
    main_->addDockWidget(Qt::RightDockWidgetArea, propsDock);

    status_ = new QLabel(this);
    main_->statusBar()->addWidget(status_, 1);

    BuildActions();
    BuildMenus();
    CollectNames();

    connect(palette_, &Palette::toolPicked, scene_, &DesignScene::SetInsertTool);
    // The scene holds the tool in hand. When it lets the tool go, it sends an empty name, and the
    // palette's highlight and the hint in the status bar go with it.
    connect(scene_, &DesignScene::insertToolChanged, this, [this](const QString& tool) {
        if (tool.isEmpty()) {
            palette_->clearSelection();
            status_->setText(QString());
        } else {
            status_->setText(QStringLiteral("Щёлкните на полосе, чтобы вставить объект (Esc — отмена)"));
        }
    });
    auto* pointer = new QLabel(this);
    pointer->setObjectName(QStringLiteral("pointer"));
    main_->statusBar()->addPermanentWidget(pointer);
    connect(view_, &DesignView::pointerMoved, pointer, &QLabel::setText);
    connect(view_, &DesignView::contextMenuRequested, this, [this](QPoint at) { ContextMenu()->popup(at); });
    connect(scene_, &DesignScene::editRequested, this, [this](ObjectRef ref) {
        // Texts open the expression editor; every object shows its properties.
        doc_->Select(Selection{{ref}, {}});
        const ReportObject* obj = FindObject(doc_->Template(), ref);
        if (obj && obj->kind == ObjectKind::Text)
            QTimer::singleShot(0, props_, &PropertyPanel::EditExpression);  // after the mouse event
    });
    connect(doc_, &DesignDocument::modifiedChanged, this, &DesignerWindow::UpdateTitle);
    connect(doc_, &DesignDocument::fileNameChanged, this, &DesignerWindow::UpdateTitle);
    // Both signals lead to UpdateActions because the selection decides what is enabled, while the
    // template decides which bands are ticked.
    connect(doc_, &DesignDocument::selectionChanged, this, &DesignerWindow::UpdateActions);
    connect(doc_, &DesignDocument::templateChanged, this, &DesignerWindow::UpdateActions);
    UpdateTitle();
    UpdateActions();

    QSize size(1280, 900);
    // The window keeps to 95 % of the free screen area. On an area of 1366 by 728 the limit is
    // 1298 by 692, so the width stays 1280 and the height drops from 900 to 692. Without a primary
    // screen the full size is used.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
    view_->setFocus();
}

DesignerWindow::~DesignerWindow()
{
    // Children go in the order they were made, the document first: stop its signals reaching
    // the scene, the panels and this window while they are being taken down.
    doc_->disconnect();
    // Deleted by hand while the document and the view still exist. A QObject takes itself off its
    // parent's list when it is deleted, so the parent does not delete the scene a second time.
    delete scene_;
    scene_ = nullptr;
}

void DesignerWindow::SetPrompts(std::shared_ptr<DesignerPrompts> prompts)
{
    // Null brings the default prompts back, so prompts_ is not left empty and its users need no
    // check.
    prompts_ = prompts ? std::move(prompts) : std::make_shared<DefaultPrompts>();
}

// Gives null for an unknown name. The menus, tool bars and UpdateActions use the result without a
// check, so each name listed there has to match one registered in BuildActions, letter for letter.
QAction* DesignerWindow::Action(const QString& name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Makes an action owned by the window and files it under its name, which is also its object name.
// fn may be empty: the band and snap actions are connected by their caller, which needs the
// checked flag. For the others the small wrapper drops that flag, since fn takes no argument.
QAction* DesignerWindow::AddAction(const QString& name, const QString& text, const QKeySequence& key,
                                   std::function<void()> fn)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    if (fn) connect(action, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    addAction(action);  // shortcuts work while the menus are closed
    actions_[name] = action;
    return action;
}

void DesignerWindow::BuildActions()
{
    QStyle* st = style();
    AddAction(QStringLiteral("new"), QStringLiteral("Новый"), QKeySequence::New, [this] {
        NewReport();
    })->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    AddAction(QStringLiteral("open"), QStringLiteral("Открыть…"), QKeySequence::Open, [this] {
        OpenReport();
    })->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    AddAction(QStringLiteral("save"), QStringLiteral("Сохранить"), QKeySequence::Save, [this] {
        Save();
    })->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    AddAction(QStringLiteral("saveAs"), QStringLiteral("Сохранить как…"), QKeySequence::SaveAs, [this] { SaveAs(); });
    AddAction(QStringLiteral("preview"), QStringLiteral("Просмотр"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        Preview();
    })->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    AddAction(QStringLiteral("pageSetup"), QStringLiteral("Параметры страницы…"), {}, [this] { PageSetup(); });
    AddAction(QStringLiteral("close"), QStringLiteral("Закрыть"), {}, [this] { reject(); });

    // The undo stack makes this pair itself, so that their enabled state and their text follow the
    // stack. They therefore do not pass through AddAction, and its steps (object name, shortcut,
    // addAction, entry in the map) are repeated here by hand.
    QAction* undo = doc_->UndoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    addAction(undo);
    actions_[QStringLiteral("undo")] = undo;
    QAction* redo = doc_->UndoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    addAction(redo);
    actions_[QStringLiteral("redo")] = redo;

    AddAction(QStringLiteral("cut"), QStringLiteral("Вырезать"), QKeySequence::Cut, [this] { Cut(); });
    AddAction(QStringLiteral("copy"), QStringLiteral("Копировать"), QKeySequence::Copy, [this] { Copy(); });
    AddAction(QStringLiteral("paste"), QStringLiteral("Вставить"), QKeySequence::Paste, [this] { Paste(); });
    AddAction(QStringLiteral("duplicate"), QStringLiteral("Дублировать"), QKeySequence(Qt::CTRL | Qt::Key_D),
              [this] { Duplicate(); });
    AddAction(QStringLiteral("delete"), QStringLiteral("Удалить"), QKeySequence::Delete, [this] {
        Delete();
    })->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    AddAction(QStringLiteral("selectAll"), QStringLiteral("Выделить всё"), QKeySequence::SelectAll,
              [this] { SelectAll(); });
    AddAction(QStringLiteral("editExpression"), QStringLiteral("Выражение…"), QKeySequence(Qt::Key_F2),
              [this] { props_->EditExpression(); });

    // The labels are Cyrillic in UTF-8 and must be read with fromUtf8, while the plain ASCII names
    // can go through QLatin1String; that one would garble the labels.
    const struct {
        const char* name;
        const char* text;
        AlignMode mode;
    } aligns[] = {
        {"alignLeft", "По левому краю", AlignMode::Left},
        {"alignHCenter", "По центру (гориз.)", AlignMode::HCenter},
        {"alignRight", "По правому краю", AlignMode::Right},
        {"alignTop", "По верхнему краю", AlignMode::Top},
        {"alignVCenter", "По центру (верт.)", AlignMode::VCenter},
        {"alignBottom", "По нижнему краю", AlignMode::Bottom},
    };
    for (const auto& a : aligns) {
        // The table is local and gone by the time the action fires, so the lambda keeps its own
        // copy of the mode.
        const AlignMode mode = a.mode;
        AddAction(QLatin1String(a.name), QString::fromUtf8(a.text), {}, [this, mode] {
            ChangeTemplate(QStringLiteral("Выравнивание"),
                           [&](ReportTemplate& t) { AlignObjects(t, doc_->CurrentSelection(), mode); });
        });
    }
    // The two flags of SameSize ask for equal width and equal height, in that order; the three
    // actions differ only in them.
    AddAction(QStringLiteral("sameWidth"), QStringLiteral("Одинаковая ширина"), {}, [this] {
        ChangeTemplate(QStringLiteral("Одинаковый размер"),
                       [&](ReportTemplate& t) { SameSize(t, doc_->CurrentSelection(), true, false); });
    });
    AddAction(QStringLiteral("sameHeight"), QStringLiteral("Одинаковая высота"), {}, [this] {
        ChangeTemplate(QStringLiteral("Одинаковый размер"),
                       [&](ReportTemplate& t) { SameSize(t, doc_->CurrentSelection(), false, true); });
    });
    AddAction(QStringLiteral("sameSize"), QStringLiteral("Одинаковый размер"), {}, [this] {
        ChangeTemplate(QStringLiteral("Одинаковый размер"),
                       [&](ReportTemplate& t) { SameSize(t, doc_->CurrentSelection(), true, true); });
    });
    // An object is referred to by its band and its position in it, and restacking changes
    // positions. The old selection would then point at other objects, so the one Restack returns
    // is passed on. This is why the command does not use ChangeTemplate, which keeps the selection
    // as it was.
    auto restack = [this](bool front) {
        ReportTemplate after = doc_->Template();
        const Selection sel = Restack(after, doc_->CurrentSelection(), front);
        doc_->Change(front ? QStringLiteral("На передний план") : QStringLiteral("На задний план"), std::move(after),
                     sel);
    };
    AddAction(QStringLiteral("bringToFront"), QStringLiteral("На передний план"),
              QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [restack] { restack(true); });
    AddAction(QStringLiteral("sendToBack"), QStringLiteral("На задний план"),
              QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [restack] { restack(false); });

    for (BandKind kind : kBandOrder) {
        QAction* a = AddAction(QStringLiteral("band") + BandKindName(kind), BandTitle(kind), {}, {});
        a->setCheckable(true);
        // It has to be triggered and not toggled: UpdateActions calls setChecked to match the
        // template, which emits toggled but not triggered. With toggled, a tick set by the program
        // would itself add or remove a band.
        connect(a, &QAction::triggered, this, [this, kind](bool on) {
            ReportTemplate after = doc_->Template();
            Selection sel;
            if (on) {
                after.EnsureBand(kind).heightMm = DefaultBandHeight(kind);
                // A new band becomes the selection. After a removal the selection stays empty, as
                // the former one could name the removed band or objects in it.
                sel.band = kind;
            } else {
                after.RemoveBand(kind);
            }
            doc_->Change(on ? QStringLiteral("Добавление полосы") : QStringLiteral("Удаление полосы"), std::move(after),
                         sel);
        });
    }

    QAction* snap = AddAction(QStringLiteral("snap"), QStringLiteral("Привязка к сетке"), {}, {});
    snap->setCheckable(true);
    // Set before the connection below, so that taking over the scene's state does not send it
    // straight back through SetGrid.
    snap->setChecked(scene_->SnapOn());
    connect(snap, &QAction::toggled, this, [this](bool on) { scene_->SetGrid(scene_->GridStep(), on); });
    AddAction(QStringLiteral("zoomIn"), QStringLiteral("Крупнее"), QKeySequence::ZoomIn,
              [this] { ApplyZoom(view_->Zoom() * 1.25); });
    AddAction(QStringLiteral("zoomOut"), QStringLiteral("Мельче"), QKeySequence::ZoomOut,
              [this] { ApplyZoom(view_->Zoom() / 1.25); });
}

// Only places the actions that BuildActions made. A menu entry and a tool button share one
// QAction, so a state set once shows in both. It also makes zoomBox_, without which ApplyZoom
// cannot run, and gridBox_.
void DesignerWindow::BuildMenus()
{
    auto add = [this](QMenu* menu, const char* name) { menu->addAction(Action(QLatin1String(name))); };
    QMenuBar* bar = main_->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    for (const char* n : {"new", "open", "save", "saveAs"}) add(file, n);
    file->addSeparator();
    add(file, "pageSetup");
    add(file, "preview");
    file->addSeparator();
    add(file, "close");
    QMenu* edit = bar->addMenu(QStringLiteral("&Правка"));
    for (const char* n : {"undo", "redo"}) add(edit, n);
    edit->addSeparator();
    for (const char* n : {"cut", "copy", "paste", "duplicate", "delete"}) add(edit, n);
    edit->addSeparator();
    add(edit, "selectAll");
    add(edit, "editExpression");
    QMenu* object = bar->addMenu(QStringLiteral("&Объект"));
    QMenu* align = object->addMenu(QStringLiteral("Выровнять"));
    for (const char* n : {"alignLeft", "alignHCenter", "alignRight", "alignTop", "alignVCenter", "alignBottom"})
        add(align, n);
    QMenu* size = object->addMenu(QStringLiteral("Размер"));
    for (const char* n : {"sameWidth", "sameHeight", "sameSize"}) add(size, n);
    object->addSeparator();
    add(object, "bringToFront");
    add(object, "sendToBack");
    QMenu* bands = bar->addMenu(QStringLiteral("По&лосы"));
    for (BandKind kind : kBandOrder) bands->addAction(Action(QStringLiteral("band") + BandKindName(kind)));
    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    for (const char* n : {"snap", "zoomIn", "zoomOut"}) add(view, n);

    QToolBar* tools = main_->addToolBar(QStringLiteral("Стандартная"));
    tools->setObjectName(QStringLiteral("standardBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n : {"new", "open", "save"}) tools->addAction(Action(QLatin1String(n)));
    tools->addSeparator();
    for (const char* n : {"undo", "redo", "delete"}) tools->addAction(Action(QLatin1String(n)));
    tools->addSeparator();
    tools->addAction(Action(QStringLiteral("preview")));
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Масштаб "), tools));
    zoomBox_ = new QComboBox(tools);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    // Zero stands for "fit to width", as no real zoom factor is zero; the handler below tells the
    // two cases apart by it.
    zoomBox_->addItem(QStringLiteral("По ширине"), 0.0);
    // Index 2 is 100 % in the list above (50, 75, 100); it has to move along if entries are put in
    // front.
    zoomBox_->setCurrentIndex(2);
    // activated comes only from a choice by the user, so the setCurrentIndex in ApplyZoom does not
    // call this handler again.
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) {
        const double zoom = zoomBox_->itemData(i).toDouble();
        if (zoom > 0)
            ApplyZoom(zoom);
        else
            FitWidth();
    });
    tools->addWidget(zoomBox_);
    tools->addWidget(new QLabel(QStringLiteral("  Сетка "), tools));
    gridBox_ = new QComboBox(tools);
    gridBox_->setObjectName(QStringLiteral("grid"));
    for (double step : {0.5, 1.0, 2.0, 2.5, 5.0})
        gridBox_->addItem(QStringLiteral("%1 мм").arg(QLocale().toString(step)), step);
    // Index 1 is the step of 1.0. Setting it does not reach the scene, since the handler below
    // hears only the user's choices, so it has to agree with the step the scene starts with.
    gridBox_->setCurrentIndex(1);
    connect(gridBox_, &QComboBox::activated, this,
            [this](int i) { scene_->SetGrid(gridBox_->itemData(i).toDouble(), scene_->SnapOn()); });
    tools->addWidget(gridBox_);
    tools->addAction(Action(QStringLiteral("snap")));

    main_->addToolBarBreak();
    QToolBar* layoutBar = main_->addToolBar(QStringLiteral("Расположение"));
    layoutBar->setObjectName(QStringLiteral("layoutBar"));
    layoutBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* name;
        const char* label;
    } shortLabels[] = {{"alignLeft", "⇤"},    {"alignHCenter", "↔"}, {"alignRight", "⇥"}, {"alignTop", "⤒"},
                       {"alignVCenter", "↕"}, {"alignBottom", "⤓"},  {"sameWidth", "▭ш"}, {"sameHeight", "▭в"},
                       {"bringToFront", "▲"}, {"sendToBack", "▼"}};
    for (const auto& s : shortLabels) {
        QAction* a = Action(QLatin1String(s.name));
        // A tool button that shows only text takes the icon text, so the bar gets the short sign
        // while the menus keep the full wording. The tool tip spells the command out for the bar.
        a->setIconText(QString::fromUtf8(s.label));
        a->setToolTip(a->text());
        layoutBar->addAction(a);
    }
    QToolBar* bandBar = main_->addToolBar(QStringLiteral("Полосы"));
    bandBar->setObjectName(QStringLiteral("bandBar"));
    bandBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bandBar->addWidget(new QLabel(QStringLiteral(" Полосы: "), bandBar));
    for (BandKind kind : kBandOrder) bandBar->addAction(Action(QStringLiteral("band") + BandKindName(kind)));
}

// Built at the first call and kept. Its entries are the shared actions, so what UpdateActions
// enables or disables is right here too and the menu need not be built again.
QMenu* DesignerWindow::ContextMenu()
{
    if (!contextMenu_) {
        contextMenu_ = new QMenu(this);
        contextMenu_->setObjectName(QStringLiteral("pageMenu"));
        for (const char* n : {"cut", "copy", "paste", "duplicate", "delete"})
            contextMenu_->addAction(Action(QLatin1String(n)));
        contextMenu_->addSeparator();
        contextMenu_->addAction(Action(QStringLiteral("editExpression")));
        QMenu* align = contextMenu_->addMenu(QStringLiteral("Выровнять"));
        for (const char* n : {"alignLeft", "alignHCenter", "alignRight", "alignTop", "alignVCenter", "alignBottom"})
            align->addAction(Action(QLatin1String(n)));
        QMenu* size = contextMenu_->addMenu(QStringLiteral("Размер"));
        for (const char* n : {"sameWidth", "sameHeight", "sameSize"}) size->addAction(Action(QLatin1String(n)));
        contextMenu_->addAction(Action(QStringLiteral("bringToFront")));
        contextMenu_->addAction(Action(QStringLiteral("sendToBack")));
    }
    return contextMenu_;
}

// The box shows the zoom the view reports back, not the one asked for. A percentage missing from
// the list is appended once and found by its text the next time: a zoom of 0.8734 becomes "87 %",
// with the exact factor kept as the item's data.
void DesignerWindow::ApplyZoom(double zoom)
{
    view_->SetZoom(zoom);
    const QString text = QStringLiteral("%1 %").arg(qRound(view_->Zoom() * 100));
    int index = zoomBox_->findText(text);
    if (index < 0) {
        zoomBox_->addItem(text, view_->Zoom());
        index = zoomBox_->count() - 1;
    }
    zoomBox_->setCurrentIndex(index);
}

void DesignerWindow::FitWidth()
{
    // Scene units are millimetres, 25.4 to the inch. A scene 210 wide at 96 dpi takes about 794
    // pixels at full size; with a viewport of 804 the room is 800, which gives a zoom of about
    // 1.008, shown as 101 %. When either size is not above zero, the zoom stays as it is.
    const double sheetPx = scene_->sceneRect().width() * view_->logicalDpiX() / 25.4;
    const int room = view_->viewport()->width() - 4;
    if (sheetPx > 0 && room > 0) ApplyZoom(room / sheetPx);
}

void DesignerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get this event again, for instance after being hidden. Only the first one may
    // fit the page, or the zoom and the scroll position the user chose would be lost.
    if (shown_) return;
    shown_ = true;
    // The first look shows the whole width of the page from its top, once the docks have taken
    // their room.
    QTimer::singleShot(0, this, [this] {
        FitWidth();
        view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->minimum());
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->minimum());
    });
}

void DesignerWindow::CollectNames()
{
    // Starts from nothing, so that names found in the texts of a former template do not stay after
    // New or Open.
    names_ = {};
    std::vector<DataLink*> links;
    // The report's own link goes first and is not listed twice if it is also among the known ones.
    // The order counts: the picture field below is the first match in the combined field list.
    if (report_.GetDataLink()) links.push_back(report_.GetDataLink());
    for (DataLink* link : report_.KnownDataLinks())
        if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
    for (DataLink* link : links) {
        NameLists::Link entry;
        entry.name = link->Name();
        // Field names come from the source as it stands; the designer never runs a query itself.
        if (DataSource* source = link->DataSet()) entry.fields = source->FieldNames();
        names_.links.push_back(std::move(entry));
    }
    const QStringList fields = names_.AllFields();
    for (const QString& v : report_.Variables())
        if (!names_.variables.contains(v)) names_.variables.append(v);
    // Names the template already asks for and nobody else answers are variables too.
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    for (const Band& band : doc_->Template().bands)
        for (const ReportObject& o : band.objects) {
            if (o.kind != ObjectKind::Text) continue;
            // From "[Price] x [ Qty ]" this takes "Price" and, after trimming, "Qty". Brackets are
            // not allowed inside a match, so "[a[b]]" gives only "b".
            for (auto it = bracket.globalMatch(o.text); it.hasNext();) {
                const QString name = it.next().captured(1).trimmed();
                // Fields and built-in names are compared in any letter case, variables exactly:
                // "[Total]" and "[total]" become two variables unless a field has that name.
                if (name.isEmpty() || fields.contains(name, Qt::CaseInsensitive) ||
                    kBuiltins.contains(name, Qt::CaseInsensitive) || names_.variables.contains(name))
                    continue;
                names_.variables.append(name);
            }
        }
    names_.builtins = kBuiltins;
    pictureField_.clear();
    // Picks the first field whose name suggests a picture: "ProductPhoto" is lowered to
    // "productphoto", which contains "photo". Without a match pictureField_ stays empty and is
    // passed to the palette like that.
    for (const QString& f : fields) {
        const QString lower = f.toLower();
        if (lower.contains(u"image") || lower.contains(u"pict") || lower.contains(u"photo") || lower.contains(u"img")) {
            pictureField_ = f;
            break;
        }
    }
    palette_->SetNames(names_, pictureField_);
    props_->SetNames(names_);
    props_->Refresh();
}

void DesignerWindow::UpdateTitle()
{
    const QString name =
        doc_->FileName().isEmpty() ? QStringLiteral("Новый отчёт") : QFileInfo(doc_->FileName()).fileName();
    // Qt puts its mark for unsaved changes where [*] stands and hides the placeholder otherwise;
    // setWindowModified needs it in the title to show anything.
    setWindowTitle(QStringLiteral("%1[*] — Дизайнер отчёта").arg(name));
    setWindowModified(doc_->IsModified());
}

void DesignerWindow::UpdateActions()
{
    const Selection& sel = doc_->CurrentSelection();
    const ReportTemplate& tpl = doc_->Template();
    const bool objects = !sel.objects.empty();
    const bool several = sel.objects.size() > 1;
    // Paste is not in the list because nothing here follows the clipboard; it stays enabled and
    // checks the contents itself when it runs.
    for (const char* n : {"cut", "copy", "duplicate", "bringToFront", "sendToBack"})
        Action(QLatin1String(n))->setEnabled(objects);
    Action(QStringLiteral("delete"))->setEnabled(objects || sel.band.has_value());
    // Aligning and equal sizes need something to compare with, so they ask for at least two
    // objects.
    for (const char* n : {"alignLeft", "alignHCenter", "alignRight", "alignTop", "alignVCenter", "alignBottom",
                          "sameWidth", "sameHeight", "sameSize"})
        Action(QLatin1String(n))->setEnabled(several);
    // One text object among those selected is enough. A reference that finds no object is skipped.
    bool text = false;
    for (const ObjectRef& r : sel.objects)
        if (const ReportObject* o = FindObject(tpl, r)) text |= o->kind == ObjectKind::Text;
    Action(QStringLiteral("editExpression"))->setEnabled(text);
    // The pointer from FindBand serves as a yes or no: the tick is there when the template has the
    // band. This also puts a tick right when the template changed by another way than the band
    // action.
    for (BandKind kind : kBandOrder)
        Action(QStringLiteral("band") + BandKindName(kind))->setChecked(tpl.FindBand(kind));
}

// For edits that leave the number and order of the objects alone: the current selection is passed
// on unchanged and must still fit the altered template. Commands that insert, remove or restack
// objects call Change themselves with a new selection.
void DesignerWindow::ChangeTemplate(const QString& what, const std::function<void(ReportTemplate&)>& fn)
{
    ReportTemplate after = doc_->Template();
    fn(after);
    doc_->Change(what, std::move(after), doc_->CurrentSelection());
}

// True means the caller may drop the document. After the answer Save this is the result of saving,
// so a cancelled file dialog or a failed write also stops the caller and the changes stay in the
// window.
bool DesignerWindow::MaybeSave()
{
    if (!doc_->IsModified()) return true;
    const QString name =
        doc_->FileName().isEmpty() ? QStringLiteral("Новый отчёт") : QFileInfo(doc_->FileName()).fileName();
    switch (prompts_->AskSaveChanges(this, name)) {
    case DesignerPrompts::SaveAnswer::Save: return Save();
    case DesignerPrompts::SaveAnswer::Discard: return true;
    case DesignerPrompts::SaveAnswer::Cancel: return false;
    }
    return false;
}

// Qt sends Escape and the window's close button through reject as well, so the question comes up
// on those ways too. When MaybeSave says no, the dialog simply stays open.
void DesignerWindow::reject()
{
    if (MaybeSave()) QDialog::reject();
}

void DesignerWindow::NewReport()
{
    if (!MaybeSave()) return;
    // With an empty file name the next Save asks for one. The report is not touched here: it keeps
    // its template until the new one has been written.
    doc_->Reset(ReportTemplate{}, QString());
    CollectNames();
}

void DesignerWindow::OpenReport()
{
    if (!MaybeSave()) return;
    const QString folder = doc_->FileName().isEmpty() ? QString() : QFileInfo(doc_->FileName()).absolutePath();
    const QString path = prompts_->AskOpenFileName(this, folder);
    if (path.isEmpty()) return;
    try {
        // Thrown only to share the handler below. toStdString and fromStdString both use UTF-8, so
        // the Cyrillic text arrives unharmed.
        if (!QFileInfo::exists(path))
            throw std::runtime_error(QStringLiteral("%1: нет такого файла").arg(path).toStdString());
        // LoadTemplate has to finish before Reset is called, so a file that cannot be read leaves
        // the open document as it was.
        doc_->Reset(LoadTemplate(path), path);
    } catch (const std::exception& e) {
        prompts_->ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    CollectNames();
}

bool DesignerWindow::Save()
{
    if (doc_->FileName().isEmpty()) return SaveAs();
    return WriteTo(doc_->FileName());
}

bool DesignerWindow::SaveAs()
{
    const QString suggested = doc_->FileName().isEmpty() ? QStringLiteral("template.lrf") : doc_->FileName();
    QString path = prompts_->AskSaveFileName(this, suggested);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".lrf");
    return WriteTo(path);
}

// Checks, writes, and only then takes over the new name, marks the document saved and hands
// template and name to the report. Both failures return before that, so the document still counts
// as modified and the report keeps what it had.
bool DesignerWindow::WriteTo(const QString& path)
{
    ObjectRef where;
    const QString problem = CheckSavable(doc_->Template(), &where);
    if (!problem.isEmpty()) {
        // The object that prevents saving is selected before the message appears, so the user
        // finds it picked on the page.
        Selection sel;
        sel.objects.push_back(where);
        doc_->Select(sel);
        prompts_->ShowError(this, problem);
        return false;
    }
    try {
        SaveTemplate(doc_->Template(), path);
    } catch (const std::exception& e) {
        prompts_->ShowError(this, QString::fromStdString(e.what()));
        return false;
    }
    doc_->SetFileName(path);
    doc_->MarkSaved();
    report_.SetTemplate(doc_->Template());
    report_.SetFileName(path);
    return true;
}

void DesignerWindow::Preview()
{
    // The preview runs the report as it is being designed, over the report's own data and
    // variables; the report gets its own template back afterwards.
    ReportTemplate own = report_.Template();
    report_.SetTemplate(doc_->Template());
    // A std::exception from the run is shown and goes no further, so control still reaches the
    // line that gives the report its own template back.
    try {
        report_.ShowReport(this);
    } catch (const std::exception& e) {
        prompts_->ShowError(this, QString::fromStdString(e.what()));
    }
    report_.SetTemplate(std::move(own));
}

void DesignerWindow::PageSetup()
{
    PageSetupDialog dialog(doc_->Template().page, doc_->Template().title, this);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    // Copied after the dialog was accepted, so cancelling changes nothing. Page and title go into
    // one Change and make up a single edit.
    ReportTemplate after = doc_->Template();
    after.page = dialog.Page();
    after.title = dialog.Title();
    doc_->Change(QStringLiteral("Параметры страницы"), std::move(after), doc_->CurrentSelection());
}

void DesignerWindow::Copy()
{
    const auto objects = SelectedObjects(doc_->Template(), doc_->CurrentSelection());
    // Leaves before the clipboard is touched, so copying with no object selected keeps what was
    // there.
    if (objects.empty()) return;
    auto* mime = new QMimeData;
    const QByteArray xml = ObjectsToXml(objects);
    mime->setData(QLatin1String(kObjectsMime), xml);
    // The same XML is offered as plain text for other programs; Paste does not read it.
    mime->setText(QString::fromUtf8(xml));
    // The clipboard takes ownership of mime, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Relies on UpdateActions, which enables the action only while objects are selected: Delete also
// acts on a selected band, which Copy leaves out.
void DesignerWindow::Cut()
{
    Copy();
    Delete();
}

namespace {

// Shifts pasted objects down and right until none of them covers an object of the band exactly,
// so a paste next to its original is visible.
void Offset(const Band* band, std::vector<ReportObject>& objects)
{
    if (!band) return;
    // Only an equal rectangle counts as covering; objects that partly overlap are left where they
    // are.
    auto collides = [&] {
        for (const ReportObject& n : objects)
            for (const ReportObject& o : band->objects)
                if (o.rect == n.rect) return true;
        return false;
    };
    // All objects move together, so their layout among themselves is kept. With an original at 10,
    // 10 the first paste lands at 12, 12 and the next one at 14, 14, because 12, 12 is taken by
    // then. After 100 rounds the loop gives up and leaves them where they are.
    for (int guard = 0; guard < 100 && collides(); ++guard)
        for (ReportObject& n : objects) n.rect = RoundRect(n.rect.translated(2, 2));
}

}  // namespace

void DesignerWindow::Paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kObjectsMime))) return;
    std::vector<ReportObject> objects = ObjectsFromXml(mime->data(QLatin1String(kObjectsMime)));
    if (objects.empty()) return;
    const Selection& sel = doc_->CurrentSelection();
    const ReportTemplate& tpl = doc_->Template();
    // The target is the band of the first selected object, else the selected band, else
    // MasterData. If the template lacks MasterData, its first band is taken: with nothing selected
    // and only a page header present, the objects go there. A template without bands gets a
    // MasterData band below.
    BandKind target = BandKind::MasterData;
    if (!sel.objects.empty())
        target = sel.objects.front().band;
    else if (sel.band)
        target = *sel.band;
    else if (!tpl.FindBand(BandKind::MasterData) && !tpl.bands.empty())
        target = tpl.bands.front().kind;
    ReportTemplate after = tpl;
    // The missing band is made in the same copy as the pasted objects, so both belong to one edit.
    if (!after.FindBand(target)) after.EnsureBand(target).heightMm = DefaultBandHeight(target);
    // Has to come before InsertObjects: once inserted, the objects would match themselves in the
    // band and the loop in Offset would run to its limit.
    Offset(after.FindBand(target), objects);
    const Selection next = InsertObjects(after, target, std::move(objects));
    doc_->Change(QStringLiteral("Вставка"), std::move(after), next);
}

void DesignerWindow::Duplicate()
{
    const Selection sel = doc_->CurrentSelection();
    if (sel.objects.empty()) return;
    ReportTemplate after = doc_->Template();
    Selection next;
    // Each copy stays in its original's band.
    for (BandKind kind : kBandOrder) {
        Selection part;
        for (const ObjectRef& r : sel.objects)
            if (r.band == kind) part.objects.push_back(r);
        if (part.objects.empty()) continue;
        // Read from the copy that already holds the duplicates of earlier bands. The references
        // still fit, because each band is handled once and the earlier rounds inserted only into
        // other bands.
        std::vector<ReportObject> copies = SelectedObjects(after, part);
        Offset(after.FindBand(kind), copies);
        const Selection added = InsertObjects(after, kind, std::move(copies));
        // Gathers the copies from all bands, so that afterwards they are selected in place of
        // their originals and can be moved at once.
        next.objects.insert(next.objects.end(), added.objects.begin(), added.objects.end());
    }
    doc_->Change(QStringLiteral("Дублирование"), std::move(after), next);
}

void DesignerWindow::Delete()
{
    const Selection sel = doc_->CurrentSelection();
    ReportTemplate after = doc_->Template();
    // Objects take precedence: a band is removed only when no object is selected. In both cases
    // the selection becomes empty, as the old one refers to what is gone. With nothing selected no
    // edit is made.
    if (!sel.objects.empty()) {
        RemoveObjects(after, sel);
        doc_->Change(QStringLiteral("Удаление"), std::move(after), {});
    } else if (sel.band) {
        after.RemoveBand(*sel.band);
        doc_->Change(QStringLiteral("Удаление полосы"), std::move(after), {});
    }
}

void DesignerWindow::SelectAll()
{
    // Only objects are put in, no band, so a Delete that follows empties the bands but keeps them.
    // Each reference is the band's kind and the object's position in that band.
    Selection sel;
    for (const Band& band : doc_->Template().bands)
        for (int i = 0; i < int(band.objects.size()); ++i) sel.objects.push_back(ObjectRef{band.kind, i});
    doc_->Select(sel);
}

}  // namespace report::designer
