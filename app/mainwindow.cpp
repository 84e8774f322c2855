#include "mainwindow.h"

#include "comparisonpage.h"
#include "valueformat.h"
#include "dbnavigator.h"
#include "localschema.h"
#include "gridcolumns.h"
#include "pictureview.h"
#include "statesystem.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

const QString kSelectAll = QStringLiteral("select * from tmarka_a");

// The design's time of day of the range pickers; start-up replaces only their date.
const QTime kRangeStart(7, 15, 15);
const QTime kRangeEnd(23, 55, 15);
const QDate kDesignDate(2013, 1, 1);

QLabel* MakeLabel(QWidget* page, int x, int y, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), page);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLineEdit* MakeEdit(QWidget* page, int x, int y, int w, int h)
{
    auto* e = new QLineEdit(page);
    e->setGeometry(x, y, w, h);
    return e;
}

QPushButton* MakeButton(QWidget* page, int x, int y, int w, int h, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), page);
    b->setGeometry(x, y, w, h);
    return b;
}

QDateTimeEdit* MakePicker(QWidget* page, int x, int y, const QTime& timeOfDay)
{
    auto* p = new QDateTimeEdit(QDateTime(kDesignDate, timeOfDay), page);
    p->setGeometry(x, y, 119, 21);
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    p->setCalendarPopup(false);
    p->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The design's 119 pixels hold date, time and the arrows only in a narrow face.
    QFont f = p->font();
    f.setPixelSize(11);
    f.setStretch(QFont::Condensed);
    p->setFont(f);
    return p;
}

QLabel* MakePicture(QWidget* page, int x, int y, int w, int h)
{
    auto* p = new PictureView(page);
    p->setGeometry(x, y, w, h);
    p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return p;
}

QLabel* MakeDBText(QWidget* page, int x, int y)
{
    auto* t = new QLabel(page);
    t->setGeometry(x, y, 50, 20);
    QFont f(QStringLiteral("Arial Narrow"));
    f.setPixelSize(16);
    f.setBold(true);
    t->setFont(f);
    return t;
}

QTableView* MakeGrid(QWidget* page, int x, int y, int w, int h)
{
    auto* g = new QTableView(page);
    g->setGeometry(x, y, w, h);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setShowGrid(true);
    g->verticalHeader()->setVisible(true);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setVisible(true);
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return g;
}

const char* const kMemo4Lines[] = {
    "Введите комментарий, например название сканера, в верхнее окно и нажмите Enter.",
    "Считайте сканером обычный штрихкод в среднее окно. Если сканер настроен ",
    "правильно (после считывания он выполняет нажатие клавиши Enter, посылает код ",
    "#13, то курсор перейдет на следующее окно, если нет, нажмите Enter сами.",
    "Считайте сканером 2D-штрихкод в нижнее окно. Если сканер настроен правильно ",
    "(после считывания он выполняет нажатие клавиши Enter, посылает код #13, то будет ",
    "произведена запись в базу данных, если нет, нажмите Enter сами.",
};

// The help text's lines were broken by hand for one font; a line ending in a blank goes on in the
// next one. Joined into paragraphs, the box wraps them at its own width without stray short lines.
template <size_t N>
QString HelpParagraphs(const char* const (&lines)[N])
{
    QString text;
    for (const char* line : lines) {
        const QString l = QString::fromUtf8(line);
        text += l;
        if (!l.endsWith(u' '))
            text += u'\n';
    }
    return text.trimmed();
}

const char kMemo2Text[] =
    "Программное обеспечение Barlog ведёт коллекцию считанных 2D-штрихкодов (PDF417), по которой "
    "можно выбрать наиболее подходящий сканер штрихкодов.\n"
    "\n"
    "Для работы по сети (отмечен флажок \"Работа по сети\") укажите IP адрес компьютера с базой "
    "данных и путь к базе данных на этом компьютере. На компьютере с базой данных должен быть "
    "установлен сервер баз данных Firebird версии 2.x или новее.\n"
    "\n"
    "Работе по сети может мешать брандмауэр: настройте его так, чтобы он пропускал Firebird, или "
    "отключите его.\n"
    "\n"
    "Компонент кодирования glyphcoder должен быть зарегистрирован в системе: запустите сценарий "
    "регистрации из папки программы с правами администратора. Шрифт PDF417 (\"Code PDF417\") должен "
    "быть установлен.\n"
    "\n"
    "Примечание: при некоторых настройках принтера 2D-штрихкод печатается искажённым; проверьте "
    "настройки качества и точности печати принтера.";

}  // namespace

TForm1::TForm1(Dialogs* dialogs, const QString& appFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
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
    setFixedSize(575, 516);
    move(24, 95);

    // Each window has its own connections, so that several windows (tests) never share one.
    const QString suffix = QString::number(reinterpret_cast<quintptr>(this), 16);
    ibName_ = QStringLiteral("IBConnection1-") + suffix;
    sqliteName_ = QStringLiteral("SQLite3Connection1-") + suffix;
    IBConnection1 = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ibName_);
    SQLite3Connection1 = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sqliteName_);
    SQLQuery2 = new QueryModel(ibName_, kSelectAll, this);
    SQLQuery5 = new QueryModel(sqliteName_, kSelectAll, this);
    networkStore_ = std::make_unique<FirebirdRecordStore>(ibName_);
    localStore_ = std::make_unique<SqliteRecordStore>(sqliteName_);
    networkStore_->SetBeforeDisconnect([this] { SQLQuery2->Close(); });
    frDBDataSet1.DataSet = SQLQuery2;
    frDBDataSet2.DataSet = SQLQuery5;

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(0, 0, 575, 516);
    BuildInputPage();
    BuildLocalOutputPage();
    BuildNetworkOutputPage();
    BuildComparisonPage();
    BuildSettingsPage();
    PageControl1->setCurrentWidget(TabSheet1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    WireHandlers();
    SetUpBrowsing();
    SetUpReports();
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

void TForm1::BuildInputPage()
{
    TabSheet1 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Ввод"));
    QWidget* p = TabSheet1;

    Label12 = MakeLabel(p, 128, 8, "Комментарий (переход на штрихкод по Enter)");
    Edit8 = MakeEdit(p, 16, 31, 536, 21);
    Edit8->setText(QStringLiteral(" "));
    Label1 = MakeLabel(p, 90, 56, "Штрих-код");
    Edit1 = MakeEdit(p, 16, 71, 184, 21);
    Label3 = MakeLabel(p, 272, 56, "Дата");
    Edit3 = MakeEdit(p, 232, 71, 96, 21);
    Label4 = MakeLabel(p, 408, 56, "Время");
    Edit4 = MakeEdit(p, 384, 71, 80, 21);
    Label2 = MakeLabel(p, 208, 104, "Содержание 2D-штрихкода");
    Edit2 = MakeEdit(p, 16, 120, 536, 21);
    Label13 = MakeLabel(p, 216, 160, "Изображение 2D-штрихкода");

    Memo1 = new QPlainTextEdit(p);
    Memo1->setGeometry(30, 184, 484, 112);
    QFont codeFont(QStringLiteral("Code PDF417"));
    codeFont.setPixelSize(24);
    Memo1->setFont(codeFont);
    Memo1->setVisible(false);

    Image1 = MakePicture(p, 30, 232, 484, 136);
    CheckLabel = new QLabel(p);
    CheckLabel->setGeometry(30, 370, 484, 20);

    Memo4 = new QPlainTextEdit(p);
    Memo4->setGeometry(36, 393, 478, 90);
    Memo4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo4->setPlainText(HelpParagraphs(kMemo4Lines));
}

void TForm1::BuildLocalOutputPage()
{
    TabSheet5 = new QWidget;
    PageControl1->addTab(TabSheet5, QStringLiteral("Вывод"));
    QWidget* p = TabSheet5;

    Label15 = MakeLabel(p, 5, 21, "с");
    DateTimePicker3 = MakePicker(p, 16, 16, kRangeStart);
    Label16 = MakeLabel(p, 147, 22, "по");
    DateTimePicker4 = MakePicker(p, 168, 16, kRangeEnd);
    BitBtn5 = MakeButton(p, 304, 7, 184, 30, "Выбрать (локально)");
    DBGrid2 = MakeGrid(p, 8, 48, 536, 179);
    DBGrid2->setModel(SQLQuery5);
    Image3 = MakePicture(p, 24, 240, 484, 169);
    DBText2 = MakeDBText(p, 0, 416);
    BitBtn6 = MakeButton(p, 32, 440, 184, 30, "Редактор");
    BitBtn7 = MakeButton(p, 336, 440, 184, 30, "Вывести на печать");
}

void TForm1::BuildNetworkOutputPage()
{
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet2, QStringLiteral("Вывод"));
    QWidget* p = TabSheet2;

    Label9 = MakeLabel(p, 5, 21, "с");
    DateTimePicker1 = MakePicker(p, 16, 16, kRangeStart);
    Label10 = MakeLabel(p, 147, 22, "по");
    DateTimePicker2 = MakePicker(p, 168, 16, kRangeEnd);
    BitBtn1 = MakeButton(p, 304, 8, 184, 30, "Выбрать (по сети)");
    DBGrid1 = MakeGrid(p, 8, 48, 536, 179);
    DBGrid1->setModel(SQLQuery2);
    DBNavigator1 = new DBNavigator(p);
    DBNavigator1->setGeometry(160, 186, 241, 25);
    DBNavigator1->SetView(DBGrid1);
    Image2 = MakePicture(p, 24, 240, 484, 169);
    DBText1 = MakeDBText(p, 0, 416);
    BitBtn3 = MakeButton(p, 24, 440, 184, 30, "Редактор");
    BitBtn2 = MakeButton(p, 336, 440, 184, 30, "Вывести на печать");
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

void TForm1::BuildSettingsPage()
{
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet3, QStringLiteral("Настройки"));
    QWidget* p = TabSheet3;

    Label5 = MakeLabel(p, 20, 31, "ip адрес ПК с БД");
    Edit5 = MakeEdit(p, 152, 31, 128, 21);
    Edit5->setEnabled(false);
    CheckBox1 = new QCheckBox(QStringLiteral("Работа по сети"), p);
    CheckBox1->setGeometry(302, 33, 97, 17);
    CheckBox1->adjustSize();  // the caption needs more than the design's 97 pixels in Qt's fonts
    Label14 = MakeLabel(p, 20, 71, "Путь к БД на ПК с БД");
    Edit9 = MakeEdit(p, 152, 63, 168, 21);
    Edit9->setEnabled(false);
    BitBtn4 = MakeButton(p, 152, 152, 168, 30, "Записать");
    Memo2 = new QPlainTextEdit(p);
    Memo2->setGeometry(32, 256, 512, 186);
    Memo2->setReadOnly(true);
    Memo2->setPlainText(QString::fromUtf8(kMemo2Text));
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
        const int key = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ? VK_RETURN : ke->key();
        if (watched == Edit8) {
            Guarded([&] { Edit8KeyDown(key); });
        } else if (watched == Edit1) {
            Guarded([&] { Edit1KeyDown(key); });
        } else if (watched == Edit2) {
            Guarded([&] { Edit2KeyDown(key); });
            // A key that types a character follows its key-down with a key-press, Enter (#13)
            // included.
            const QString text = ke->text();
            if (!text.isEmpty())
                Guarded([&] { Edit2KeyPress(text.front()); });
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
        if (watched == Edit2)
            edit2Pressed_ = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == Edit2) {
            // The field grabs the mouse while a button is down, so it also hears a release
            // outside it; only a release over it counts.
            const bool over = Edit2->rect().contains(me->position().toPoint());
            const bool click = edit2Pressed_ && over;
            edit2Pressed_ = false;
            if (click)
                Guarded([this] { Edit2Click(); });
            if (over)
                Guarded([this] { Edit2MouseUp(); });
        } else if ((watched == Image2 || watched == Image3) && me->button() == Qt::LeftButton) {
            auto* picture = static_cast<QWidget*>(watched);
            if (picture->rect().contains(me->position().toPoint()))
                Guarded([this] { Image2Click(); });
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::ShowUncaught(const QString& text) noexcept
{
    try {
        dialogs_->ShowError(text);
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
    if (IniPropStorage1.NetWork())
        CheckBox1->setChecked(true);

    IBConnection1.setDatabaseName(IniPropStorage1.Read(Key::DataBaseName));
    // A host may carry a port as "host/port"; the driver passes "host/port:path" to the client
    // library, which is the server's own connection syntax.
    IBConnection1.setHostName(IniPropStorage1.Read(Key::HostName));
    IBConnection1.setUserName(IniPropStorage1.Read(Key::UserName));
    IBConnection1.setPassword(IniPropStorage1.Read(Key::Password));
    Edit5->setText(IniPropStorage1.Read(Key::HostName));
    Edit9->setText(IniPropStorage1.Read(Key::DataBaseName));

    AppFolder = appFolder;
    localStore_->SetDefaultFile(stateFolders_.databaseFile);

    const int networkPage = PageControl1->indexOf(TabSheet2);
    const int localPage = PageControl1->indexOf(TabSheet5);

    if (CheckBox1->isChecked()) {
        try {
            PageControl1->setTabVisible(networkPage, true);
            PageControl1->setTabVisible(localPage, false);
            if (!IBConnection1.open())
                throw BarlogError(IBConnection1.lastError().text());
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
            if (!stateReady_)
                throw BarlogError(stateProblem_);
            SQLite3Connection1.setDatabaseName(stateFolders_.databaseFile);
            if (!SQLite3Connection1.open())
                throw BarlogError(SQLite3Connection1.lastError().text());
            EnsureLocalSchema(SQLite3Connection1);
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

QString TForm1::ProgramFolder() const
{
    if (appFolderOverride_.isEmpty())
        return QCoreApplication::applicationDirPath() + u'/';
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
        if (stored.size() > edit->maxLength() && edit->text() == stored.left(edit->maxLength()))
            return;
        IniPropStorage1.Write(key, edit->text());
    };
    save(Settings::Key::DataBaseName, Edit9);
    save(Settings::Key::HostName, Edit5);
    dialogs_->ShowMessage(QStringLiteral("Записано"));
}

void TForm1::ResetDBGrid1Columns()
{
    // The grid's columns fit their contents again; its rows are not read anew.
    if (DBGrid1->model() && DBGrid1->model()->columnCount() > 0)
        FitGridColumns(DBGrid1);
}
