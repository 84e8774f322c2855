// The window started from a program folder its users share: its state lives in the user's XDG
// folders (statefolders.h), not beside the program or in the current folder.

#include "mainwindow.h"
#include "statefolders.h"
#include "testsupport.h"

#include <QFile>
#include <QLineEdit>

namespace {

const QString kSchema = QStringLiteral(BARLOG_SOURCE_DIR "/app/schema/sqlite.sql");

// Sets environment variables for its lifetime.
class ScopedEnv {
public:
    void Set(const char* name, const QByteArray& value)
    {
        saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it)
            it->wasSet ? qputenv(it->name, it->value) : qunsetenv(it->name);
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

// A program folder as the package installs it: the schema beside the program, and the marker.
QString SharedProgramFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.path() + u'/';
    QDir().mkpath(folder + "schema");
    QFile::copy(kSchema, folder + "schema/sqlite.sql");
    QFile marker(folder + QString::fromLatin1(kSharedFolderMarker));
    marker.open(QIODevice::WriteOnly);
    return folder;
}

}  // namespace

class TstSharedFolder : public QObject {
    Q_OBJECT
private slots:
    // Started from a shared program folder, the window reads and saves the user's settings file,
    // ignores the current folder's, and opens the database it created in the user's data folder.
    void windowInASharedFolder()
    {
        ScopedCurrentDir cwd;
        cwd.Write("barlog.ini", "[DB]\nHostName=from-current-folder\n");
        QTemporaryDir program, home;
        const QString folder = SharedProgramFolder(program);
        ScopedEnv env;
        env.Set("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        env.Set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        QDir().mkpath(home.filePath("config/barlog"));
        const QString ini = home.filePath("config/barlog/barlog.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DB]\nHostName=from-user-config\n");
        f.close();

        RecordingDialogs dialogs;
        {
            TForm1 form(&dialogs, folder);
            QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Messages().join(", ")));
            QCOMPARE(form.Edit5->text(), QStringLiteral("from-user-config"));
            QCOMPARE(form.AppFolder, folder);  // templates still come from the program folder
            QVERIFY(form.SQLite3Connection1.isOpen());
            QCOMPARE(form.SQLite3Connection1.databaseName(), home.filePath("data/barlog/barlog.db"));
            QCOMPARE(SecondConnection::Local(form.SQLite3Connection1.databaseName())
                         .Rows(QStringLiteral("select count(*) from tmarka_a"))
                         .front()
                         .value(0)
                         .toInt(),
                     0);

            form.Edit9->setText("srv:/db.fdb");
            form.BitBtn4Click();
        }
        QCOMPARE(cwd.Read("barlog.ini"), QByteArray("[DB]\nHostName=from-current-folder\n"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("DataBaseName=srv:/db.fdb"));
        QVERIFY(!QFile::exists(folder + "barlog.db"));
    }
};

QTEST_MAIN(TstSharedFolder)
#include "sharedfolder_test.moc"
