// Preparing a report of N records (default 1,000 and 10,000): pages of positioned text with one
// PDF417 symbol per record.
//
//   BM_PrepareEngine   the engine over rows in memory, symbols straight from the encoder
//   BM_PrepareWindow   the window's local report (frReport2, template2.lrf) over a real SQLite
//                      table: the engine opens the closed query, walks the grid's rows, and
//                      frReport2GetValue asks codestr, which creates the registered component
//                      for every record
//
// Counters: pages, and the process's peak resident memory so far (MB).
//
// usage: bench_report [--records=N] [benchmark options]

#include "automation/com.h"
#include "automation/registry.h"
#include "datetimefmt.h"
#include "dialogs.h"
#include "encoder/pdf417.h"
#include "mainwindow.h"
#include "schema/sqlscript.h"
#include "app/capture/picture.h"
#include "platform/report/render.h"
#include "app/capture/render.h"

#include <QApplication>
#include <QTabWidget>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<long long> g_sizes = {1000, 10000};
QTemporaryDir* g_dir = nullptr;

[[noreturn]] void Die(const QString& what)
{
    std::fprintf(stderr, "bench_report: %s\n", qPrintable(what));
    std::exit(1);
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString MarkingCode(long long i)
{
    QFile file(QStringLiteral(BARLOG_BENCH_DATA "/input_b.txt"));
    static const QString base = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString(100, u'A');
    return base.left(90) + QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
}

QString CodeString(const QString& text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return QString::fromStdU16String(glyphcoder::EncodePdf417(text.toStdU16String(), level, columns, error));
}

// A picture as captures store them: the symbol drawn into the memo's size, as a 1-bit BMP.
QByteArray StoredPicture()
{
    static const QByteArray bmp = capture::SaveMonoBmp(capture::RenderCodeImage(CodeString(MarkingCode(0)), 112, 484, 18));
    return bmp;
}

// ---- engine alone -------------------------------------------------------------------------------

void BM_PrepareEngine(benchmark::State& state)
{
    const long long n = state.range(0);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(n));
    for (long long i = 0; i < n; ++i)
        rows.push_back({i + 1, MarkingCode(i), QStringLiteral("4601234567890"), StoredPicture(),
                        QStringLiteral("Сканер %1").arg(i % 7), QDateTime::currentDateTime()});
    report::MemoryDataSource source({"fid", "fmarka", "fshkod", "fmarka_image", "fdescr", "fdatetime"}, std::move(rows));
    report::DataLink link(QStringLiteral("frDBDataSet2"));
    link.SetDataSet(&source);
    report::Report r;
    r.SetDataLink(&link);
    r.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka")
            value = CodeString(source.Value(QStringLiteral("fmarka")).toString());
    });
    r.LoadFromFile(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"));
    size_t pages = 0;
    for (auto _ : state) {
        report::PreparedReport prepared = r.Prepare();
        pages = prepared.pages.size();
        benchmark::DoNotOptimize(prepared);
    }
    state.counters["pages"] = double(pages);
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// ---- the window's report --------------------------------------------------------------------------

void CreateFilledDatabase(const QString& file, long long n)
{
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            Die(db.lastError().text());
        QSqlQuery q(db);
        QFile schema(QStringLiteral(BARLOG_SCHEMA_DIR "/sqlite.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            Die(QStringLiteral("cannot read the schema"));
        for (const QString& s : SqlScriptStatements(QString::fromUtf8(schema.readAll())))
            if (!q.exec(s))
                Die(q.lastError().text());
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO tmarka_a VALUES (?, ?, ?, ?, ?, ?)"));
        const double now = JulianDay(QDateTime::currentDateTime());
        for (long long i = 0; i < n; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(MarkingCode(i));
            q.addBindValue(QStringLiteral("4601234567890"));
            q.addBindValue(StoredPicture());
            q.addBindValue(QStringLiteral("Сканер %1").arg(i % 7));
            q.addBindValue(now - double(n - i) / 1440.0);
            if (!q.exec())
                Die(q.lastError().text());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_PrepareWindow(benchmark::State& state)
{
    const long long n = state.range(0);
    const QString folder = g_dir->filePath(QStringLiteral("w%1/").arg(n));
    if (!QFile::exists(folder + QStringLiteral("barlog.db"))) {
        QDir().mkpath(folder);
        CreateFilledDatabase(folder + QStringLiteral("barlog.db"), n);
    }
    QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"), folder + QStringLiteral("template2.lrf"));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    // As the operator has it: the window shown on the local output page, whose grid follows the
    // record being printed.
    form.show();
    form.PageControl1->setCurrentWidget(form.TabSheet5);
    QCoreApplication::processEvents();
    form.frReport2->LoadFromFile(form.AppFolder + QStringLiteral("template2.lrf"));
    size_t pages = 0;
    for (auto _ : state) {
        // As before the first selection: the query is closed and the report opens it.
        form.SQLQuery5->Close();
        report::PreparedReport prepared = form.frReport2->Prepare();
        pages = prepared.pages.size();
        benchmark::DoNotOptimize(prepared);
    }
    if (!dialogs.entries.empty())
        state.SkipWithError(qPrintable(QStringLiteral("the window said: ") + dialogs.entries.front().text));
    if (form.SQLQuery5->rowCount() != n)
        state.SkipWithError("the report did not cover the table");
    state.counters["pages"] = double(pages);
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (long long n : g_sizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
}

}  // namespace


int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) {
            g_sizes = {std::atoll(argv[i] + 10)};
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    report::RegisterProgramFonts(QStringLiteral(BARLOG_PROGRAM_DIR));
    QTemporaryDir dir;
    g_dir = &dir;

    // The component registered in a registry file of this run, as the program folder's set-up
    // step registers it; codestr then finds it by its programmatic identifier.
    const std::string registry = dir.filePath(QStringLiteral("automation.reg")).toStdString();
    automation::SetRegistryPath(registry);
    qputenv(automation::kRegistryEnvironmentVariable, QByteArray::fromStdString(registry));
    automation::CoInitialize(nullptr);
    void* lib = dlopen(GLYPHCODER_LIBRARY, RTLD_NOW);
    if (lib == nullptr)
        Die(QString::fromLocal8Bit(dlerror()));
    using Entry = std::int32_t (*)();
    auto reg = reinterpret_cast<Entry>(dlsym(lib, "DllRegisterServer"));
    if (reg == nullptr || reg() < 0)
        Die(QStringLiteral("DllRegisterServer failed"));
    dlclose(lib);

    benchmark::RegisterBenchmark("BM_PrepareEngine", BM_PrepareEngine)->Apply(Sizes);
    benchmark::RegisterBenchmark("BM_PrepareWindow", BM_PrepareWindow)->Apply(Sizes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    automation::CoUninitialize();
    return 0;
}
