#include "mainwindow.h"

#include "capturepage.h"
#include "comparisonpage.h"
#include "controlpictures.h"
#include "dbnavigator.h"
#include "keyboardlayout.h"
#include "gridcolumns.h"
#include "localschema.h"
#include "outputpage.h"
#include "scankey.h"
#include "settingspage.h"
#include "statesystem.h"
#include "valueformat.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlError>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kStatusLineHeight = 18;
}  // namespace

TForm1::TForm1(Dialogs* dialogs, const QString& appFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      appFolderOverride_(appFolder)
{
    if (dialogs) {
        dialogs_ = dialogs;
    } else {
        ownDialogs_ = std::make_unique<MessageBoxDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }

    setWindowTitle(QStringLiteral("Barlog"));
    // The design places every control by pixel for an 8-point interface font; a larger default
    // font would push captions into the fields beside them.
    QFont interfaceFont = font();
    interfaceFont.setPixelSize(11);
    setFont(interfaceFont);
    // The design's size is the smallest: its pages place their controls by pixel for it. A larger
    // or maximised window leaves them where they are and gives the room to the comparison page.
    setMinimumSize(575, 516);
    resize(575, 516);
    move(24, 95);

    // Each window has its own connections, so that several windows (tests) never share one.
    const QString suffix = QString::number(reinterpret_cast<quintptr>(this), 16);
    ibName_ = QStringLiteral("IBConnection1-") + suffix;
    sqliteName_ = QStringLiteral("SQLite3Connection1-") + suffix;
    IBConnection1 = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ibName_);
    SQLite3Connection1 = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sqliteName_);
    SQLQuery2 = new QueryModel(ibName_, RecordStore::AllRecordsSql(), this);
    SQLQuery5 = new QueryModel(sqliteName_, RecordStore::AllRecordsSql(), this);
    networkStore_ = std::make_unique<FirebirdRecordStore>(ibName_);
    localStore_ = std::make_unique<SqliteRecordStore>(sqliteName_);
    networkStore_->SetBeforeDisconnect([this] { SQLQuery2->Close(); });
    frDBDataSet1.DataSet = SQLQuery2;
    frDBDataSet2.DataSet = SQLQuery5;

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(0, 0, 575, 516);
    StatusLine = new QLabel(this);
    StatusLine->setFixedHeight(kStatusLineHeight);
    StatusLine->setContentsMargins(4, 0, 4, 0);
    StatusLine->hide();
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(PageControl1);
    fill->addWidget(StatusLine);
    BuildPages();
    PageControl1->setCurrentWidget(TabSheet1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    WireHandlers();
    SetUpBrowsing();
    SetUpReports();
    SetUpTestCard();
    Timer1->start();

    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    Timer1->stop();
    // The grids and queries go before their connections, so that no query outlives its database.
    DBGrid1->setModel(nullptr);
    DBGrid2->setModel(nullptr);
    frDBDataSet1.DataSet = nullptr;
    frDBDataSet2.DataSet = nullptr;
    delete SQLQuery2;
    SQLQuery2 = nullptr;
    delete SQLQuery5;
    SQLQuery5 = nullptr;
    networkStore_.reset();
    localStore_.reset();
    IBConnection1.close();
    SQLite3Connection1.close();
    IBConnection1 = QSqlDatabase();
    SQLite3Connection1 = QSqlDatabase();
    QSqlDatabase::removeDatabase(ibName_);
    QSqlDatabase::removeDatabase(sqliteName_);
}

void TForm1::BuildPages()
{
    CapturePage{TabSheet1, Label12, Edit8, Label1,  Edit1, Label3, Edit3,      Label4,
                Edit4,     Label2,  Edit2, Label13, Memo1, Image1, CheckLabel, Memo4}
        .Build(PageControl1);
    OutputPage{TabSheet5, Label15, DateTimePicker3, Label16, DateTimePicker4, BitBtn5,
               DBGrid2,   Image3,  DBText2,         BitBtn6, BitBtn7}
        .Build(PageControl1, kLocalOutputDesign);
    OutputPage{TabSheet2, Label9, DateTimePicker1, Label10, DateTimePicker2, BitBtn1,
               DBGrid1,   Image2, DBText1,         BitBtn3, BitBtn2,         &DBNavigator1}
        .Build(PageControl1, kNetworkOutputDesign);
    BuildComparisonPage();
    SettingsPage{TabSheet3, Label5, Edit5, CheckBox1, Label14, Edit9, BitBtn4, Memo2}.Build(PageControl1);

    DBGrid2->setModel(SQLQuery5);
    DBGrid1->setModel(SQLQuery2);
    DBNavigator1->SetView(DBGrid1);
}

void TForm1::BuildComparisonPage()
{
    ComparisonTab = new ComparisonPage;
    PageControl1->addTab(ComparisonTab, QStringLiteral("Сравнение"));
    ComparisonTab->TemplateFolder = [this] { return AppFolder; };
    ComparisonTab->Run = [this](const std::function<void()>& handler) { Guarded(handler); };
    // The mode's connection as the store uses it: the check box as it is now.
    ComparisonTab->Database = [this]() -> QSqlDatabase& {
        CurrentStore().Connect();
        return NetworkMode() ? IBConnection1 : SQLite3Connection1;
    };
}

void TForm1::WireHandlers()
{
    auto on = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(BitBtn1, &TForm1::BitBtn1Click);
    on(BitBtn2, &TForm1::BitBtn2Click);
    on(BitBtn3, &TForm1::BitBtn3Click);
    on(BitBtn4, &TForm1::BitBtn4Click);
    on(BitBtn5, &TForm1::BitBtn5Click);
    on(BitBtn6, &TForm1::BitBtn6Click);
    on(BitBtn7, &TForm1::BitBtn7Click);

    // toggled, not clicked: the handler also runs when start-up checks the box by code.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox1Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    connect(DBGrid1, &QTableView::clicked, this, [this] { Guarded([this] { DBGrid1CellClick(); }); });
    connect(DBGrid2, &QTableView::clicked, this, [this] { Guarded([this] { DBGrid2CellClick(); }); });
    DBNavigator1->OnRefresh = [this] { Guarded([this] { SQLQuery2->Refresh(); }); };

    // Control characters that reach a code field by other ways (pasted, set by the program) are
    // shown like typed ones.
    for (QLineEdit* field : {Edit1, Edit2}) {
        connect(field, &QLineEdit::textChanged, this, [field](const QString& text) {
            const QString shown = capture::ShownText(text);
            if (shown == text) return;
            const int cursor = field->cursorPosition();
            field->setText(shown);
            field->setCursorPosition(cursor);
        });
    }

    for (QObject* o : {static_cast<QObject*>(Edit8), static_cast<QObject*>(Edit1), static_cast<QObject*>(Edit2),
                       static_cast<QObject*>(Image2), static_cast<QObject*>(Image3)})
        o->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Qt has no key-down, enter or mouse-up signals on a line edit; the events become the
    // handlers here. Nothing is consumed: the fields keep their normal editing behaviour.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ? VK_RETURN : ke->key();
        if ((watched == Edit1 || watched == Edit2) && key != VK_RETURN) {
            // The code fields take what the scanner's keys mean in the US layout, control
            // characters included; the field itself would type the active layout's letter and drop
            // every control character.
            std::optional<QChar> typed;
            Guarded([&] {
                typed = capture::TypedCharacter({Keyboard().UsCharacter(ke->nativeScanCode(), ke->nativeModifiers()),
                                                 ke->key(), ke->modifiers().testFlag(Qt::ControlModifier),
                                                 ke->modifiers().testAnyFlags(Qt::AltModifier | Qt::MetaModifier)});
            });
            if (typed && *typed == QChar(u'\r')) {
                key = VK_RETURN;
            } else if (typed) {
                auto* field = static_cast<QLineEdit*>(watched);
                field->insert(capture::ShownText(QString(*typed)));
                if (watched == Edit2) {
                    Guarded([&] { Edit2KeyDown(key); });
                    Guarded([&] { Edit2KeyPress(*typed); });
                }
                return true;
            }
        }
        if (watched == Edit8) {
            Guarded([&] { Edit8KeyDown(key); });
        } else if (watched == Edit1) {
            Guarded([&] { Edit1KeyDown(key); });
        } else if (watched == Edit2) {
            Guarded([&] { Edit2KeyDown(key); });
            // A key that types a character follows its key-down with a key-press, Enter (#13)
            // included.
            const QString text = ke->text();
            if (!text.isEmpty()) Guarded([&] { Edit2KeyPress(text.front()); });
        }
        break;
    }
    case QEvent::FocusIn: {
        // Entering the field, not the window coming back to the front (Alt-Tab) or a menu
        // closing: those leave the focus where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == Edit2 && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Guarded([this] { Edit2Enter(); });
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == Edit2) edit2Pressed_ = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == Edit2) {
            // The field grabs the mouse while a button is down, so it also hears a release
            // outside it; only a release over it counts.
            const bool over = Edit2->rect().contains(me->position().toPoint());
            const bool click = edit2Pressed_ && over;
            edit2Pressed_ = false;
            if (click) Guarded([this] { Edit2Click(); });
            if (over) Guarded([this] { Edit2MouseUp(); });
        } else if ((watched == Image2 || watched == Image3) && me->button() == Qt::LeftButton) {
            // Image3 (local page) runs Image2Click too, kept on purpose: the program this one
            // replaces shared the handler, and in local mode frReport1 prints the local selection.
            auto* picture = static_cast<QWidget*>(watched);
            if (picture->rect().contains(me->position().toPoint())) Guarded([this] { Image2Click(); });
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::ShowUncaught(const QString& text, const QString& details) noexcept
{
    try {
        dialogs_->ShowError(text, details);
    } catch (...) {
        // The error display itself failed; there is nowhere left to report to.
    }
}

bool TForm1::NetworkMode() const { return CheckBox1->isChecked(); }

void TForm1::FormCreate()
{
    RussianLayoutSeen = false;

    // The program's folder decides where the settings and the local database live; the user's
    // own folders are made (with the database) before anything is read from them.
    const QString appFolder = ProgramFolder();
    StateSystem stateSystem;
    stateFolders_ = LocateStateFolders(appFolder, stateSystem.Facts(appFolder));
    stateReady_ = stateSystem.Prepare(stateFolders_, appFolder + QStringLiteral("schema/sqlite.sql"), &stateProblem_);

    using Key = Settings::Key;
    IniPropStorage1.SetFileName(stateFolders_.settingsFile);
    if (IniPropStorage1.NetWork()) CheckBox1->setChecked(true);

    IBConnection1.setDatabaseName(IniPropStorage1.Read(Key::DataBaseName));
    // A host may carry a port as "host/port"; the driver passes "host/port:path" to the client
    // library, which is the server's own connection syntax.
    IBConnection1.setHostName(IniPropStorage1.Read(Key::HostName));
    IBConnection1.setUserName(IniPropStorage1.Read(Key::UserName));
    IBConnection1.setPassword(IniPropStorage1.Read(Key::Password));
    Edit5->setText(IniPropStorage1.Read(Key::HostName));
    Edit9->setText(IniPropStorage1.Read(Key::DataBaseName));
    // Anyone may have put the file into a shared current folder such as /tmp: one that is not the
    // user's own is passed over for the defaults, and the operator is told.
    if (!IniPropStorage1.Ignored().isEmpty())
        ShowStatus(QStringLiteral("Файл настроек %1 не используется: %2. Действуют настройки по умолчанию.")
                       .arg(QDir::toNativeSeparators(QFileInfo(IniPropStorage1.File().FileName()).absoluteFilePath()),
                            IniPropStorage1.Ignored()));

    AppFolder = appFolder;
    localStore_->SetDefaultFile(stateFolders_.databaseFile);

    const int networkPage = PageControl1->indexOf(TabSheet2);
    const int localPage = PageControl1->indexOf(TabSheet5);

    if (CheckBox1->isChecked()) {
        try {
            PageControl1->setTabVisible(networkPage, true);
            PageControl1->setTabVisible(localPage, false);
            if (!IBConnection1.open()) throw BarlogError(IBConnection1.lastError().text());
            frDBDataSet1.DataSet = SQLQuery2;
            SQLite3Connection1.close();
        } catch (...) {
            dialogs_->ShowMessage(QStringLiteral("Неверный IP адрес компа с БД"));
        }
    }

    if (!CheckBox1->isChecked()) {
        try {
            PageControl1->setTabVisible(localPage, true);
            PageControl1->setTabVisible(networkPage, false);
            IBConnection1.close();
            if (!stateReady_) throw BarlogError(stateProblem_);
            SQLite3Connection1.setDatabaseName(stateFolders_.databaseFile);
            if (!SQLite3Connection1.open()) throw BarlogError(SQLite3Connection1.lastError().text());
            ShareLocalDatabase(SQLite3Connection1);
            EnsureLocalSchema(SQLite3Connection1);
            // frReport1's link, not frDBDataSet2, kept on purpose as the program this one replaces
            // did: the picture click's preview (Image2Click) then prints the local selection.
            frDBDataSet1.DataSet = SQLQuery5;
        } catch (...) {
            // The "e" that ends the first word is a Latin letter, as the operators know the text.
            dialogs_->ShowMessage(QStringLiteral("Неверныe реквизиты"));
        }
    }

    try {
        Edit8->setFocus();
    } catch (...) {
        // Focusing the comment field is a convenience; failing to is not worth a message.
    }

    const QDate today = QDate::currentDate();
    for (QDateTimeEdit* picker : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4})
        picker->setDateTime(QDateTime(today, picker->time()));
}

void TForm1::FormClose() { IBConnection1.close(); }

void TForm1::ShowStatus(const QString& text)
{
    StatusLine->setText(text);
    StatusLine->setToolTip(text);
    const bool shown = !StatusLine->isHidden();
    if (shown == !text.isEmpty()) return;
    // The pages keep the design's height; the window grows by the line below them.
    const int height = this->height() + (shown ? -kStatusLineHeight : kStatusLineHeight);
    StatusLine->setVisible(!shown);
    setMinimumSize(575, shown ? 516 : 516 + kStatusLineHeight);
    resize(width(), height);
}

QString TForm1::ProgramFolder() const
{
    if (appFolderOverride_.isEmpty()) return QCoreApplication::applicationDirPath() + u'/';
    return appFolderOverride_.endsWith(u'/') ? appFolderOverride_ : appFolderOverride_ + u'/';
}

void TForm1::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    Edit3->setText(FormatDate(now.date()));
    Edit4->setText(FormatHourMinute(now.time()));
}

void TForm1::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        Edit5->setEnabled(true);
        Edit9->setEnabled(true);
    }
}

void TForm1::BitBtn4Click()
{
    IniPropStorage1.SetFileName(stateFolders_.settingsFile);
    IniPropStorage1.WriteNetWork(CheckBox1->isChecked());
    // A field holds at most its limit: a longer stored value the operator left as shown is kept
    // whole instead of being saved back cut.
    const auto save = [this](Settings::Key key, const QLineEdit* edit) {
        const QString stored = IniPropStorage1.Read(key);
        if (stored.size() > edit->maxLength() && edit->text() == stored.left(edit->maxLength())) return;
        IniPropStorage1.Write(key, edit->text());
    };
    save(Settings::Key::DataBaseName, Edit9);
    save(Settings::Key::HostName, Edit5);
    dialogs_->ShowMessage(QStringLiteral("Записано"));
}

void TForm1::ResetDBGrid1Columns()
{
    // The grid's columns fit their contents again; its rows are not read anew.
    if (DBGrid1->model() && DBGrid1->model()->columnCount() > 0) FitGridColumns(DBGrid1);
}
