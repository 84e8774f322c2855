// The store step against a real SQLite file and a real Firebird server: ids, trimming, cutting,
// date and time, the picture, failures and the mode read from the check box at each store.

#include "valueformat.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "testwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Stores captures through the window and reads them back over a separate connection, so the tests
// see what was really committed and not what the window's own connection believes. A test fills
// the fields and PictureStream, by hand or through Store, and calls add_to_db, which writes to
// SQLite or Firebird depending on the check box. Store calls it unguarded; tests that expect a
// failure wrap it in Guarded and then look at the recorded errors. PictureStream has to be filled
// anew before each store, because it is released whether the store works or not.
SecondConnection LocalReader(const TForm1& form)
{
    return SecondConnection::Local(form.AppFolder + QStringLiteral("barlog.db"));
}

// Ordering by rowid gives the order of insertion, which the ids need not follow in these tests.
// typeof tells an empty text from NULL, which both read as an empty string in Qt.
const QString kLocalRows =
    QStringLiteral("SELECT fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime, "
                   "datetime(fdatetime) AS d, typeof(fdescr) AS descr_type FROM tmarka_a ORDER BY rowid");
// Network ids come from a generator and only grow, so here the last row by FID is the newest.
const QString kNetworkRows =
    QStringLiteral("SELECT FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR FROM tmarka_a ORDER BY FID");

// The bytes are random, so two calls give different pictures; a test that compares the picture
// must keep it in a variable. The size must be at least 3 for the fixed bytes at the start.
QByteArray SomePicture(int size = 4096)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[2] = 0;  // a zero byte early on must not end the picture
    return bytes;
}

// Fills the input fields and the picture as a capture leaves them, then stores.
void Store(TForm1& form, const QString& text, const QString& code = QStringLiteral("4607001234567"),
           const QString& comment = QStringLiteral("Сканер 1"), const QByteArray& picture = SomePicture())
{
    // Setting the fields directly skips the scanner and the camera, so the tests cover the store
    // step alone.
    form.Edit2->setText(text);
    form.Edit1->setText(code);
    form.Edit8->setText(comment);
    // A new buffer is needed each time, since add_to_db leaves the pointer empty.
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(picture);
    // Not wrapped in Guarded, so an unexpected exception ends the test instead of becoming a
    // recorded error that nobody looks at.
    form.add_to_db();
}

struct NetworkSetup {
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    QString database;
    QString localFolder;
};

}  // namespace

// One table of texts serves both databases: localTexts_data and networkTexts_data forward to
// texts_data, so the two back ends are held to the same trimming and cutting. texts_data has no
// test of its own name and is not run as one, because of its suffix.
class TstStore : public QObject {
    Q_OBJECT
private slots:
    void localIds();
    void localIdFollowsLastRowNotHighest_data();
    void localIdFollowsLastRowNotHighest();
    void texts_data();
    void localTexts();
    void localTexts_data() { texts_data(); }
    void networkTexts();
    void networkTexts_data() { texts_data(); }
    void localDateTimeAndPicture();
    void localFailureKeepsNothingAndReleasesPicture();
    void localDateSelectionSearchesTheIndex();
    void networkIdsDateTimeAndPicture();
    void networkGeneratorGapAfterFailedWrite();
    void networkMissingTableTakesNoId();
    void networkServerDownThenBack();
    void networkConnectionLostThenBack();
    void checkBoxSwitchesBackEndDuringRun();
};

// In an empty table the ids start at 1 and go up by one for each store.
void TstStore::localIds()
{
    TestWindow window;
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    Store(form, "first");
    // The window has let go of the picture, so it cannot end up in the next record by mistake.
    QVERIFY(!form.PictureStream);
    Store(form, "second");
    const QList<QSqlRecord> rows = LocalReader(form).Rows(kLocalRows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value("fid").toLongLong(), 1);
    QCOMPARE(rows[1].value("fid").toLongLong(), 2);
    QCOMPARE(rows[1].value("fmarka").toString(), QStringLiteral("second"));
    QVERIFY(dialogs.entries.empty());
}

// The next local id is one more than that of the row inserted last, even when an earlier row has a
// higher one.
void TstStore::localIdFollowsLastRowNotHighest_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<qint64>("expected");
    // The highest id is 20, but the last row has 7, so the new one gets 8 and not 21.
    QTest::newRow("last row 7 after 20") << QStringList{"20", "7"} << qint64(8);
    // An id that is NULL counts as 0, so the next is 1 although 5 exists.
    QTest::newRow("last row has no id") << QStringList{"5", "NULL"} << qint64(1);
    // 4294967301 is 2^32 + 5. Its lower 32 bits are 5, so the next id is 6.
    QTest::newRow("ids beyond 32 bits are read as 32-bit") << QStringList{"4294967301"} << qint64(6);
}

void TstStore::localIdFollowsLastRowNotHighest()
{
    QFETCH(QStringList, existing);
    QFETCH(qint64, expected);
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    QStringList inserts;
    // The id is put into the statement as plain text, so "NULL" becomes the SQL keyword and not a
    // string. The order of the list is the order of insertion, which decides the result.
    for (const QString& id : existing)
        inserts << QStringLiteral("INSERT INTO tmarka_a (fid, fmarka) VALUES (%1, 'old')").arg(id);
    ExecSqlite(folder + "barlog.db", inserts);

    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    Store(form, "new");
    Store(form, "newer");  // counts the row this run appended
    const QList<QSqlRecord> rows = LocalReader(form).Rows(kLocalRows);
    QCOMPARE(rows.size(), existing.size() + 2);
    // The first of the two new rows is the last but one; the second must continue from it, as the
    // window appends below its own row.
    QCOMPARE(rows[rows.size() - 2].value("fid").toLongLong(), expected);
    QCOMPARE(rows.last().value("fid").toLongLong(), expected + 1);
}

// The first three columns go into the fields, the other three are what the database must hold.
// Limits are in bytes of UTF-8: 1200 for the 2D text, 112 for the linear code and 400 for the
// comment. Literals are split after a hex escape, as in "\x1e" "06", because the escape would
// otherwise take the following digits as its own.
void TstStore::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<QString>("storedComment");

    // Two different letters make it visible which part was kept: the first 1200 characters are 650
    // times A and 550 times b.
    const QString ascii1300 = QString(650, u'A') + QString(650, u'b');
    const QString cyr = QString(700, QChar(0x0416));  // Ж: two bytes each, 1400 bytes
    QTest::newRow("blank comment is stored empty") << "text"
                                                   << "123"
                                                   << " "
                                                   << "text"
                                                   << "123"
                                                   << "";
    // The scanner's control characters at the ends of a code are data: an ISO/IEC 15434 message
    // ends in RS EOT, a GS1 code may open with GS. The comment is the operator's and loses them.
    QTest::newRow("codes keep end control characters, comment loses them") << "  [)>\x1e"
                                                                              "06\x1dQ3\x1e\x04  "
                                                                           << "\x1d"
                                                                              "0123\x04 "
                                                                           << "  Zebra DS2208\t\r\n"
                                                                           << "[)>\x1e"
                                                                              "06\x1dQ3\x1e\x04"
                                                                           << "\x1d"
                                                                              "0123\x04"
                                                                           << "Zebra DS2208";
    // Trimming works on the ends only; runs of blanks inside a value are data.
    QTest::newRow("inner blanks kept") << "a  b"
                                       << "1 2"
                                       << "x  y"
                                       << "a  b"
                                       << "1 2"
                                       << "x  y";
    QTest::newRow("1300 ASCII characters cut to 1200") << ascii1300 << "1"
                                                       << "c" << ascii1300.left(1200) << "1"
                                                       << "c";
    // 1200 bytes hold 600 letters of two bytes each, so 600 of the 700 remain.
    QTest::newRow("Cyrillic cut at a character boundary") << cyr << "1"
                                                          << "c" << cyr.left(600) << "1"
                                                          << "c";
    // 1199 bytes plus the two of Ж make 1201, one too many. Half a letter would be invalid UTF-8,
    // so it is dropped whole, and the z behind it does not move up into the free byte.
    QTest::newRow("two-byte character straddling the limit left out") << QString(1199, u'x') + "Жz"
                                                                      << "1"
                                                                      << "c" << QString(1199, u'x') << "1"
                                                                      << "c";
    // The same with a character of four bytes: 1197 + 4 = 1201. In a QString it is a surrogate
    // pair, which must not be split either.
    QTest::newRow("four-byte character straddling the limit left out")
        << QString(1197, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") << "1"
        << "c" << QString(1197, u'x') << "1"
        << "c";
    // The code loses 8 of its 120 digits. The comment has 250 letters of two bytes, 500 bytes in
    // all, and keeps 200 letters, which are 400 bytes.
    QTest::newRow("linear code cut to 112 bytes, comment to 400")
        << "t" << QString(120, u'9') << QString(250, QChar(0x044F)) << "t" << QString(112, u'9')
        << QString(200, QChar(0x044F));
    // Cutting first would count the three leading blanks and leave only 1197 letters after
    // trimming.
    QTest::newRow("trimmed before cut") << "   " + QString(1200, u'q') + "  "
                                        << "1"
                                        << "c" << QString(1200, u'q') << "1"
                                        << "c";
    // Empty values are stored too; the picture alone makes a record worth keeping.
    QTest::newRow("empty 2D text") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
}

// Each row of the table gets a new window and database, so exactly one record is expected.
void TstStore::localTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, comment);
    TestWindow window;
    TForm1& form = window.Form();
    Store(form, text, code, comment);
    const QList<QSqlRecord> rows = LocalReader(form).Rows(kLocalRows);
    QCOMPARE(rows.size(), 1);
    // QTEST compares with the column of the given name in the current data row, so expected values
    // need no QFETCH.
    QTEST(rows[0].value("fmarka").toString(), "storedText");
    QTEST(rows[0].value("fshkod").toString(), "storedCode");
    QTEST(rows[0].value("fdescr").toString(), "storedComment");
    QCOMPARE(rows[0].value("descr_type").toString(), QStringLiteral("text"));  // empty, not NULL
}

void TstStore::networkTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, comment);
    REQUIRE_FIREBIRD(server);
    // Static, so the database is created once and used for all rows of the table. Records
    // therefore pile up in it, and the test looks at the last one instead of counting them.
    static const QString db = CreateFirebirdDatabase(server, "texts");
    TestWindow window(NetworkSettings(server, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    Store(form, text, code, comment);
    QVERIFY(dialogs.entries.empty());
    const QList<QSqlRecord> rows = SecondConnection::Network(server, db).Rows(kNetworkRows);
    QVERIFY(!rows.isEmpty());
    const QSqlRecord& last = rows.last();
    // Firebird returns CHAR columns filled up with blanks to their full length, so the two codes
    // are compared without that filling. The comment is compared as it comes.
    QTEST(WithoutCharPadding(last.value("FMARKA").toString()), "storedText");
    QTEST(WithoutCharPadding(last.value("FSHKOD").toString()), "storedCode");
    QTEST(last.value("FDESCR").toString(), "storedComment");
    // An empty comment must arrive as an empty text; toString alone would not show the difference
    // from NULL.
    QVERIFY(!last.value("FDESCR").isNull());
}

// Checks the stored time in two ways, as a number and as the text SQLite makes of it, and that a
// large picture comes back unchanged.
void TstStore::localDateTimeAndPicture()
{
    TestWindow window;
    TForm1& form = window.Form();
    const QByteArray picture = SomePicture(300 * 1024);
    // The time of the store is not known exactly, so it is enclosed between two readings, each
    // widened by a second against rounding.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    Store(form, "text", "1", "c", picture);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1000);

    // value(0) gives an empty record when there is no row, so a missing row fails the comparison
    // instead of reading past the end.
    const QSqlRecord row = LocalReader(form).Rows(kLocalRows).value(0);
    QCOMPARE(row.value("fmarka_image").toByteArray(), picture);
    // A Julian day number that datetime() renders as the local wall-clock time of the store.
    const double julian = row.value("fdatetime").toDouble();
    QVERIFY(julian >= JulianDay(before) && julian <= JulianDay(after));
    const QDateTime rendered = QDateTime::fromString(row.value("d").toString(), "yyyy-MM-dd HH:mm:ss");
    QVERIFY2(rendered.isValid(), qPrintable(row.value("d").toString()));
    // The rendered text has whole seconds, so it may lie before the true moment: 12:00:04.9 reads
    // as 12:00:04. The extra second allows for that.
    QVERIFY(rendered >= before.addSecs(-1) && rendered <= after);
    // The known anchor of the scale: 1899-12-30 00:00 is Julian day 2415018.5.
    QCOMPARE(JulianDay(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 2415018.5);
    // The date is 46361 days after the anchor and 18:00 is three quarters of a day, so the sum is
    // 2461380.25.
    QCOMPARE(JulianDay(QDateTime(QDate(2026, 12, 5), QTime(18, 0))), 2415018.5 + 46361.75);
}

// After a failed store the operator must see the database's reason, and the picture must be gone
// so that it cannot be saved with a later capture.
void TstStore::localFailureKeepsNothingAndReleasesPicture()
{
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    // A table of that name without the record's columns: the program leaves an existing table
    // alone, so the store fails with the database's own message.
    ExecSqlite(bin.filePath("barlog.db"), {"CREATE TABLE tmarka_a (fid INTEGER)"});
    // The window opens without complaint, as the table exists by name; the missing columns only
    // matter at the store.
    TForm1 form(&dialogs, bin.path());
    QVERIFY(form.SQLite3Connection1.isOpen());
    form.Edit2->setText("text");
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(SomePicture());
    // add_to_db throws here, and Guarded turns that into the one recorded error. Store would let
    // the exception through.
    form.Guarded([&] { form.add_to_db(); });
    QVERIFY(!form.PictureStream);
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY2(dialogs.ErrorDetails().front().contains("tmarka_a"), qPrintable(dialogs.ErrorDetails().front()));

    // Without a picture there is nothing to store.
    QVERIFY_THROWS_EXCEPTION(BarlogError, form.add_to_db());
}

// Guards the speed of the local output page. The query and the index must keep using the same
// expression, datetime(fdatetime), or SQLite goes through the whole table.
void TstStore::localDateSelectionSearchesTheIndex()
{
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    SecondConnection reader(SecondConnection::Local(folder + "barlog.db"));
    // The selection of the local output page, as it is sent: the range compares the rendered text.
    QStringList plan;
    // EXPLAIN QUERY PLAN does not run the query but returns the steps SQLite would take, with
    // their text in the detail column. The table may therefore be empty.
    for (const QSqlRecord& r : reader.Rows("EXPLAIN QUERY PLAN select *,datetime(fdatetime) as d from tmarka_a "
                                           "where d between '2026-12-01 07:15:15' and '2026-12-13 23:55:15'"))
        plan << r.value("detail").toString();
    QVERIFY2(plan.join(' ').contains("USING INDEX tmarka_a_datetime"), qPrintable(plan.join(" | ")));
}

// Covers what differs from the local store: ids come from a generator, and date and time sit in
// two columns.
void TstStore::networkIdsDateTimeAndPicture()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "ids");
    TestWindow window(NetworkSettings(server, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    QVERIFY(form.IBConnection1.isOpen());

    const QByteArray picture = SomePicture(200 * 1024);
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    Store(form, "Маркировка ЁЖЩ №42", "4607001234567", "Сканер", picture);
    Store(form, "second");
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1000);
    QVERIFY(!form.PictureStream);

    const QList<QSqlRecord> rows = SecondConnection::Network(server, db).Rows(kNetworkRows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value("FID").toInt(), 1);
    QCOMPARE(rows[1].value("FID").toInt(), 2);
    // Cyrillic letters and the number sign show that the connection and the database agree on the
    // character set.
    QCOMPARE(WithoutCharPadding(rows[0].value("FMARKA").toString()), QStringLiteral("Маркировка ЁЖЩ №42"));
    QCOMPARE(rows[0].value("FMARKA_IMAGE").toByteArray(), picture);
    // The two columns are put together again before comparing, since neither is enough alone to
    // lie between two moments.
    const QDateTime stored(rows[0].value("FDATE").toDate(), rows[0].value("FTIME").toTime());
    QVERIFY2(stored >= before && stored <= after, qPrintable(stored.toString(Qt::ISODateWithMs)));
    QVERIFY(dialogs.entries.empty());
}

// A generator is not set back when a write fails, so ids may have gaps. The test fixes that as
// accepted behaviour: 1, then a rejected record, then 3.
void TstStore::networkGeneratorGapAfterFailedWrite()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "gap");
    SecondConnection admin(SecondConnection::Network(server, db));
    // A rule of the database that rejects one record after the generator has moved.
    admin.Exec("ALTER TABLE tmarka_a ADD CONSTRAINT no_reject CHECK (FSHKOD <> 'reject')");
    TestWindow window(NetworkSettings(server, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();

    Store(form, "one");
    // Only the code is changed, and the constraint looks at nothing else. The 2D text "one" stays
    // in its field from the store before.
    form.Edit1->setText("reject");
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(SomePicture());
    form.Guarded([&] { form.add_to_db(); });
    QCOMPARE(dialogs.Errors().size(), 1);
    // Firebird turns names written without quotes into upper case, so the constraint comes back as
    // NO_REJECT.
    QVERIFY2(dialogs.ErrorDetails().front().contains("NO_REJECT", Qt::CaseInsensitive),
             qPrintable(dialogs.ErrorDetails().front()));
    QVERIFY(!form.PictureStream);
    QVERIFY(form.IBConnection1.isOpen());  // a rejected row does not drop a working connection
    // Store sets the code back to its default, so this record passes the constraint again.
    Store(form, "three");

    const QList<QSqlRecord> rows = admin.Rows(kNetworkRows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value("FID").toInt(), 1);
    // Id 2 was taken by the rejected record and is not given out again.
    QCOMPARE(rows[1].value("FID").toInt(), 3);
}

// The counterpart of the gap test: a failure that comes before the id is requested must not use
// one up.
void TstStore::networkMissingTableTakesNoId()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "notable");
    SecondConnection admin(SecondConnection::Network(server, db));
    admin.Exec("DROP TABLE tmarka_a");
    TestWindow window(NetworkSettings(server, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    // The login works without the table, so the fault shows only when something is stored.
    QVERIFY(form.IBConnection1.isOpen());

    form.Edit2->setText("nowhere");
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(SomePicture());
    form.Guarded([&] { form.add_to_db(); });
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY2(dialogs.ErrorDetails().front().contains("TMARKA_A", Qt::CaseInsensitive),
             qPrintable(dialogs.ErrorDetails().front()));
    QVERIFY(!form.PictureStream);
    // The table is missing before any id is asked for, so the generator has not moved.
    const QList<QSqlRecord> ids = admin.Rows("SELECT GEN_ID(GEN_TMARKA_ID, 0) FROM RDB$DATABASE");
    // RDB$DATABASE has exactly one row, so the query yields one value. A step of 0 reads the
    // generator without moving it.
    QCOMPARE(ids.size(), 1);
    QCOMPARE(ids[0].value(0).toLongLong(), 0);
}

// A window that started without its server needs no restart: each store tries to connect when the
// connection is closed.
void TstStore::networkServerDownThenBack()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "down");
    ScopedCurrentDir cwd;
    // Only the host is changed; login and database stay right, so correcting the host is enough
    // later on.
    FirebirdServer unreachable = server;
    unreachable.host = QStringLiteral("127.0.0.1/1");
    cwd.Write("barlog.ini", NetworkSettings(unreachable, db));
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
    QCOMPARE(dialogs.Messages(), QStringList{"Неверный IP адрес компа с БД"});
    // Removes the message of the failed start, so the checks below see only what the store
    // reports.
    dialogs.Clear();

    form.Edit2->setText("lost");
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(SomePicture());
    form.Guarded([&] { form.add_to_db(); });
    QCOMPARE(dialogs.Errors().size(), 1);
    // At start a failed login gives the fixed message; during a store it is an error like any
    // other.
    QVERIFY(dialogs.Messages().isEmpty());
    QVERIFY(!form.PictureStream);

    // The server is reachable again: the next store connects by itself.
    form.IBConnection1.setHostName(server.host);
    Store(form, "kept");
    QVERIFY(form.IBConnection1.isOpen());
    const QList<QSqlRecord> rows = SecondConnection::Network(server, db).Rows(kNetworkRows);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(WithoutCharPadding(rows[0].value("FMARKA").toString()), QStringLiteral("kept"));
    // The lost capture never reached the server, so it took no id and the first stored record gets
    // 1.
    QCOMPARE(rows[0].value("FID").toInt(), 1);
}

// Here the connection is good at first and breaks later, so the window still believes it is open
// when the next store begins.
void TstStore::networkConnectionLostThenBack()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "lost");
    const qsizetype slash = server.host.indexOf(u'/');
    // The relay stands between window and server, so the link can be cut without stopping the
    // server for other tests. Declared before the window, it is also destroyed after it.
    TcpRelay relay(slash < 0 ? 3050 : server.host.mid(slash + 1).toInt());
    FirebirdServer viaRelay = server;
    viaRelay.host = QStringLiteral("127.0.0.1/%1").arg(relay.Port());
    TestWindow window(NetworkSettings(viaRelay, db));
    RecordingDialogs& dialogs = window.dialogs;
    TForm1& form = window.Form();
    QVERIFY(form.IBConnection1.isOpen());
    Store(form, "before");

    // The server goes away under the open connection.
    relay.Cut();
    form.Edit2->setText("lost");
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(SomePicture());
    form.Guarded([&] { form.add_to_db(); });
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY(!form.PictureStream);
    // The window has to close the broken connection itself. Left open, it would make the next
    // store use it again and fail the same way.
    QVERIFY(!form.IBConnection1.isOpen());

    // Back again: the next store connects anew instead of failing on the dead link.
    relay.Resume();
    Store(form, "after");
    // Still the one error from the cut: the store after it added none.
    QCOMPARE(dialogs.Errors().size(), 1);
    QStringList texts;
    // Reads from the server directly and not through the relay, so the result does not depend on
    // the relay working.
    for (const QSqlRecord& r : SecondConnection::Network(server, db).Rows(kNetworkRows))
        texts << WithoutCharPadding(r.value("FMARKA").toString());
    QCOMPARE(texts, (QStringList{"before", "after"}));
}

// The check box decides for each store where the record goes, whatever mode the window started in.
// Three stores with a click between them go to the starting database, the other one and the
// starting one again, tried from both modes.
void TstStore::checkBoxSwitchesBackEndDuringRun()
{
    REQUIRE_FIREBIRD(server);
    const QString db = CreateFirebirdDatabase(server, "switch");
    for (const bool startNetwork : {false, true}) {
        ScopedCurrentDir cwd;
        QByteArray ini = NetworkSettings(server, db);
        // Only the mode is changed. Host, login and database stay in the file, so a window started
        // locally can reach the server once the box is ticked.
        if (!startNetwork) ini.replace("NetWork=1", "NetWork=0");
        cwd.Write("barlog.ini", ini);
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
        QCOMPARE(form.CheckBox1->isChecked(), startNetwork);
        // Both passes write to the same network database, so the tag tells their records apart.
        // The local database is new in each pass and needs no filter.
        const QString tag = startNetwork ? QStringLiteral("from-network-start") : QStringLiteral("from-local-start");

        Store(form, tag + "-1");
        form.CheckBox1->click();
        Store(form, tag + "-2");
        form.CheckBox1->click();
        Store(form, tag + "-3");
        QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Errors().join(" | ")));

        QStringList local, network;
        for (const QSqlRecord& r : LocalReader(form).Rows(kLocalRows)) local << r.value("fmarka").toString();
        for (const QSqlRecord& r : SecondConnection::Network(server, db).Rows(kNetworkRows))
            if (WithoutCharPadding(r.value("FMARKA").toString()).startsWith(tag))
                network << WithoutCharPadding(r.value("FMARKA").toString());
        const QStringList odd{tag + "-1", tag + "-3"}, even{tag + "-2"};
        // Started locally, records 1 and 3 are in SQLite and 2 is in Firebird; started in network
        // mode it is the other way round. Comparing whole lists also shows that no record went to
        // both.
        QCOMPARE(local, startNetwork ? even : odd);
        QCOMPARE(network, startNetwork ? odd : even);
    }
}

QTEST_MAIN(TstStore)
#include "store_test.moc"
