// The cost of one add_to_db as the table grows: local mode with 10 and 1,000,000 records,
// network mode with 10 and 100,000 records. The tables are filled with small pictures, so what
// grows is the row count, not the disk.
//
// Network mode needs a Firebird server: BARLOG_TEST_FB_HOST ("127.0.0.1/3055"), BARLOG_TEST_FB_DIR,
// BARLOG_TEST_FB_USER, BARLOG_TEST_FB_PASSWORD (scripts/firebird-server.sh start, as scripts/test.sh
// does); without them the network benchmarks are skipped.
//   bench_store --benchmark_repetitions=3

#include "mainwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

QByteArray SmallPicture()
{
    // What a capture leaves in the stream is a BMP file image; a tiny one keeps the tables small.
    QByteArray bmp("BM");
    bmp.append(62, '\0');
    return bmp;
}

// A program folder whose barlog.db holds `rows` records, built once per size.
struct LocalTable {
    QTemporaryDir bin;
    explicit LocalTable(long rows)
    {
        const SecondConnection db =
            SecondConnection::Local(CreateLocalDatabase(bin.path()) + QStringLiteral("barlog.db"));
        // One statement in one transaction: a million rows in seconds. Records are a minute
        // apart, so the date index grows with them.
        db.Exec(QStringLiteral("BEGIN"));
        db.Exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                               "INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                               "SELECT x, 'PDF417 text ' || x, '4607' || x, x'424D0000', 'bench', "
                               "2461000.5 + x / 1440.0 FROM n")
                    .arg(rows));
        db.Exec(QStringLiteral("COMMIT"));
    }
};

// A fresh Firebird database with `rows` records, filled on the server by one block; removed when
// the program ends.
struct NetworkTable {
    QString path;
    NetworkTable(const FirebirdServer& server, long rows)
        : path(CreateFirebirdDatabase(server, QStringLiteral("bench-store-%1").arg(rows)))
    {
        SecondConnection::Network(server, path)
            .Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
                                 "WHILE (i < %1) DO BEGIN "
                                 "INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                                 "VALUES (GEN_ID(GEN_TMARKA_ID, 1), 'PDF417 text ' || :i, DATEADD(:i / 1440 DAY TO "
                                 "DATE '2026-01-01'), "
                                 "TIME '12:00:00', '4607' || :i, 'BM', 'bench'); i = i + 1; END END")
                      .arg(rows));
    }
};

// The window as the program runs it, started in the given folder with the given settings.
struct Window {
    ScopedCurrentDir cwd;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;

    Window(const QString& appFolder, const QByteArray& settings)
    {
        if (!settings.isEmpty()) cwd.Write(QStringLiteral("barlog.ini"), settings);
        form = std::make_unique<TForm1>(&dialogs, appFolder);
        form->Edit8->setText(QStringLiteral("Сканер"));
        form->Edit1->setText(QStringLiteral("4607001234567"));
        form->Edit2->setText(QStringLiteral("[)>\x1e"
                                            "06\x1dP12345\x1dSQ100\x1e\x04 Маркировка"));
    }
    ~Window() { form.reset(); }

    void StoreLoop(benchmark::State& state)
    {
        const QByteArray picture = SmallPicture();
        for (auto _ : state) {
            form->PictureStream = std::make_unique<QBuffer>();
            form->PictureStream->setData(picture);
            form->add_to_db();
        }
        if (!dialogs.entries.empty()) state.SkipWithError("the window showed a message");
    }
};

std::map<long, std::unique_ptr<LocalTable>> localTables;
std::map<long, std::unique_ptr<NetworkTable>> networkTables;

// Both sizes are filled before anything is measured, and the disk is given time to write the
// fill back, so that neither size pays for the other's fill.
void FillTables()
{
    for (long rows : {10L, 1000000L}) localTables[rows] = std::make_unique<LocalTable>(rows);
    if (const std::optional<FirebirdServer> server = TestFirebirdServer())
        for (long rows : {10L, 100000L}) networkTables[rows] = std::make_unique<NetworkTable>(*server, rows);
    ::sync();
    QThread::sleep(2);
}

void BM_LocalStore(benchmark::State& state)
{
    auto& table = localTables[state.range(0)];
    if (!table) table = std::make_unique<LocalTable>(state.range(0));
    Window window(table->bin.path() + u'/', {});
    try {
        window.StoreLoop(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LocalStore)
    ->Arg(10)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_NetworkStore(benchmark::State& state)
{
    const std::optional<FirebirdServer> server = TestFirebirdServer();
    if (!server) {
        state.SkipWithError("no Firebird server (BARLOG_TEST_FB_* not set)");
        for (auto _ : state) {
        }
        return;
    }
    auto& table = networkTables[state.range(0)];
    if (!table) table = std::make_unique<NetworkTable>(*server, state.range(0));
    QTemporaryDir bin;
    Window window(bin.path() + u'/', NetworkSettings(*server, table->path));
    try {
        window.StoreLoop(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NetworkStore)
    ->Arg(10)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FillTables();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    localTables.clear();
    networkTables.clear();
    return 0;
}
