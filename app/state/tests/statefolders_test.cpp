// Where the settings file and the local database live: beside the program in a program folder of
// its own, in the user's XDG folders when the program folder is shared or read-only.

#include "statefolders.h"
#include "statesystem.h"
#include "testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask drops the file type bits, so a private folder's 040700 compares as 0700. A path that
// cannot be examined gives -1, which equals no real mode.
int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Returns -1 when the file cannot be opened or has no such table, so that 0 means a usable but
// empty table.
int CountRows(const QString& file)
{
    // The inner block destroys the query and the database handle before removeDatabase(), which
    // must not be called while either still uses the connection.
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(file);
        // Opened for writing, SQLite would create a missing file, and the count itself would leave
        // a database behind.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("select count(*) from tmarka_a")) && q.next()) n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return n;
}

// Taken from the source tree, so the tests run the program's own schema file and not a copy.
const QString kSchema = QStringLiteral(BARLOG_SOURCE_DIR "/app/schema/sqlite.sql");

}  // namespace

// locate() checks the choice of paths from given facts alone, without touching the disk. The
// prepare tests feed such paths to a real StateSystem inside a temporary folder, and
// factsFromTheSystem() checks how the facts are gathered.
class TstStateFolders : public QObject {
    Q_OBJECT
private slots:
    void locate_data()
    {
        // The first five columns are the facts in the order StateFacts takes them; the last two
        // are the expected paths.
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("database");

        // A folder of its own keeps the settings in the current folder, whatever XDG says.
        QTest::newRow("own folder") << true << false << "/x/data"
                                    << "/x/config"
                                    << "/home/u"
                                    << "barlog.ini"
                                    << "/opt/b/barlog.db";
        // The marker outweighs write access: root can write into a package's folder, yet its
        // settings must still go to the per-user folders.
        QTest::newRow("package marker, writable for root") << true << true << "/x/data"
                                                           << "/x/config"
                                                           << "/home/u"
                                                           << "/x/config/barlog/barlog.ini"
                                                           << "/x/data/barlog/barlog.db";
        QTest::newRow("read-only, defaults under home") << false << false << ""
                                                        << ""
                                                        << "/home/u"
                                                        << "/home/u/.config/barlog/barlog.ini"
                                                        << "/home/u/.local/share/barlog/barlog.db";
        // Relative variables are invalid by the base-directory rules and fall back to home.
        QTest::newRow("relative XDG ignored") << false << true << "data"
                                              << "./config"
                                              << "/home/u"
                                              << "/home/u/.config/barlog/barlog.ini"
                                              << "/home/u/.local/share/barlog/barlog.db";
        // Home is needed only as a fallback, so two absolute variables are enough without it.
        QTest::newRow("XDG set, no home") << false << true << "/d"
                                          << "/c"
                                          << ""
                                          << "/c/barlog/barlog.ini"
                                          << "/d/barlog/barlog.db";
        // Nowhere to keep a database: it stays unnamed, and the settings fall back to the
        // current folder rather than a path invented from nothing.
        QTest::newRow("no home at all") << false << true << ""
                                        << ""
                                        << ""
                                        << "barlog.ini"
                                        << "";
        // A relative home would make the paths depend on the current folder, so it is treated like
        // an empty one.
        QTest::newRow("relative home is no home") << false << true << ""
                                                  << ""
                                                  << "home"
                                                  << "barlog.ini"
                                                  << "";
    }

    void locate()
    {
        QFETCH(bool, writable);
        QFETCH(bool, shared);
        QFETCH(QString, dataHome);
        QFETCH(QString, configHome);
        QFETCH(QString, home);
        QFETCH(QString, settings);
        QFETCH(QString, database);
        // The program folder is passed with its trailing slash: "/opt/b/" gives
        // "/opt/b/barlog.db".
        const StateFolders f =
            LocateStateFolders(QStringLiteral("/opt/b/"), StateFacts{writable, shared, dataHome, configHome, home});
        QCOMPARE(f.settingsFile, settings);
        QCOMPARE(f.databaseFile, database);
        // Holds for the rows without a home too: they stay per-user even though no database path
        // could be found.
        QCOMPARE(f.perUser, !writable || shared);
    }

    // The first start of a user creates private folders and the database from the schema; later
    // starts leave an existing database as it is.
    void prepareCreatesOnceAndKeeps()
    {
        QTemporaryDir home;
        // Not writable and shared, so both paths go under the temporary folder and the user's real
        // ones are left alone.
        const StateFacts facts{false, true, home.filePath("share"), home.filePath("cfg"), home.path()};
        const StateFolders f = LocateStateFolders(QStringLiteral("/unused/"), facts);
        StateSystem system;
        QString error;
        QVERIFY2(system.Prepare(f, kSchema, &error), qPrintable(error));
        // Zero rows, not -1: the file exists and the schema has created the table.
        QCOMPARE(CountRows(f.databaseFile), 0);
        // "share" did not exist before, so the parent folder has to be created private as well,
        // not just the last one.
        QCOMPARE(Mode(home.filePath("share")), 0700);
        QCOMPARE(Mode(home.filePath("share/barlog")), 0700);
        QCOMPARE(Mode(home.filePath("cfg/barlog")), 0700);
        QVERIFY(!QFile::exists(f.settingsFile));  // the first save writes it

        // This row is the witness: a second Prepare() that rebuilt the database would bring the
        // count back to 0.
        ExecSqlite(f.databaseFile, {QStringLiteral("insert into tmarka_a (fid, fmarka) values (1, 'kept')")});
        QVERIFY2(system.Prepare(f, kSchema, &error), qPrintable(error));
        QCOMPARE(CountRows(f.databaseFile), 1);
        // Nothing but the database may remain, so any temporary or journal file left by either run
        // would show up here.
        QCOMPARE(QDir(home.filePath("share/barlog")).entryList(QDir::Files), QStringList{"barlog.db"});
    }

    void prepareFailures()
    {
        QTemporaryDir home;
        StateSystem system;
        QString error;
        const StateFolders f =
            LocateStateFolders(QStringLiteral("/unused/"), StateFacts{false, true, {}, {}, home.path()});

        // A missing schema makes no half database and says why.
        QVERIFY(!system.Prepare(f, home.filePath("no-such.sql"), &error));
        QVERIFY(error.contains("no-such.sql"));
        QVERIFY(!QFile::exists(f.databaseFile));
        // Checking the database name alone would miss a partly built file left under another name.
        QCOMPARE(QDir(QFileInfo(f.databaseFile).path()).entryList(QDir::Files), QStringList{});

        // A folder that is a file in the way.
        QFile(home.filePath("blocked")).open(QIODevice::WriteOnly);
        // The data home is now an ordinary file, so the folder "blocked/barlog" cannot be created
        // inside it.
        const StateFolders blocked = LocateStateFolders(
            QStringLiteral("/unused/"), StateFacts{false, true, home.filePath("blocked"), {}, home.path()});
        QVERIFY(!system.Prepare(blocked, kSchema, &error));

        // With no variables and no home the database path is empty, and Prepare() must report
        // failure instead of success with nothing created.
        const StateFolders nowhere =
            LocateStateFolders(QStringLiteral("/unused/"), StateFacts{false, true, {}, {}, {}});
        QVERIFY(!system.Prepare(nowhere, kSchema, &error));

        // A program folder of its own is today's layout: nothing to create.
        const StateFolders own = LocateStateFolders(home.path() + u'/', StateFacts{});
        // The schema named here does not exist, so success shows that it is not needed for this
        // layout.
        QVERIFY(system.Prepare(own, home.filePath("no-such.sql"), &error));
        QVERIFY(!QFile::exists(own.databaseFile));
    }

    void factsFromTheSystem()
    {
        QTemporaryDir folder;
        const QString app = folder.path() + u'/';
        StateSystem system;
        StateFacts facts = system.Facts(app);
        QVERIFY(facts.programFolderWritable);
        QVERIFY(!facts.programFolderShared);

        QFile marker(app + QString::fromLatin1(kSharedFolderMarker));
        // The marker stays empty: its presence alone makes the folder shared.
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QVERIFY(system.Facts(app).programFolderShared);
        QVERIFY(marker.remove());

        // Root is not bound by permission bits, so the folder would still count as writable and
        // the last check would fail.
        if (::geteuid() == 0) QSKIP("root may write into any folder");
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        facts = system.Facts(app);
        // Write access is restored before the check, because a failing QVERIFY returns at once and
        // would leave the folder read-only.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!facts.programFolderWritable);
    }
};

QTEST_MAIN(TstStateFolders)
#include "statefolders_test.moc"
