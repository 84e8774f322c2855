// The record stores without a window: a captured record in, a committed row out; writes that join
// the record's transaction; the selections of the output pages run on real databases.

#include "barlogerror.h"
#include "valueformat.h"
#include "firebirdrecordstore.h"
#include "sqliterecordstore.h"
#include "testsupport.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// A named connection the store works over, removed again with the fixture.
class StoreConnection {
public:
    // The connection name is this object's address in hex, so two fixtures alive at once, as in
    // localDefaultFile, never share an entry in Qt's global connection list.
    StoreConnection(const QString& driver, const QString& host, const QString& database, const QString& user = {},
                    const QString& password = {})
        : name_(QStringLiteral("store-%1").arg(quintptr(this), 0, 16))
    {
        // addDatabase only registers the connection; nothing is opened here.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
        db.setHostName(host);
        db.setDatabaseName(database);
        db.setUserName(user);
        db.setPassword(password);
    }
    ~StoreConnection()
    {
        // Passing false keeps database() from opening a connection merely to close it. The
        // temporary handle is gone by the end of the statement, because removeDatabase warns about
        // a connection that still has handles in use. For the same reason a store is declared
        // after its StoreConnection, and so destroyed before it.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    const QString& Name() const { return name_; }

private:
    QString name_;
};

// The blanks around the bar code and the comment of one blank are there for the store to trim. The
// picture holds a zero byte, so its length of 10 is given; without it the array would end after
// "BM".
CapturedRecord Record(const QString& text, const QDateTime& time = QDateTime::currentDateTime())
{
    return {text, QStringLiteral(" 4607001234567 "), QStringLiteral(" "), QByteArray("BM\0picture", 10), time};
}

// The ids a store's selection finds, in id order.
QList<qint64> Selected(RecordStore& store, const RecordSelection& selection)
{
    store.Connect();
    QSqlQuery q(store.Database());
    // QVERIFY and QCOMPARE return without a value, which a function returning a list can't do, so
    // a failed statement ends the whole test program with its text.
    if (!q.prepare(selection.sql)) qFatal("%s: %s", qPrintable(selection.sql), qPrintable(q.lastError().text()));
    // Values are bound by position: the order of params must be that of the placeholders in sql.
    for (const QVariant& v : selection.params) q.addBindValue(v);
    if (!q.exec()) qFatal("%s: %s", qPrintable(selection.sql), qPrintable(q.lastError().text()));
    QList<qint64> ids;
    while (q.next()) ids << q.value(0).toLongLong();
    // Sorting frees the expected lists from whatever row order the selection asks for.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A text that doesn't fit the format gives an invalid QDateTime, not an error.
QDateTime At(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), "dd.MM.yyyy HH:mm:ss"); }

const QString kSideTable = QStringLiteral("CREATE TABLE side_note (fid INTEGER, note VARCHAR(20))");

// Returns the step that Insert runs with the new record's id. The note is captured by value, so
// the step may outlive the argument. "fail" throws only after its own INSERT has succeeded, which
// leaves both a record and a note to be undone.
RecordStore::SameTransaction WriteSideNote(const QString& note)
{
    return [note](QSqlDatabase& db, qint64 id) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO side_note (fid, note) VALUES (?, ?)"));
        q.addBindValue(id);
        q.addBindValue(note);
        if (!q.exec()) throw BarlogError(q.lastError().text());
        if (note == u"fail") throw BarlogError("side write failed");
    };
}

}  // namespace

class TstRecordStore : public QObject {
    Q_OBJECT
private slots:
    void localRecordValue();
    void localSameTransaction();
    void localDefaultFile();
    void networkIdsAndSameTransaction();
    void between_data();
    void between();
};

// The rows are read through a second connection, which sees them only once the store has
// committed.
void TstRecordStore::localRecordValue()
{
    QTemporaryDir bin;
    const QString file = CreateLocalDatabase(bin.path()) + "barlog.db";
    StoreConnection connection("QSQLITE", {}, file);
    SqliteRecordStore store(connection.Name());
    const QDateTime when(QDate(2026, 12, 5), QTime(18, 0, 0));
    QCOMPARE(store.Insert(Record("  2D text ", when)), 1);
    // 1300 characters go in and the first 1200 are expected back: an overlong text is cut, not
    // refused.
    QCOMPARE(store.Insert(Record(QString(1300, u'x'), when)), 2);

    const QList<QSqlRecord> rows = SecondConnection::Local(file).Rows(
        "SELECT fid, fmarka, fshkod, fmarka_image, fdescr, typeof(fdescr) AS t, datetime(fdatetime) AS d "
        "FROM tmarka_a ORDER BY rowid");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value("fmarka").toString(), QStringLiteral("2D text"));
    QCOMPARE(rows[0].value("fshkod").toString(), QStringLiteral("4607001234567"));
    // A NULL would pass this check too, as it also reads as an empty string; the typeof column
    // tells the two apart.
    QCOMPARE(rows[0].value("fdescr").toString(), QString());
    QCOMPARE(rows[0].value("t").toString(), QStringLiteral("text"));  // a blank comment is empty, not NULL
    QCOMPARE(rows[0].value("fmarka_image").toByteArray(), QByteArray("BM\0picture", 10));
    // 18:00 on 05.12.2026 is 46361.75 days after 30.12.1899, stored as 2415018.5 + 46361.75 =
    // 2461380.25, which SQLite's datetime() turns back into the same wall-clock time.
    QCOMPARE(rows[0].value("d").toString(), QStringLiteral("2026-12-05 18:00:00"));
    QCOMPARE(rows[1].value("fmarka").toString(), QString(1200, u'x'));
}

void TstRecordStore::localSameTransaction()
{
    QTemporaryDir bin;
    const QString file = CreateLocalDatabase(bin.path()) + "barlog.db";
    SecondConnection reader = SecondConnection::Local(file);
    // The table must exist before the first Insert, whose step writes to it.
    reader.Exec(kSideTable);
    StoreConnection connection("QSQLITE", {}, file);
    SqliteRecordStore store(connection.Name());

    QCOMPARE(store.Insert(Record("kept"), WriteSideNote("ok")), 1);
    QVERIFY_THROWS_EXCEPTION(BarlogError, store.Insert(Record("undone"), WriteSideNote("fail")));
    QCOMPARE(store.Insert(Record("next")), 2);  // the undone record took no id

    QCOMPARE(reader.Rows("SELECT fmarka FROM tmarka_a").size(), 2);
    const QList<QSqlRecord> notes = reader.Rows("SELECT fid, note FROM side_note");
    // The failing step had already inserted its note, so a single row shows that the note was
    // rolled back along with the record.
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].value("fid").toLongLong(), 1);
    QCOMPARE(notes[0].value("note").toString(), QStringLiteral("ok"));
}

void TstRecordStore::localDefaultFile()
{
    QTemporaryDir bin;
    const QString file = CreateLocalDatabase(bin.path()) + "barlog.db";
    // An empty database name is what lets the default file take effect.
    StoreConnection connection("QSQLITE", {}, {});
    SqliteRecordStore store(connection.Name());
    store.SetDefaultFile(file);
    QCOMPARE(store.Insert(Record("into the default file")), 1);
    QCOMPARE(SecondConnection::Local(file).Rows("SELECT fid FROM tmarka_a").size(), 1);

    // A connection that names its file keeps it.
    QTemporaryDir other;
    StoreConnection named("QSQLITE", {}, CreateLocalDatabase(other.path()) + "barlog.db");
    SqliteRecordStore namedStore(named.Name());
    namedStore.SetDefaultFile(file);
    // Id 1 proves the record went to the named file: the default file already holds record 1 and
    // would have given 2.
    QCOMPARE(namedStore.Insert(Record("elsewhere")), 1);
}

void TstRecordStore::networkIdsAndSameTransaction()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "recordstore");
    SecondConnection admin = SecondConnection::Network(server, db);
    admin.Exec(kSideTable);
    StoreConnection connection("QIBASE", server.host, db, server.user, server.password);
    FirebirdRecordStore store(connection.Name());
    const QDateTime when(QDate(2026, 12, 5), QTime(18, 30, 15));

    QCOMPARE(store.Insert(Record(" Маркировка ", when), WriteSideNote("ok")), 1);
    QVERIFY_THROWS_EXCEPTION(BarlogError, store.Insert(Record("undone", when), WriteSideNote("fail")));
    // The generator moved for the undone record: its id stays unused.
    QCOMPARE(store.Insert(Record("next", when)), 3);

    const QList<QSqlRecord> rows = admin.Rows("SELECT FID, FMARKA, FDATE, FTIME, FDESCR FROM tmarka_a ORDER BY FID");
    QCOMPARE(rows.size(), 2);
    // The trim drops the blanks that pad a CHAR column; the blanks typed around the text can't be
    // told from them here.
    QCOMPARE(rows[0].value("FMARKA").toString().trimmed(), QStringLiteral("Маркировка"));
    QCOMPARE(rows[0].value("FDATE").toDate(), when.date());
    QCOMPARE(rows[0].value("FTIME").toTime(), when.time());
    QCOMPARE(rows[1].value("FID").toInt(), 3);
    const QList<QSqlRecord> notes = admin.Rows("SELECT fid FROM side_note");
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].value(0).toLongLong(), 1);
}

// In the local case record 4 misses the end by 15 seconds. In the network case all four dates fit,
// but record 1 at 06:00 comes before 07:15.
void TstRecordStore::between_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QList<qint64>>("expected");

    // Records 1..4 at 05.12.2026 06:00:00, 05.12.2026 12:00:00, 13.12.2026 23:55:00 and
    // 13.12.2026 23:55:30.
    const QDateTime from = At("01.12.2026 07:15:15"), to = At("13.12.2026 23:55:15");
    // Local: one continuous range to the second; 06:00 on a middle day lies inside it.
    QTest::newRow("local continuous range") << false << from << to << QList<qint64>{1, 2, 3};
    // Network: the date range and the whole-minute time range each on its own (23:55:30 is after
    // 23:55).
    QTest::newRow("network separate date and time ranges") << true << from << to << QList<qint64>{2, 3};
    // A reversed range finds nothing; the ends are not swapped.
    QTest::newRow("local end before start") << false << to << from << QList<qint64>{};
    QTest::newRow("network end before start") << true << to << from << QList<qint64>{};
}

void TstRecordStore::between()
{
    QFETCH(bool, network);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    const QList<QDateTime> times{At("05.12.2026 06:00:00"), At("05.12.2026 12:00:00"), At("13.12.2026 23:55:00"),
                                 At("13.12.2026 23:55:30")};
    // Declared before the store so that it is destroyed after it.
    std::unique_ptr<StoreConnection> connection;
    std::unique_ptr<RecordStore> store;
    QTemporaryDir bin;
    if (network) {
        REQUIRE_FIREBIRD(server);
        const QString db = CreateFirebirdDatabase(server, "between");
        connection = std::make_unique<StoreConnection>("QIBASE", server.host, db, server.user, server.password);
        store = std::make_unique<FirebirdRecordStore>(connection->Name());
    } else {
        // QString() is spelled out because make_unique can't forward a bare {}.
        connection =
            std::make_unique<StoreConnection>("QSQLITE", QString(), CreateLocalDatabase(bin.path()) + "barlog.db");
        store = std::make_unique<SqliteRecordStore>(connection->Name());
    }
    // Each data row starts with a fresh database, so the insertion order gives the ids 1 to 4 that
    // the expected lists name.
    for (const QDateTime& t : times) store->Insert(Record("r", t));
    QTEST(Selected(*store, store->Between(from, to)), "expected");
}

QTEST_MAIN(TstRecordStore)
#include "recordstore_test.moc"
