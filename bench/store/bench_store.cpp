// The cost of one add_to_db as the table grows: local mode with 10 and 1,000,000 records,
// network mode with 10 and 100,000 records. The tables are filled with small pictures, so what
// grows is the row count, not the disk.
//
// Network mode needs a Firebird server: BARLOG_TEST_FB_HOST ("127.0.0.1/3055"), BARLOG_TEST_FB_DIR,
// BARLOG_TEST_FB_USER, BARLOG_TEST_FB_PASSWORD (scripts/firebird-server.sh start, as scripts/test.sh
// does); without them the network benchmarks are skipped.
//   bench_store --benchmark_repetitions=3

#include "mainwindow.h"
#include "schema/sqlscript.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QByteArray SmallPicture()
{
    // What a capture leaves in the stream is a BMP file image; a tiny one keeps the tables small.
    QByteArray bmp("BM");
    bmp.append(62, '\0');
    return bmp;
}

void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
}

QString ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// A program folder whose barlog.db holds `rows` records, built once per size.
struct LocalTable {
    QTemporaryDir bin;
    explicit LocalTable(long rows)
    {
        const QString name = QStringLiteral("fill-local");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(bin.filePath(QStringLiteral("barlog.db")));
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            for (const QString& s : SqlScriptStatements(ReadFile(QStringLiteral(BARLOG_SOURCE_DIR "/app/schema/sqlite.sql"))))
                Exec(db, s);
            // One statement in one transaction: a million rows in seconds. Records are a minute
            // apart, so the date index grows with them.
            Exec(db, QStringLiteral("BEGIN"));
            Exec(db, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                    "INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                    "SELECT x, 'PDF417 text ' || x, '4607' || x, x'424D0000', 'bench', "
                                    "2461000.5 + x / 1440.0 FROM n")
                         .arg(rows));
            Exec(db, QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

struct FirebirdEnv {
    QString host, dir, user, password;
    bool Valid() const { return !host.isEmpty() && !dir.isEmpty() && !user.isEmpty(); }
};

FirebirdEnv FirebirdFromEnvironment()
{
    return {qEnvironmentVariable("BARLOG_TEST_FB_HOST"), qEnvironmentVariable("BARLOG_TEST_FB_DIR"),
            qEnvironmentVariable("BARLOG_TEST_FB_USER"), qEnvironmentVariable("BARLOG_TEST_FB_PASSWORD")};
}

// A fresh Firebird database with `rows` records, filled on the server by one block.
struct NetworkTable {
    QString path;
    NetworkTable(const FirebirdEnv& fb, long rows)
    {
        QDir().mkpath(fb.dir);
        path = QStringLiteral("%1/bench-store-%2-%3.fdb").arg(fb.dir).arg(rows).arg(QCoreApplication::applicationPid());
        QFile::remove(path);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FB_USER"), fb.user);
        env.insert(QStringLiteral("FB_PASSWORD"), fb.password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(BARLOG_SOURCE_DIR "/scripts/create-firebird-db.sh"), {fb.host + u':' + path});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            qFatal("create-firebird-db.sh: %s", p.readAll().constData());

        const QString name = QStringLiteral("fill-network");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setHostName(fb.host);
            db.setDatabaseName(path);
            db.setUserName(fb.user);
            db.setPassword(fb.password);
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            db.transaction();
            Exec(db, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
                                    "WHILE (i < %1) DO BEGIN "
                                    "INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                                    "VALUES (GEN_ID(GEN_TMARKA_ID, 1), 'PDF417 text ' || :i, DATEADD(:i / 1440 DAY TO DATE '2026-01-01'), "
                                    "TIME '12:00:00', '4607' || :i, 'BM', 'bench'); i = i + 1; END END")
                         .arg(rows));
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    ~NetworkTable() { QFile::remove(path); }
};

// The window as the program runs it, started in the given folder with the given settings.
struct Window {
    QTemporaryDir cwd;
    QString previous = QDir::currentPath();
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;

    Window(const QString& appFolder, const QByteArray& settings)
    {
        QDir::setCurrent(cwd.path());
        if (!settings.isEmpty()) {
            QFile f(QStringLiteral("barlog.ini"));
            if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
                qFatal("cannot write barlog.ini");
        }
        form = std::make_unique<TForm1>(&dialogs, appFolder);
        form->Edit8->setText(QStringLiteral("Сканер"));
        form->Edit1->setText(QStringLiteral("4607001234567"));
        form->Edit2->setText(QStringLiteral("[)>\x1e" "06\x1dP12345\x1dSQ100\x1e\x04 Маркировка"));
    }
    ~Window()
    {
        form.reset();
        QDir::setCurrent(previous);
    }

    void StoreLoop(benchmark::State& state)
    {
        const QByteArray picture = SmallPicture();
        for (auto _ : state) {
            form->PictureStream = std::make_unique<QBuffer>();
            form->PictureStream->setData(picture);
            form->add_to_db();
        }
        if (!dialogs.entries.empty())
            state.SkipWithError("the window showed a message");
    }
};

std::map<long, std::unique_ptr<LocalTable>> localTables;
std::map<long, std::unique_ptr<NetworkTable>> networkTables;

// Both sizes are filled before anything is measured, and the disk is given time to write the
// fill back, so that neither size pays for the other's fill.
void FillTables()
{
    for (long rows : {10L, 1000000L})
        localTables[rows] = std::make_unique<LocalTable>(rows);
    const FirebirdEnv fb = FirebirdFromEnvironment();
    if (fb.Valid())
        for (long rows : {10L, 100000L})
            networkTables[rows] = std::make_unique<NetworkTable>(fb, rows);
    ::sync();
    QThread::sleep(2);
}

void BM_LocalStore(benchmark::State& state)
{
    auto& table = localTables[state.range(0)];
    if (!table)
        table = std::make_unique<LocalTable>(state.range(0));
    Window window(table->bin.path() + u'/', {});
    try {
        window.StoreLoop(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LocalStore)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_NetworkStore(benchmark::State& state)
{
    const FirebirdEnv fb = FirebirdFromEnvironment();
    if (!fb.Valid()) {
        state.SkipWithError("no Firebird server (BARLOG_TEST_FB_* not set)");
        for (auto _ : state) {
        }
        return;
    }
    auto& table = networkTables[state.range(0)];
    if (!table)
        table = std::make_unique<NetworkTable>(fb, state.range(0));
    const QByteArray settings = QStringLiteral("[DB]\nNetWork=1\nHostName=%1\nDataBaseName=%2\nUserName=%3\nPassword=%4\n")
                                    .arg(fb.host, table->path, fb.user, fb.password)
                                    .toUtf8();
    QTemporaryDir bin;
    Window window(bin.path() + u'/', settings);
    try {
        window.StoreLoop(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NetworkStore)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FillTables();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    localTables.clear();
    networkTables.clear();
    return 0;
}
