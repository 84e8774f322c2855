// The main window as the operator first meets it: settings, mode, pages, connections and their
// messages, the clock fields, the check box, saving the settings and the error guard.

#include "comparisonpage.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "testwindow.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the main window under different settings files, databases and servers and checks what the
// operator then sees: field texts, visible pages, open connections and recorded dialogs. A
// barlog.ini that a start is meant to read has to be in the temporary current folder before TForm1
// is constructed, because the constructor reads it, picks the mode, switches the pages and opens
// the connection. Messages and errors collect in a RecordingDialogs, so an empty list proves that
// start-up was silent. Tests that save click BitBtn4 and compare the file byte for byte. Each test
// builds its own folders and window, so no test depends on another having run.
bool TabVisible(const TForm1& form, QWidget* page)
{
    return form.PageControl1->isTabVisible(form.PageControl1->indexOf(page));
}

// The tests compare the whole list of messages with this text, so an altered letter or a second
// message fails them.
const QString kBadHost = QStringLiteral("Неверный IP адрес компа с БД");
// Retyped with a Cyrillic letter the word would look the same and the comparison would fail, so
// copy it rather than type it.
const QString kBadLocal = QStringLiteral("Неверныe реквизиты");  // Latin "e" at the end of the first word

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not run by itself:
// it fills the table for the slot with the same name before the suffix, which then runs once for
// each row. Renaming one of such a pair without the other leaves the test without its rows.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void noSettingsFileGivesLocalDefaults();
    void networkValueOtherThanOneIsLocal_data();
    void networkValueOtherThanOneIsLocal();
    void networkWithServerDown();
    void networkWithRunningServer();
    void localDatabaseThatCannotBeOpened();
    void settingsFileErrorReachesErrorDisplay();
    void checkBoxNeverDisablesTheFields();
    void savingKeepsOtherLinesAndChangesNothingNow();
    void savingIntoUnwritableFileShowsError();
    void savingKeepsValuesLongerThanTheirField();
    void settingsFileThatIsNoRegularFileIsNamed();
    void settingsFileOthersCouldHaveWrittenIsNotUsed_data();
    void settingsFileOthersCouldHaveWrittenIsNotUsed();
    void emptyLocalDatabaseGetsItsTable();
    void clockFieldsAndPickers();
    void layoutOfTheWindow();
    void enterChainAndErrorGuard();
};

// With no barlog.ini the window falls back to local mode and default values. The last check makes
// sure that starting alone does not create the file; it appears only when the operator saves.
void TstStartup::noSettingsFileGivesLocalDefaults()
{
    TestWindow window;
    TForm1& form = window.Form();
    const RecordingDialogs& dialogs = window.dialogs;
    const QString folder = window.Folder();
    const ScopedCurrentDir& cwd = window.cwd;

    QVERIFY(dialogs.entries.empty());
    QVERIFY(!form.CheckBox1->isChecked());
    // The two fields show the network defaults even in local mode. The path in Edit9 is not the
    // database that gets opened: that one is barlog.db in the program folder, as the check of
    // databaseName below shows.
    QCOMPARE(form.Edit5->text(), QStringLiteral("localhost"));
    QCOMPARE(form.Edit9->text(), QStringLiteral("c:\\barlog\\barlog.db"));
    QVERIFY(!form.Edit5->isEnabled());
    QVERIFY(!form.Edit9->isEnabled());
    // TabSheet5 is the output page for local mode and TabSheet2 the one for network mode; exactly
    // one of them is visible after a start.
    QVERIFY(TabVisible(form, form.TabSheet5));
    QVERIFY(!TabVisible(form, form.TabSheet2));
    QVERIFY(form.SQLite3Connection1.isOpen());
    QVERIFY(!form.IBConnection1.isOpen());
    // The database is the program folder's, the settings the current folder's.
    QCOMPARE(form.SQLite3Connection1.databaseName(), folder + "barlog.db");
    QCOMPARE(form.AppFolder, folder);
    // The login name is set on the network connection although local mode never opens it, so
    // ticking the box later finds it prepared.
    QCOMPARE(form.IBConnection1.userName(), QStringLiteral("SYSDBA"));
    QVERIFY(form.IBConnection1.password().isEmpty());
    // The report's data set follows the mode: SQLQuery5 here, SQLQuery2 after a network start.
    QCOMPARE(form.frDBDataSet1.DataSet, form.SQLQuery5);
    QVERIFY(!QFile::exists(cwd.File("barlog.ini")));
}

// Only the exact text 1 selects network mode. The rows with a blank before or after the digit pin
// down that the value is not trimmed: " 1" trimmed would read as 1 and switch the mode.
void TstStartup::networkValueOtherThanOneIsLocal_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("0") << QByteArray("0");
    QTest::newRow("word yes") << QByteArray("yes");
    QTest::newRow("word true") << QByteArray("true");
    QTest::newRow("leading blank") << QByteArray(" 1");
    QTest::newRow("trailing blank") << QByteArray("1 ");
    QTest::newRow("empty") << QByteArray("");
}

void TstStartup::networkValueOtherThanOneIsLocal()
{
    QFETCH(QByteArray, value);
    // The host is one where nothing listens. If a value were wrongly taken for network mode, the
    // login would fail and leave a message, so the check for empty dialogs below catches that as
    // well.
    TestWindow window("[DB]\nNetWork=" + value + "\nHostName=127.0.0.1/1\n");
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    QVERIFY(!form.CheckBox1->isChecked());
    QVERIFY(TabVisible(form, form.TabSheet5));
    QVERIFY(!TabVisible(form, form.TabSheet2));
    QVERIFY(form.SQLite3Connection1.isOpen());
    // The host from the file proves that the file was read and only its NetWork value was turned
    // down; with the defaults the field would show localhost.
    QCOMPARE(form.Edit5->text(), QStringLiteral("127.0.0.1/1"));
    QVERIFY(dialogs.entries.empty());
}

// A refused login at start is reported to the operator but does not stop the window: it stays in
// network mode with its settings filled in, and does not fall back to the local database.
void TstStartup::networkWithServerDown()
{
    ScopedCurrentDir cwd;
    // Nothing listens on port 1 of the loopback address: the login is refused at once.
    cwd.Write("barlog.ini", "[DB]\r\nNetWork=1\r\nHostName=127.0.0.1/1\r\nDataBaseName=/nowhere/barlog.fdb\r\n"
                            "UserName=tester\r\nPassword=secret\r\n");
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    // A usable local database is supplied on purpose. The closed SQLite connection checked below
    // then means that the window did not try it, not that it had no file to open.
    TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));

    QCOMPARE(dialogs.Messages(), QStringList{kBadHost});
    // Messages and errors are recorded apart. A failed login is a plain message with fixed
    // wording, not an exception shown by the error display.
    QVERIFY(dialogs.Errors().isEmpty());
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(form.Edit5->isEnabled());
    QVERIFY(form.Edit9->isEnabled());
    // The pages were switched before the connection failed.
    QVERIFY(TabVisible(form, form.TabSheet2));
    QVERIFY(!TabVisible(form, form.TabSheet5));
    QVERIFY(!form.IBConnection1.isOpen());
    QVERIFY(!form.SQLite3Connection1.isOpen());
    // The login values stay on the closed connection, so a later store can connect with them
    // without reading the file again.
    QCOMPARE(form.IBConnection1.hostName(), QStringLiteral("127.0.0.1/1"));
    QCOMPARE(form.IBConnection1.databaseName(), QStringLiteral("/nowhere/barlog.fdb"));
    QCOMPARE(form.IBConnection1.userName(), QStringLiteral("tester"));
    QCOMPARE(form.IBConnection1.password(), QStringLiteral("secret"));
    // Start-up went on after the message.
    QCOMPARE(form.DateTimePicker1->date(), QDate::currentDate());
    QCOMPARE(form.AppFolder.isEmpty(), false);
}

// The good case of network mode: the login succeeds without a dialog, the local database stays
// closed and the report reads from the network query.
void TstStartup::networkWithRunningServer()
{
    REQUIRE_FIREBIRD(server);
    // The name differs from those the store tests pass, which keeps the rows and ids of one test
    // out of another's database.
    const QString db = CreateFirebirdDatabase(server, "startup");
    TestWindow window(NetworkSettings(server, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();

    // On failure the recorded texts are printed, since a bare "not empty" would not tell why the
    // server refused the login.
    QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Messages().join(" | ") + dialogs.Errors().join(" | ")));
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(form.IBConnection1.isOpen());
    QVERIFY(!form.SQLite3Connection1.isOpen());
    QVERIFY(TabVisible(form, form.TabSheet2));
    QVERIFY(!TabVisible(form, form.TabSheet5));
    QCOMPARE(form.Edit5->text(), server.host);
    QCOMPARE(form.Edit9->text(), db);
    QCOMPARE(form.frDBDataSet1.DataSet, form.SQLQuery2);

    form.close();  // closing disconnects the network database
    QVERIFY(!form.IBConnection1.isOpen());
}

// The local counterpart of a refused login: one message, the local page still showing, and the
// date fields set because start-up went on.
void TstStartup::localDatabaseThatCannotBeOpened()
{
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    // SQLite cannot create a file in a folder that does not exist.
    TForm1 form(&dialogs, bin.filePath("missing-folder"));
    QCOMPARE(dialogs.Messages(), QStringList{kBadLocal});
    QVERIFY(dialogs.Errors().isEmpty());
    QVERIFY(!form.SQLite3Connection1.isOpen());
    QVERIFY(TabVisible(form, form.TabSheet5));
    QVERIFY(!TabVisible(form, form.TabSheet2));
    QCOMPARE(form.DateTimePicker4->date(), QDate::currentDate());
}

// Unlike a failed connection, a settings file that cannot be read ends start-up early, because the
// mode and the server are then unknown.
void TstStartup::settingsFileErrorReachesErrorDisplay()
{
    ScopedCurrentDir cwd;
    // A folder named barlog.ini exists but cannot be read as a file. This fails for root too,
    // where taking away read permission would not.
    QVERIFY(QDir(cwd.Path()).mkdir("barlog.ini"));
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    // The database is good, so the closed connection below can only come from the start being cut
    // short.
    TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY2(dialogs.Errors().front().contains("barlog.ini"), qPrintable(dialogs.Errors().front()));
    // The rest of start-up was skipped: no connection, pickers still at their design date.
    QVERIFY(dialogs.Messages().isEmpty());
    QVERIFY(!form.SQLite3Connection1.isOpen());
    QVERIFY(form.DateTimePicker1->date() != QDate::currentDate());
}

// The fields start disabled in local mode, the first tick enables them, and clearing the box
// leaves them enabled. The operator can therefore edit the server settings with the box cleared
// again.
void TstStartup::checkBoxNeverDisablesTheFields()
{
    TestWindow window;
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    QVERIFY(!form.Edit5->isEnabled());

    form.CheckBox1->click();
    QVERIFY(form.Edit5->isEnabled());
    QVERIFY(form.Edit9->isEnabled());
    form.CheckBox1->click();
    QVERIFY(!form.CheckBox1->isChecked());
    QVERIFY(form.Edit5->isEnabled());
    QVERIFY(form.Edit9->isEnabled());
    // Changed by code, not by the operator, the box reacts the same way.
    TForm1 second(&dialogs, form.AppFolder);
    second.CheckBox1->setChecked(true);
    second.CheckBox1->setChecked(false);
    QVERIFY(second.Edit5->isEnabled());
    // Both windows report to the same dialogs object, so this one check covers the two of them.
    QVERIFY(dialogs.entries.empty());
}

// Saving changes three keys in the [DB] section and leaves every other byte of the file alone. The
// new values count from the next start, which the second half of the test plays through with a
// second window.
void TstStartup::savingKeepsOtherLinesAndChangesNothingNow()
{
    ScopedCurrentDir cwd;
    // The text holds what a careless rewrite would lose: a comment line, CRLF line ends, a login,
    // a blank line and a second section with its own HostName.
    const QByteArray before = "; Barlog\r\n[DB]\r\nUserName=SYSDBA\r\nPassword=masterkey\r\n"
                              "NetWork=0\r\n\r\n[Report]\r\nHostName=keep\r\n";
    cwd.Write("barlog.ini", before);
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    RecordingDialogs dialogs;
    {
        TForm1 form(&dialogs, folder);
        // The click ticks the box, which is what turns NetWork=0 into NetWork=1 in the saved file.
        form.CheckBox1->click();
        form.Edit5->setText("127.0.0.1/1");
        form.Edit9->setText(" /srv/db/barlog.fdb ");  // stored unchanged, blanks included
        form.BitBtn4->click();
        QCOMPARE(dialogs.Messages(), QStringList{"Записано"});
        // NetWork exists, so its line is changed in place. DataBaseName and HostName are missing
        // from [DB], so they are added in that order after its last line and before the blank
        // line, with CRLF like the rest. The HostName under [Report] does not count as a match and
        // keeps its value.
        QCOMPARE(cwd.Read("barlog.ini"),
                 QByteArray(
                     "; Barlog\r\n[DB]\r\nUserName=SYSDBA\r\nPassword=masterkey\r\nNetWork=1\r\n"
                     "DataBaseName= /srv/db/barlog.fdb \r\nHostName=127.0.0.1/1\r\n\r\n[Report]\r\nHostName=keep\r\n"));
        // The running window keeps its pages and its connection until the next start.
        QVERIFY(TabVisible(form, form.TabSheet5));
        QVERIFY(!TabVisible(form, form.TabSheet2));
        QVERIFY(form.SQLite3Connection1.isOpen());
        QCOMPARE(form.IBConnection1.hostName(), QStringLiteral("localhost"));
    }
    // Drops the "Записано" message, so that the list compared at the end holds only what the
    // second start reported.
    dialogs.Clear();
    // Starts from the file just saved. The saved host refuses the login, and that message shows
    // that network mode was really taken up.
    TForm1 restarted(&dialogs, folder);
    QVERIFY(restarted.CheckBox1->isChecked());
    QVERIFY(TabVisible(restarted, restarted.TabSheet2));
    // The blanks round the path survive the reading as well as the writing.
    QCOMPARE(restarted.IBConnection1.databaseName(), QStringLiteral(" /srv/db/barlog.fdb "));
    QCOMPARE(dialogs.Messages(), QStringList{kBadHost});
}

// A failed save must reach the operator as an error and must not be followed by the message that
// confirms a save.
void TstStartup::savingIntoUnwritableFileShowsError()
{
    TestWindow window;
    ScopedCurrentDir& cwd = window.cwd;
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    // The folder is made only after the window has started. Made earlier, it would already have
    // broken the start, as in settingsFileErrorReachesErrorDisplay.
    QVERIFY(QDir(cwd.Path()).mkdir("barlog.ini"));
    form.BitBtn4->click();
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY(dialogs.Messages().isEmpty());  // no "Записано" after a failed write
}

// The current folder may be one that every user shares (/tmp): a barlog.ini there that another
// user owns, or that group or others may write, could have been planted to send the program to
// another server. It is passed over for the defaults, the status line says so, and saving
// refuses it rather than writing the operator's settings into it.
void TstStartup::settingsFileOthersCouldHaveWrittenIsNotUsed_data()
{
    // The permission bits are given in octal, hence the leading 0. They are applied to the file in
    // the current folder; the row with a link does not use them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("foreignOwner");
    QTest::addColumn<bool>("foreignLink");  // a link of another user's to a file of one's own
    // A fragment of the expected explanation. The tests look for it within the status line and
    // within the error, which contain more text than this.
    QTest::addColumn<QString>("why");       // "" when the file is used

    // Being readable by others does no harm to the file's use: 0644 is accepted just as 0600 is.
    // Only write permission counts.
    QTest::newRow("own, 0644") << 0644 << false << false << QString();
    QTest::newRow("own, 0600") << 0600 << false << false << QString();
    // 0664 differs from the accepted 0644 only in the write bit of the group, and 0646 in the next
    // row only in that of others, so each row tests one bit.
    QTest::newRow("group may write") << 0664 << false << false
                                     << QStringLiteral("его могут изменить другие пользователи");
    QTest::newRow("others may write") << 0646 << false << false
                                      << QStringLiteral("его могут изменить другие пользователи");
    QTest::newRow("another owner") << 0644 << true << false << QStringLiteral("его владелец — другой пользователь");
    // The target belongs to the user running the test, so only the owner of the link itself can
    // give the reason to refuse it.
    QTest::newRow("another user's link") << 0644 << false << true
                                         << QStringLiteral("на его месте ссылка другого пользователя");
}

// Each row starts a window on the prepared file, then follows one of two paths: an empty why means
// its values must show up, otherwise the defaults must, together with the reason and a refused
// save.
void TstStartup::settingsFileOthersCouldHaveWrittenIsNotUsed()
{
    QFETCH(int, mode);
    QFETCH(bool, foreignOwner);
    QFETCH(bool, foreignLink);
    QFETCH(QString, why);
    // Files of another user can be made only by root.
    if ((foreignOwner || foreignLink) && ::geteuid() != 0) QSKIP("making a file of another user needs root");
    // The rows that use this id run only as root, whose id is 0, so a file given to 65534 has an
    // owner other than the running user.
    constexpr uid_t kNobody = 65534;

    ScopedCurrentDir cwd;
    QTemporaryDir elsewhere;
    // NetWork=0 keeps the window off the network even when the file is accepted, so no failed
    // login adds a message. The host name only serves to show whether the file was used.
    const QByteArray planted = "[DB]\nNetWork=0\nHostName=planted.example\nDataBaseName=/planted/db.fdb\n";
    const QByteArray ini = QFile::encodeName(cwd.File("barlog.ini"));
    if (foreignLink) {
        const QString target = elsewhere.filePath("mine.ini");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(planted);
        f.close();
        QVERIFY(QFile::link(target, cwd.File("barlog.ini")));
        // lchown changes the owner of the link itself. chown would follow it and give away the
        // target, which is another case.
        QCOMPARE(::lchown(ini.constData(), kNobody, kNobody), 0);
    } else {
        cwd.Write("barlog.ini", planted);
        // Sets the bits explicitly, because those a new file gets depend on the umask of whoever
        // runs the tests.
        QCOMPARE(::chmod(ini.constData(), mode_t(mode)), 0);
        if (foreignOwner) QCOMPARE(::chown(ini.constData(), kNobody, kNobody), 0);
    }
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
    // Passing over the file is not worth a dialog at start; the status line alone tells of it.
    QVERIFY(dialogs.entries.empty());
    if (why.isEmpty()) {
        QCOMPARE(form.Edit5->text(), QStringLiteral("planted.example"));
        QVERIFY(!form.StatusLine->isVisible());
        QCOMPARE(form.size(), QSize(575, 516));
        return;
    }
    QCOMPARE(form.Edit5->text(), QStringLiteral("localhost"));
    QCOMPARE(form.Edit9->text(), QStringLiteral("c:\\barlog\\barlog.db"));
    QCOMPARE(form.IBConnection1.hostName(), QStringLiteral("localhost"));
    // isVisibleTo asks whether the line would show if the window did. The window is never shown in
    // this test, so isVisible would be false in any case.
    QVERIFY(form.StatusLine->isVisibleTo(&form));
    QVERIFY2(form.StatusLine->text().contains(cwd.File("barlog.ini")) && form.StatusLine->text().contains(why),
             qPrintable(form.StatusLine->text()));
    QCOMPARE(form.size(), QSize(575, 516 + form.StatusLine->height()));

    // Saving does not write the operator's settings into it.
    const QByteArray before = cwd.Read("barlog.ini");
    form.BitBtn4->click();
    // At start the reason went to the status line, but a save the operator asked for and did not
    // get is an error dialog.
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY2(dialogs.Errors().front().contains(why), qPrintable(dialogs.Errors().front()));
    QVERIFY(dialogs.Messages().isEmpty());
    QCOMPARE(cwd.Read("barlog.ini"), before);
}

// A field may hold less than the file does. Saving an untouched field must write back the value
// that was read, not the shortened text on show; once edited, the field's text wins.
void TstStartup::savingKeepsValuesLongerThanTheirField()
{
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    // 5 + 40000 + 11 makes 40016 characters, more than the 32767 a QLineEdit accepts by default.
    const QByteArray longPath = "/srv/" + QByteArray(40000, 'd') + "/barlog.fdb";
    const QByteArray before = "[DB]\nDataBaseName=" + longPath + "\nHostName=h\n";
    cwd.Write("barlog.ini", before);
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    // A precondition of the test: if the field held the whole path, the save below would prove
    // nothing.
    QVERIFY(form.Edit9->text().size() < longPath.size());  // the field shows it cut
    form.BitBtn4->click();
    QCOMPARE(dialogs.Messages(), QStringList{"Записано"});
    // The path is complete, the line ends stay LF as in the file, and NetWork, which was missing,
    // is added at the end of the section.
    QCOMPARE(cwd.Read("barlog.ini"), QByteArray("[DB]\nDataBaseName=" + longPath + "\nHostName=h\nNetWork=0\n"));
    // Changed by the operator, the field's text is what is saved.
    form.Edit9->setText("/srv/short.fdb");
    form.BitBtn4->click();
    QCOMPARE(cwd.Read("barlog.ini"), QByteArray("[DB]\nDataBaseName=/srv/short.fdb\nHostName=h\nNetWork=0\n"));
}

// A settings file that is a FIFO would block the start for good, a device would fill memory:
// the error display names the file instead, and the start goes no further.
void TstStartup::settingsFileThatIsNoRegularFileIsNamed()
{
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    for (const bool fifo : {true, false}) {
        // Both passes create an entry of the same name, so each needs its own current folder.
        ScopedCurrentDir cwd;
        if (fifo)
            QVERIFY(::mkfifo(QFile::encodeName(cwd.File("barlog.ini")).constData(), 0600) == 0);
        else
            QVERIFY(QFile::link("/dev/zero", cwd.File("barlog.ini")));
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, folder);
        // The kind of file has to be found out before it is opened for reading: opening a FIFO
        // without a writer blocks, so a wrong order shows up here as a test that hangs.
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY2(dialogs.Errors().front().contains("barlog.ini") &&
                     dialogs.Errors().front().contains("не обычный файл"),
                 qPrintable(dialogs.Errors().front()));
    }
}

// A barlog.db left empty (the program started before the set-up step) gets the local table
// when it is opened, so that the first capture can be stored; rows that exist are kept.
void TstStartup::emptyLocalDatabaseGetsItsTable()
{
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    {
        // Opening for writing creates the file with no bytes in it, and the end of the block
        // closes it before the window starts. SQLite takes a file of zero length for a database
        // without tables.
        QFile empty(bin.filePath("barlog.db"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    RecordingDialogs dialogs;
    {
        // The folder is passed without a slash at its end, and the window still finds barlog.db
        // inside it.
        TForm1 form(&dialogs, bin.path());
        QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Messages().join(" | ") + dialogs.Errors().join(" | ")));
        QVERIFY(form.SQLite3Connection1.tables().contains("tmarka_a"));
        // The row goes in through the window's own connection. The block then ends, so the first
        // window is gone before the second one opens the same file.
        QSqlQuery(form.SQLite3Connection1).exec("INSERT INTO tmarka_a (fid, fmarka) VALUES (5, 'kept')");
    }
    TForm1 again(&dialogs, bin.path());
    QSqlQuery q(again.SQLite3Connection1);
    // The second start finds the table present. Creating it afresh would lose the row with id 5.
    QVERIFY(q.exec("SELECT fmarka FROM tmarka_a WHERE fid = 5") && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("kept"));
    QVERIFY(dialogs.entries.empty());
}

// The clock fields are rewritten by a timer, the date fields are set once at start to a working
// day of today.
void TstStartup::clockFieldsAndPickers()
{
    TestWindow window;
    TForm1& form = window.Form();
    // Text typed into the field stands in for an old clock value: when it disappears, a tick of
    // the timer has been seen. With ticks 1000 ms apart, the 3000 ms limit leaves room for a slow
    // machine.
    form.Edit3->setText("typed");
    QTRY_VERIFY_WITH_TIMEOUT(form.Edit3->text() != "typed", 3000);
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.Timer1->interval(), 1000);
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(form.Edit3->text(), now.date().toString("dd.MM.yyyy"));
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(form.Edit3->text()).hasMatch(),
             qPrintable(form.Edit3->text()));
    // \D accepts one character other than a digit between hours and minutes, so the test does not
    // depend on the separator in use. The next step turns it into a colon before parsing.
    QVERIFY2(QRegularExpression("^([01]\\d|2[0-3])\\D[0-5]\\d$").match(form.Edit4->text()).hasMatch(),
             qPrintable(form.Edit4->text()));
    const QTime shown = QTime::fromString(form.Edit4->text().replace(QRegularExpression("\\D"), ":"), "hh:mm");
    // The second half covers midnight: 23:59 shown against 00:00:05 now gives 5 - 86340 = -86335
    // seconds, which is 65 seconds apart in truth and passes because 86335 is above 86000.
    QVERIFY(qAbs(shown.secsTo(now.time())) < 120 || qAbs(shown.secsTo(now.time())) > 86000);

    const QDate today = QDate::currentDate();
    // Pickers 1 and 3 begin the range on the two output pages, pickers 2 and 4 end it.
    for (QDateTimeEdit* start : {form.DateTimePicker1, form.DateTimePicker3})
        QCOMPARE(start->dateTime(), QDateTime(today, QTime(7, 15, 15)));
    for (QDateTimeEdit* end : {form.DateTimePicker2, form.DateTimePicker4})
        QCOMPARE(end->dateTime(), QDateTime(today, QTime(23, 55, 15)));
}

// Checks the controls against fixed coordinates, first at the design's size and then with the
// window enlarged, and after that the texts and properties that the operator relies on.
void TstStartup::layoutOfTheWindow()
{
    TestWindow window;
    TForm1& form = window.Form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Barlog"));
    QCOMPARE(form.size(), QSize(575, 516));
    // The design's size is the smallest; the window may grow and be maximised.
    QCOMPARE(form.minimumSize(), QSize(575, 516));
    QVERIFY(form.maximumSize().width() > 1280 && form.maximumSize().height() > 800);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QStringList captions;
    // count and tabText include hidden pages, so the list does not depend on the mode the window
    // started in.
    for (int i = 0; i < form.PageControl1->count(); ++i) captions << form.PageControl1->tabText(i);
    // The comparison page comes after the output pages.
    QCOMPARE(captions, (QStringList{"Ввод", "Вывод", "Вывод", "Сравнение", "Настройки"}));
    // Two pages share the caption "Вывод", so the caption test cannot tell them apart; their
    // positions are checked by pointer.
    QCOMPARE(form.PageControl1->widget(1), form.TabSheet5);
    QCOMPARE(form.PageControl1->widget(2), form.TabSheet2);

    // Each rectangle is relative to the control's own parent. That is why the pickers of the two
    // output pages can have the same coordinates without overlapping.
    const struct {
        QWidget* control;
        QRect rect;
    } design[] = {
        {form.Edit8, {16, 31, 536, 21}},
        {form.Edit1, {16, 71, 184, 21}},
        {form.Edit3, {232, 71, 96, 21}},
        {form.Edit4, {384, 71, 80, 21}},
        {form.Edit2, {16, 120, 536, 21}},
        {form.Memo1, {30, 184, 484, 112}},
        {form.Image1, {30, 232, 484, 136}},
        {form.Memo4, {36, 393, 478, 90}},
        {form.DateTimePicker3, {16, 16, 119, 21}},
        {form.DateTimePicker4, {168, 16, 119, 21}},
        {form.BitBtn5, {304, 7, 184, 30}},
        {form.DBGrid2, {8, 48, 536, 179}},
        {form.Image3, {24, 240, 484, 169}},
        {form.DBText2, {0, 416, 50, 20}},
        {form.BitBtn6, {32, 440, 184, 30}},
        {form.BitBtn7, {336, 440, 184, 30}},
        {form.DateTimePicker1, {16, 16, 119, 21}},
        {form.DateTimePicker2, {168, 16, 119, 21}},
        {form.BitBtn1, {304, 8, 184, 30}},
        {form.DBGrid1, {8, 48, 536, 179}},
        {reinterpret_cast<QWidget*>(form.DBNavigator1), {160, 186, 241, 25}},
        {form.Image2, {24, 240, 484, 169}},
        {form.DBText1, {0, 416, 50, 20}},
        {form.BitBtn3, {24, 440, 184, 30}},
        {form.BitBtn2, {336, 440, 184, 30}},
        {form.Edit5, {152, 31, 128, 21}},
        {form.Edit9, {152, 63, 168, 21}},
        {form.BitBtn4, {152, 152, 168, 30}},
        {form.Memo2, {32, 256, 512, 186}},
    };
    for (const auto& d : design) QCOMPARE(d.control->geometry(), d.rect);
    // Grown to a laptop's screen, the design's pages keep every control where it was, and the
    // comparison page's tables take the room.
    form.PageControl1->setCurrentWidget(form.ComparisonTab);
    // Layouts settle once the window is shown, so the table's size is taken only after the window
    // is exposed.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize small = form.ComparisonTab->Table->size();
    form.resize(1280, 800);
    // The resize may arrive later through the window system, so the comparison is repeated until
    // it holds or times out.
    QTRY_COMPARE(form.PageControl1->size(), QSize(1280, 800));
    for (const auto& d : design) QCOMPARE(d.control->geometry(), d.rect);
    // The window gains 1280 - 575 = 705 pixels in width, and the table must receive more than 600
    // of them.
    QTRY_VERIFY(form.ComparisonTab->Table->width() > small.width() + 600);
    QVERIFY(form.ComparisonTab->Table->height() > small.height());

    // The comment field starts with one blank, not empty; a store turns it into an empty comment.
    QCOMPARE(form.Edit8->text(), QStringLiteral(" "));
    // Memo1 covers y 184 to 296 and Image1 begins at 232, so the two would overlap if both were
    // shown. isHidden asks about the control itself, whereas isVisible is also false for controls
    // on a page that is not current.
    QVERIFY(form.Memo1->isHidden());
    QCOMPARE(form.Memo1->font().family(), QStringLiteral("Code PDF417"));
    // pixelSize gives -1 for a font sized in points, so this also fixes the unit of the size.
    QCOMPARE(form.Memo1->font().pixelSize(), 24);
    QVERIFY(form.Memo2->isReadOnly());
    // The help text's seven design lines are three paragraphs that the box wraps at its width.
    const QStringList paragraphs = form.Memo4->toPlainText().split('\n');
    // toPlainText breaks only between paragraphs, not where the box wraps a line, so the count
    // does not change with the width or the font.
    QCOMPARE(paragraphs.size(), 3);
    QVERIFY(paragraphs[1].startsWith(QStringLiteral("Считайте сканером обычный штрихкод")));
    QVERIFY(paragraphs[1].contains(QStringLiteral("настроен правильно (после считывания")));
    QVERIFY(paragraphs[2].endsWith(QStringLiteral("нажмите Enter сами.")));
    QCOMPARE(form.Memo4->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form.CheckBox1->text(), QStringLiteral("Работа по сети"));
    QCOMPARE(form.BitBtn4->text(), QStringLiteral("Записать"));
    QCOMPARE(form.BitBtn5->text(), QStringLiteral("Выбрать (локально)"));
    QCOMPARE(form.BitBtn1->text(), QStringLiteral("Выбрать (по сети)"));
    QVERIFY(form.DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(form.DBText1->font().bold());
}

// A scanner types its code and ends with Enter, so Enter has to lead from field to field without
// the mouse. The second part checks that Guarded lets no exception out.
void TstStartup::enterChainAndErrorGuard()
{
    TestWindow window;
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    form.show();
    form.activateWindow();
    // Keyboard focus is given only within an active window, so the focus checks have to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Edit8);

    form.Edit1->setText("old code");
    QTest::keyClick(form.Edit8, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.Edit1->selectedText(), QStringLiteral("old code"));  // the next scan replaces it
    // Typing replaces the selection. Had Enter only moved the focus, the old text would still be
    // part of the result.
    QTest::keyClicks(form.Edit1, "4607");
    QCOMPARE(form.Edit1->text(), QStringLiteral("4607"));
    QTest::keyClick(form.Edit1, Qt::Key_Enter);  // the keypad's Enter is Enter too
    QCOMPARE(QApplication::focusWidget(), form.Edit2);

    // An exception that leaves a handler is shown, and the program goes on.
    form.Guarded([] { throw BarlogError(QStringLiteral("таблица не найдена")); });
    // An int is not derived from std::exception, so Guarded must also catch what it has no type
    // for; it too gives one entry in the error list.
    form.Guarded([] { throw 42; });
    QCOMPARE(dialogs.Errors().size(), 2);
    QCOMPARE(dialogs.Errors().front(), QStringLiteral("таблица не найдена"));
    QVERIFY(form.isVisible());
}

// The macro supplies main with a QApplication, which widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstStartup)
#include "startup_test.moc"
