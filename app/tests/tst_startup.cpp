// Start-up of the main window: settings, mode, pages, connections and their messages.

#include "mainwindow.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTabWidget>

// Builds the main form on a freshly made database folder, with no settings given, and checks the
// state its constructor leaves behind: no dialogs, local connection defaults, fields locked, the
// right tabs showing and the database open. The single test triggers nothing on the form; it reads
// what construction alone has set up.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void noSettingsFileGivesLocalDefaults();
};

void TstStartup::noSettingsFileGivesLocalDefaults()
{
    // Destruction runs in reverse, so the form goes before the temporary folder it was given.
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);

    QVERIFY(dialogs.entries.empty());
    QVERIFY(!form.CheckBox1->isChecked());
    QCOMPARE(form.Edit5->text(), QStringLiteral("localhost"));
    QCOMPARE(form.Edit9->text(), QStringLiteral("c:\\barlog\\barlog.db"));
    QVERIFY(!form.Edit5->isEnabled());
    QVERIFY(!form.Edit9->isEnabled());
    QVERIFY(form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.TabSheet5)));
    QVERIFY(!form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.TabSheet2)));
    QVERIFY(form.SQLite3Connection1.isOpen());
    QCOMPARE(form.AppFolder, folder);
    // Falling back to defaults must leave no settings file behind either.
    QVERIFY(!QFile::exists(cwd.File("barlog.ini")));
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
