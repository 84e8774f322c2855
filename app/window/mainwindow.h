#pragma once
// The main window of Barlog: every page, control and non-visual component, and every event
// handler of the program.
//
// The pages are drawn by their own builders (capturepage.h, outputpage.h, settingspage.h,
// comparisonpage.h); the window holds their controls under the names of the program it replaces
// and wires them. README.md in this folder maps each name to what it is, page by page, and says
// which file holds which handlers (mainwindow.cpp and mainwindow_<part>.cpp).
//
// Every handler that an event reaches runs inside Guarded(): an exception that leaves a handler is
// shown in the error box and the rest of that handler is skipped; Qt never sees an exception.

#include "barlogerror.h"
#include "cardsample.h"
#include "dialogs.h"
#include "firebirdrecordstore.h"
#include "querymodel.h"
#include "report.h"
#include "reportdataset.h"
#include "scanclock.h"
#include "scantable.h"
#include "settings.h"
#include "sqliterecordstore.h"
#include "statefolders.h"

#include <QBuffer>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class DBNavigator;
class ComparisonPage;
namespace keyboard {
class KeyboardLayout;
}

class QModelIndex;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // dialogs: where message boxes go (null: real modal boxes owned by the window).
    // appFolder: the program's folder with a trailing separator (empty: the executable's folder).
    // The settings file is "barlog.ini" in the current folder and the local database is in the
    // program's folder, unless that folder is shared by the users of the machine (statefolders.h).
    explicit TForm1(Dialogs* dialogs = nullptr, const QString& appFolder = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- application state ---
    QString AppFolder;
    std::unique_ptr<QBuffer> PictureStream;  // picture of the capture in progress, BMP file image
    bool RussianLayoutSeen = false;
    bool EnglishLayoutLoaded = false;
    // What the capture in progress learnt about its scan (timing, self-check); stored beside the
    // record in the same transaction, released with PictureStream.
    std::optional<ScanDetails> PendingScan;

    // --- pages ---
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Ввод"
    QWidget* TabSheet5 = nullptr;  // "Вывод", local mode
    QWidget* TabSheet2 = nullptr;  // "Вывод", network mode
    QWidget* TabSheet3 = nullptr;  // "Настройки"

    // --- input page ---
    QLabel* Label12 = nullptr;
    QLineEdit* Edit8 = nullptr;  // comment
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // linear code
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;  // clock: date
    QLabel* Label4 = nullptr;
    QLineEdit* Edit4 = nullptr;  // clock: time
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;  // 2D text
    QLabel* Label13 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // hidden; holds the code string and sizes the picture
    QLabel* Image1 = nullptr;
    QLabel* CheckLabel = nullptr;     // the self-check of the symbol in Image1
    QPlainTextEdit* Memo4 = nullptr;  // operator instructions

    // --- output pages: the local one (TabSheet5) and the network one (TabSheet2) have the same
    //     controls, named local first, then network ---
    QLabel *Label15 = nullptr, *Label9 = nullptr;                          // "с"
    QDateTimeEdit *DateTimePicker3 = nullptr, *DateTimePicker1 = nullptr;  // from
    QLabel *Label16 = nullptr, *Label10 = nullptr;                         // "по"
    QDateTimeEdit *DateTimePicker4 = nullptr, *DateTimePicker2 = nullptr;  // to
    QPushButton *BitBtn5 = nullptr, *BitBtn1 = nullptr;  // "Выбрать (локально)", "Выбрать (по сети)"
    QTableView *DBGrid2 = nullptr, *DBGrid1 = nullptr;   // the selection
    QLabel *Image3 = nullptr, *Image2 = nullptr;         // picture of the clicked row
    QLabel *DBText2 = nullptr, *DBText1 = nullptr;       // 2D text of the current row
    QPushButton *BitBtn6 = nullptr, *BitBtn3 = nullptr;  // "Редактор"
    QPushButton *BitBtn7 = nullptr, *BitBtn2 = nullptr;  // "Вывести на печать"
    DBNavigator* DBNavigator1 = nullptr;                 // network page only

    // --- comparison page "Сравнение", after the output pages ---
    ComparisonPage* ComparisonTab = nullptr;

    // --- settings page ---
    QLabel* Label5 = nullptr;
    QLineEdit* Edit5 = nullptr;      // network host
    QCheckBox* CheckBox1 = nullptr;  // "Работа по сети": network mode when checked
    QLabel* Label14 = nullptr;
    QLineEdit* Edit9 = nullptr;      // network database path
    QPushButton* BitBtn4 = nullptr;  // "Записать"
    QPlainTextEdit* Memo2 = nullptr;

    // --- status line below the pages: shown (and the window grown by its height) only when there
    //     is something to say, such as a settings file that was not used ---
    QLabel* StatusLine = nullptr;
    void ShowStatus(const QString& text);

    // --- non-visual components ---
    Settings IniPropStorage1;
    QTimer* Timer1 = nullptr;
    QSqlDatabase IBConnection1;       // Firebird (QIBASE); its transaction is SQLTransaction1
    QSqlDatabase SQLite3Connection1;  // SQLite (QSQLITE); its transaction is SQLTransaction2
    QueryModel* SQLQuery2 = nullptr;  // network selection, shown by DBGrid1, DBNavigator1, DBText1
    QueryModel* SQLQuery5 = nullptr;  // local selection, shown by DBGrid2
    TfrDBDataSet frDBDataSet1{QStringLiteral("frDBDataSet1")};  // report data links
    TfrDBDataSet frDBDataSet2{QStringLiteral("frDBDataSet2")};
    std::unique_ptr<report::Report> frReport1;  // "template.lrf" over frDBDataSet1
    std::unique_ptr<report::Report> frReport2;  // "template2.lrf" over frDBDataSet2

    // --- handlers: main window, clock and settings (mainwindow.cpp) ---
    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void CheckBox1Click();
    void BitBtn4Click();

    // --- record store (mainwindow_store.cpp) ---
    void add_to_db();

    // --- capture (mainwindow_capture.cpp) ---
    QString codestr(const QString& text);
    void Edit8KeyDown(int key);
    void Edit1KeyDown(int key);
    void Edit2Enter();
    void Edit2Click();
    void Edit2MouseUp();
    void Edit2KeyPress(QChar key);
    void Edit2KeyDown(int key);
    // The keyboard-layout service of the capture; the system's (XKB when the window is on X11,
    // else an inactive one) unless a test set another. The window does not own a set service.
    keyboard::KeyboardLayout& Keyboard();
    void SetKeyboardLayout(keyboard::KeyboardLayout* layout) { keyboard_ = layout; }

    // --- browsing (mainwindow_browse.cpp) ---
    void BitBtn1Click();
    void BitBtn5Click();
    void DBGrid1CellClick();
    void DBGrid2CellClick();

    // --- test card (mainwindow_testcard.cpp) ---
    // "Тестовая карта…" on the comparison page: the dialog, then the card made now.
    void TestCardClick();
    // Makes the card of the request at the moment created: stores its samples through SaveCard,
    // then previews it through "testcard.lrf" (print, PDF); or opens that template in the designer.
    // Returns the moment the card is named after: a second later for each time the store found the
    // names taken.
    QDateTime MakeTestCard(const TestCardRequest& request, QDateTime created);
    // Stores a new card's samples with their references in the current mode's database; the card is
    // printed only once they are kept. False when their names are taken. Set at construction;
    // tests may replace it.
    std::function<bool(const std::vector<compare::CardSample>&)> SaveCard;

    // --- reports (mainwindow_reports.cpp) ---
    void BitBtn2Click();
    void Image2Click();
    void BitBtn3Click();
    void BitBtn7Click();
    void BitBtn6Click();
    void frReport1GetValue(const QString& name, QVariant& value);
    void frReport2GetValue(const QString& name, QVariant& value);

    // A field of a selection query's row as the pages and reports read it, the name matched in
    // any letter case: a local DATETIME column (a Julian day number) becomes a date and time.
    // An invalid QVariant when the row or the field does not exist.
    static QVariant FieldValue(const QueryModel* query, int row, const QString& field);
    // The text a grid shows for a cell: dates and times in the program's formats, CHAR padding
    // dropped, "(BLOB)" for pictures.
    static QString GridText(const QModelIndex& index);

    // Network mode as the store step and the pages see it: CheckBox1 is checked.
    bool NetworkMode() const;
    // The record store of each back end, over IBConnection1 and SQLite3Connection1.
    FirebirdRecordStore& NetworkStore() { return *networkStore_; }
    SqliteRecordStore& LocalStore() { return *localStore_; }
    // The store of the current mode.
    RecordStore& CurrentStore();
    Dialogs& Messages() { return *dialogs_; }

    // Runs one handler; an exception leaving it is shown by the error display.
    template <class F> void Guarded(F&& handler) noexcept
    {
        try {
            std::forward<F>(handler)();
        } catch (const BarlogError& e) {
            ShowUncaught(e.Text(), e.Details());
        } catch (const std::exception& e) {
            ShowUncaught(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowUncaught(QStringLiteral("Unknown error"));
        }
    }

    // The key code the handlers receive for Enter, whichever Enter key was pressed.
    static constexpr int VK_RETURN = 13;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void BuildComparisonPage();
    void WireHandlers();
    void ResetDBGrid1Columns();
    // Browsing and reports set up their grids, labels and reports (mainwindow_browse.cpp, mainwindow_reports.cpp).
    void SetUpBrowsing();
    void ApplyDBGrid1Columns();
    void SetUpReports();
    void SetUpTestCard();  // mainwindow_testcard.cpp
    void ShowRowText(QLabel* label, const QueryModel* query, const QString& field, int row);
    void LoadRowPicture(const QueryModel* query, const QTableView* grid, QLabel* picture);
    void ShowUncaught(const QString& text, const QString& details = {}) noexcept;
    // The program's folder with a trailing separator.
    QString ProgramFolder() const;

    QString appFolderOverride_;
    StateFolders stateFolders_;
    bool stateReady_ = true;
    QString stateProblem_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    QString ibName_;
    QString sqliteName_;
    std::unique_ptr<FirebirdRecordStore> networkStore_;
    std::unique_ptr<SqliteRecordStore> localStore_;
    bool edit2Pressed_ = false;
    ScanClock scanClock_;
    keyboard::KeyboardLayout* keyboard_ = nullptr;
    std::shared_ptr<keyboard::KeyboardLayout> systemKeyboard_;
    testcard::CardPlan testCardPlan_ = testcard::DefaultCardPlan();  // the dialog opens on the last plan
    QDateTime lastCard_;  // when the last card was made: the next one is named at least a second later
};
