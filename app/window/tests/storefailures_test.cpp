// The failures a server reports during a capture's store, provoked for real: the operator reads
// the sentence for the kind of failure, and the server's own text waits in the details. The texts
// are printed, so that a run shows what the operator sees.

#include "databasefailure.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "testwindow.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

Q_DECLARE_METATYPE(DatabaseProblem)

namespace {

// Stores one record as a capture leaves it; the error box it shows, if any.
RecordingDialogs::Entry StoreOnce(TestWindow& window)
{
    TForm1& form = window.Form();
    window.dialogs.Clear();
    form.Edit2->setText(QStringLiteral("0104607001234567215Kj8fG"));
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(QByteArray("BM") + QByteArray(40000, 'x'));  // more than one page
    form.Guarded([&] { form.add_to_db(); });
    for (const RecordingDialogs::Entry& e : window.dialogs.entries)
        if (e.kind == RecordingDialogs::Kind::Error) return e;
    return {RecordingDialogs::Kind::Message, {}, {}};
}

enum class Provocation { ServerDown, WrongPassword, LocalFileLocked, LocalDiskFull };

}  // namespace

Q_DECLARE_METATYPE(Provocation)

class TstStoreFailures : public QObject {
    Q_OBJECT

private slots:
    void operatorReadsWhatHappened_data()
    {
        QTest::addColumn<Provocation>("provocation");
        QTest::addColumn<DatabaseProblem>("problem");
        QTest::addColumn<QString>("serverSays");
        QTest::newRow("server down") << Provocation::ServerDown << DatabaseProblem::Unreachable
                                     << QStringLiteral("network request");
        QTest::newRow("wrong password") << Provocation::WrongPassword << DatabaseProblem::Login
                                        << QStringLiteral("password");
        // Another program holds the file's write lock for longer than the store waits.
        QTest::newRow("table locked") << Provocation::LocalFileLocked << DatabaseProblem::Locked
                                      << QStringLiteral("locked");
        // The file may not grow: what a full disk answers.
        QTest::newRow("disk full") << Provocation::LocalDiskFull << DatabaseProblem::DiskFull << QStringLiteral("full");
    }
    void operatorReadsWhatHappened()
    {
        QFETCH(Provocation, provocation);
        QFETCH(DatabaseProblem, problem);
        QFETCH(QString, serverSays);

        std::optional<TestWindow> window;
        std::optional<SecondConnection> holder;
        switch (provocation) {
        case Provocation::ServerDown: {
            // A port where no server listens.
            FirebirdServer nowhere{QStringLiteral("127.0.0.1/1"), {}, QStringLiteral("SYSDBA"), QStringLiteral("x")};
            window.emplace(NetworkSettings(nowhere, QStringLiteral("/nowhere/barlog.fdb")));
            break;
        }
        case Provocation::WrongPassword: {
            REQUIRE_FIREBIRD(server);
            FirebirdServer wrong = server;
            wrong.password = QStringLiteral("not-the-password");
            window.emplace(NetworkSettings(wrong, CreateFirebirdDatabase(server, QStringLiteral("password"))));
            break;
        }
        case Provocation::LocalFileLocked:
            window.emplace();
            holder.emplace(QStringLiteral("QSQLITE"), QString(), window->Folder() + QStringLiteral("barlog.db"));
            holder->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
        case Provocation::LocalDiskFull: {
            window.emplace();
            QSqlQuery limit(window->Form().SQLite3Connection1);
            QVERIFY(limit.exec(QStringLiteral("PRAGMA page_count")) && limit.next());
            const int pages = limit.value(0).toInt();
            limit.finish();
            QVERIFY(limit.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
            break;
        }
        }
        window->dialogs.Clear();  // the start-up's own messages are not this test's

        const RecordingDialogs::Entry shown = StoreOnce(*window);
        qInfo().noquote() << QTest::currentDataTag() << "\n  " << shown.text << "\n  details:" << shown.details;
        QCOMPARE(shown.kind, RecordingDialogs::Kind::Error);
        // A local file's failure is led by the file and its folder; the sentence follows.
        QVERIFY2(shown.text.endsWith(DatabaseProblemSentence(problem)), qPrintable(shown.text));
        QVERIFY2(shown.details.contains(serverSays, Qt::CaseInsensitive), qPrintable(shown.details));
        QVERIFY(!window->Form().PictureStream);
        if (holder) holder->Exec(QStringLiteral("ROLLBACK"));
    }
};

QTEST_MAIN(TstStoreFailures)
#include "storefailures_test.moc"
