// Several workstations on one database, each its own process (the workstation program: the real
// window driven through its key handlers), the first captures of all of them at the same moment:
// every record stored once with its own id and its side row, and no error box anywhere, while
// another workstation browses and prints and another compares.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kWorkstations = 4;

// One workstation process: a settings folder of its own, the program folder it is given.
struct Workstation {
    QTemporaryDir cwd;
    QProcess process;
    QString output;

    void Start(const QString& programFolder, const QByteArray& settings, const QStringList& args)
    {
        if (!settings.isEmpty()) {
            QFile ini(cwd.filePath(QStringLiteral("barlog.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(settings);
        }
        process.setWorkingDirectory(cwd.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(WORKSTATION), QStringList{programFolder} + args);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    }
    void WaitReady()
    {
        while (!output.contains(QStringLiteral("ready\n"))) {
            QVERIFY2(process.waitForReadyRead(120000), "a workstation did not start");
            output += QString::fromUtf8(process.readAllStandardOutput());
        }
    }
    // Sent at once: a process's writes otherwise wait for a wait on that very process.
    void Say(const char* word)
    {
        process.write(QByteArray(word) + '\n');
        process.waitForBytesWritten();
    }
    void Finish()
    {
        QVERIFY2(process.waitForFinished(600000), "a workstation did not finish");
        output += QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
    // What its error boxes said.
    QStringList Errors() const
    {
        QStringList out;
        for (const QString& line : output.split(u'\n'))
            if (line.startsWith(QStringLiteral("error: "))) out << line;
        return out;
    }
    int Field(const QString& name) const
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(name)).match(output);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

// The capturing workstations and the ones that browse and compare beside them.
struct Fleet {
    std::vector<std::unique_ptr<Workstation>> capturing;
    std::vector<std::unique_ptr<Workstation>> others;

    void Run(const QString& programFolder, const QByteArray& settings, int captures, bool withOthers)
    {
        for (int i = 0; i < kWorkstations; ++i) {
            capturing.push_back(std::make_unique<Workstation>());
            capturing.back()->Start(programFolder, settings,
                                    {QStringLiteral("capture"), QString::number(captures), QString::number(i + 1)});
        }
        if (withOthers)
            for (const char* role : {"browse", "compare"}) {
                others.push_back(std::make_unique<Workstation>());
                others.back()->Start(programFolder, settings, {QString::fromLatin1(role)});
            }
        for (auto* list : {&capturing, &others})
            for (auto& w : *list) w->WaitReady();
        // Every window stands: the first captures start together.
        for (auto* list : {&others, &capturing})
            for (auto& w : *list) w->Say("go");
        for (auto& w : capturing) w->Finish();
        for (auto& w : others) {
            w->Say("stop");
            w->Finish();
        }
    }

    void VerifyNoErrors(int captures) const
    {
        for (auto* list : {&capturing, &others})
            for (const auto& w : *list) QVERIFY2(w->Errors().isEmpty(), qPrintable(w->Errors().join(u'\n')));
        for (const auto& w : capturing) QCOMPARE(w->Field(QStringLiteral("stored")), captures);
        // Browsing and comparing went on while the others captured.
        for (const auto& w : others) QVERIFY2(w->Field(QStringLiteral("rounds")) > 0, qPrintable(w->output));
    }
};

int Count(const SecondConnection& db, const QString& sql)
{
    const QList<QSqlRecord> rows = db.Rows(sql);
    return rows.isEmpty() ? -1 : rows.front().value(0).toInt();
}

// A program folder with the print templates, as the set-up step leaves it.
QString ProgramFolder(const QTemporaryDir& bin)
{
    for (const char* name : {"template.lrf", "template2.lrf", "compare.lrf"})
        QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/%1").arg(QLatin1String(name)),
                    bin.filePath(QLatin1String(name)));
    return bin.path() + u'/';
}

}  // namespace

class TstWorkstations : public QObject {
    Q_OBJECT

private slots:
    void network_data()
    {
        QTest::addColumn<bool>("olderDatabase");
        QTest::addColumn<int>("captures");
        QTest::addColumn<bool>("withOthers");
        QTest::newRow("fresh database, browsing and comparing beside") << false << 100 << true;
        // A database made before the side tables: every workstation finds them missing at its
        // first capture and creates them at the same moment as the others.
        QTest::newRow("older database without side tables") << true << 10 << false;
    }
    void network()
    {
        QFETCH(bool, olderDatabase);
        QFETCH(int, captures);
        QFETCH(bool, withOthers);
        REQUIRE_FIREBIRD(server);
        const QString path = CreateFirebirdDatabase(server, QStringLiteral("workstations"));
        if (olderDatabase) {
            const SecondConnection db = SecondConnection::Network(server, path);
            db.Exec(QStringLiteral("DROP TABLE tmarka_scan"));
            db.Exec(QStringLiteral("DROP TABLE tmarka_ref"));
        }
        QTemporaryDir bin;
        Fleet fleet;
        fleet.Run(ProgramFolder(bin), NetworkSettings(server, path), captures, withOthers);
        fleet.VerifyNoErrors(captures);

        const SecondConnection db = SecondConnection::Network(server, path);
        const int total = kWorkstations * captures;
        QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM tmarka_a")), total);
        QCOMPARE(Count(db, QStringLiteral("SELECT count(DISTINCT fid) FROM tmarka_a")), total);
        QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM tmarka_scan s JOIN tmarka_a a ON a.fid = s.fid")),
                 total);
        // Each workstation's scans arrived whole, under its own comment.
        QCOMPARE(Count(db, QStringLiteral("SELECT count(DISTINCT fdescr) FROM tmarka_a")), kWorkstations);
    }

    void localFileShared()
    {
        // Rows already there, more than a grid fetches at once: the browsing workstation's grid
        // keeps its read open while the others commit.
        constexpr int kEarlier = 300;
        constexpr int kCaptures = 100;
        QTemporaryDir bin;
        const QString folder = ProgramFolder(bin);
        CreateLocalDatabase(folder);
        ExecSqlite(folder + QStringLiteral("barlog.db"),
                   {QStringLiteral(
                        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                        "INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                        "SELECT x, 'earlier ' || x, '4607', x'424D', 'earlier', julianday('now', 'localtime') FROM n")
                        .arg(kEarlier)});
        Fleet fleet;
        fleet.Run(folder, {}, kCaptures, true);
        fleet.VerifyNoErrors(kCaptures);

        const SecondConnection db = SecondConnection::Local(folder + QStringLiteral("barlog.db"));
        const int total = kEarlier + kWorkstations * kCaptures;
        QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM tmarka_a")), total);
        QCOMPARE(Count(db, QStringLiteral("SELECT count(DISTINCT fid) FROM tmarka_a")), total);
        QCOMPARE(Count(db, QStringLiteral("SELECT max(fid) FROM tmarka_a")), total);
        QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM tmarka_scan s JOIN tmarka_a a ON a.fid = s.fid")),
                 kWorkstations * kCaptures);
    }
};

QTEST_GUILESS_MAIN(TstWorkstations)
#include "workstations_test.moc"
