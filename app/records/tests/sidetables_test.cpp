// The side tables beside tmarka_a: made with the database by the set-up tools, added by them to an
// older database, and made by the program where missing without failing when another client
// makes them at the same moment.

#include "barlogerror.h"
#include "scantable.h"
#include "testsupport.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <thread>

namespace {

const QString kSideTables = QStringLiteral("SELECT count(*) FROM rdb$relations WHERE rdb$relation_name IN "
                                           "('TMARKA_SCAN', 'TMARKA_REF', 'TMARKA_CARD')");

int Count(const SecondConnection& db, const QString& sql) { return db.Rows(sql).value(0).value(0).toInt(); }

void CreateDb(const FirebirdServer& server, const QString& path)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FB_USER"), server.user);
    env.insert(QStringLiteral("FB_PASSWORD"), server.password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(BARLOG_SOURCE_DIR "/scripts/create-firebird-db.sh"), {server.host + u':' + path});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAll().constData());
}

}  // namespace

class TstSideTables : public QObject {
    Q_OBJECT

private slots:
    void createdbMakesThemAndAddsThemToAnOlderDatabase()
    {
        REQUIRE_FIREBIRD(server);
        const QString path = CreateFirebirdDatabase(server, QStringLiteral("side-createdb"));
        {
            const SecondConnection db = SecondConnection::Network(server, path);
            QCOMPARE(Count(db, kSideTables), 3);
            // An older database: the side tables gone, a record kept.
            db.Exec(QStringLiteral("DROP TABLE tmarka_scan"));
            db.Exec(QStringLiteral("DROP TABLE tmarka_ref"));
            db.Exec(QStringLiteral("DROP TABLE tmarka_card"));
            db.Exec(QStringLiteral("INSERT INTO tmarka_a (FID, FMARKA) VALUES (GEN_ID(GEN_TMARKA_ID, 1), 'kept')"));
        }
        CreateDb(server, path);
        const SecondConnection db = SecondConnection::Network(server, path);
        QCOMPARE(Count(db, kSideTables), 3);
        QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM tmarka_a")), 1);
        // The program's own step then has nothing left to do.
        QSqlDatabase connection = db.Database();
        ScanTable::Ensure(connection);
    }

    // The program's step on a database that lacks the table while another client is creating it:
    // that client's creation is still uncommitted when this one looks, so this one creates too,
    // waits for the other's commit and is refused by the server; the table is there all the same.
    void programCreatesWhileAnotherClientCreates()
    {
        REQUIRE_FIREBIRD(server);
        const QString path = CreateFirebirdDatabase(server, QStringLiteral("side-race"));
        const SecondConnection other = SecondConnection::Network(server, path);
        other.Exec(QStringLiteral("DROP TABLE tmarka_scan"));
        QSqlDatabase otherDb = other.Database();
        QVERIFY(otherDb.transaction());
        QSqlQuery create(otherDb);
        QVERIFY2(create.exec(QStringLiteral("CREATE TABLE tmarka_scan (fid INTEGER NOT NULL PRIMARY KEY, "
                                            "fscan_ms INTEGER, fscan_chars INTEGER, fcheck VARCHAR(12))")),
                 qPrintable(create.lastError().text()));

        QString failure;
        std::thread program([&] {
            const QString name = QStringLiteral("side-race-program");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
                db.setHostName(server.host);
                db.setDatabaseName(path);
                db.setUserName(server.user);
                db.setPassword(server.password);
                if (!db.open()) {
                    failure = db.lastError().text();
                } else {
                    try {
                        ScanTable::Ensure(db);
                    } catch (const BarlogError& e) {
                        failure = e.Text() + u'\n' + e.Details();
                    }
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        // Long enough for the program to be waiting on the other's creation; shorter would only
        // let it find the table committed, which passes as well.
        QThread::msleep(1500);
        otherDb.commit();
        program.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(
            Count(other, QStringLiteral("SELECT count(*) FROM rdb$relations WHERE rdb$relation_name = 'TMARKA_SCAN'")),
            1);
    }

    void localProgramCreatesThemInAnOlderFile()
    {
        QTemporaryDir bin;
        const QString file = bin.filePath(QStringLiteral("barlog.db"));
        ExecSqlite(file, {QStringLiteral("CREATE TABLE tmarka_a (fid INTEGER, fmarka VARCHAR(1200))")});
        const SecondConnection local = SecondConnection::Local(file);
        QSqlDatabase db = local.Database();
        ScanTable::Ensure(db);
        ScanTable::Ensure(db);  // once there, left alone
        QVERIFY(db.tables().contains(QStringLiteral("tmarka_scan")));
    }
};

QTEST_GUILESS_MAIN(TstSideTables)
#include "sidetables_test.moc"
