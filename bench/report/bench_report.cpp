// Preparing a report of N records (default 10,000 and 100,000; a million with
// --records=1000000): pages of positioned text with one PDF417 symbol per record.
//
//   BM_PrepareEngine   the engine over rows made as they are read (the source holds nothing),
//                      symbols straight from the encoder; past its memory limit the report
//                      spools its pages to a file
//   BM_ExportPdf       the prepared report of BM_PrepareEngine written to a PDF file, page by page
//   BM_ExportInPreview the same export started from the shown preview: it runs on a worker thread
//                      while a 10 ms timer ticks on the window's thread; max_gap_ms is the longest
//                      time between two ticks, how long the window went without answering
//   BM_FindInPreview   the preview's find of a text that is nowhere (every page read), likewise
//   BM_PrepareWindow   the window's local report (frReport2, template2.lrf) over a real SQLite
//                      table: the engine opens the closed query for the grid, reads the rows
//                      through the report's own reader, and frReport2GetValue asks codestr, which
//                      creates the registered component for every record. The tables are made
//                      once into the build folder (a million records take minutes and 8 GB) and
//                      reused by later runs.
//   BM_PrepareLongText a template of about 1 MB (the largest a template may be) whose master band
//                      holds one wrapped, stretching text: plain words, or one unbroken run of
//                      "&amp;" (a fifth as many characters once read); also a quarter of that size,
//                      so the rows show whether the time grows with the text's length. 57 records.
//
// Counters: pages, pages_per_s (wall clock), and peak_rss_MB, the peak resident memory of the process during that benchmark
// (the peak is reset before each one where the system allows, else it is the process's so far);
// for BM_PrepareWindow also peak_anon_MB, the process's own memory without the mapped database
// file's pages (sampled every 1,024 records);
// cpu_per_record, the CPU time of one record in seconds (u: microseconds).
//
// usage: bench_report [--records=N[,M...]] [benchmark options]

#include "componentfixture.h"
#include "valueformat.h"
#include "dialogs.h"
#include "localzone.h"
#include "encoder/pdf417.h"
#include "mainwindow.h"
#include "pagerender.h"
#include "backgroundjob.h"
#include "preview.h"
#include "picture.h"
#include "sqlscript.h"
#include "symbolrender.h"

#include <QApplication>
#include <QSaveFile>
#include <QTabWidget>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<long long> g_sizes = {10000, 100000};
QTemporaryDir* g_dir = nullptr;

[[noreturn]] void Die(const QString& what)
{
    std::fprintf(stderr, "bench_report: %s\n", qPrintable(what));
    std::exit(1);
}

// Starts a new peak of resident memory for this process (Linux: "5" to clear_refs).
void ResetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A "Name:   N kB" line of /proc/self/status in megabytes; -1 where the system has none.
double StatusMb(QByteArrayView name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':')
                return line.mid(name.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// The process's own memory now, without the pages of files it maps: the local table's reader maps
// the database file, whose pages the resident peak counts though they are the system's file cache.
double AnonRssMb() { return std::max(0.0, StatusMb("RssAnon")); }

double PeakRssMb()
{
    if (const double peak = StatusMb("VmHWM"); peak >= 0) return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// CPU seconds per record (or page): the benchmark's CPU time divided by n, per iteration.
benchmark::Counter PerRecord(long long n)
{
    return benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QString MarkingCode(long long i)
{
    QFile file(QStringLiteral(BARLOG_BENCH_DATA "/input_b.txt"));
    static const QString base =
        file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString(100, u'A');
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
    static const QByteArray bmp =
        capture::SaveMonoBmp(capture::RenderCodeImage(CodeString(MarkingCode(0)), 112, 484, 18));
    return bmp;
}

// ---- engine alone -------------------------------------------------------------------------------

// The local table's rows, each made from its number when it is read: a million rows cost nothing
// before the report runs, so the figures are the engine's own.
class GeneratedRows : public report::DataSource {
public:
    explicit GeneratedRows(long long rows) : rows_(rows) {}

    bool IsOpen() const override { return open_; }
    void Open() override { open_ = true; }
    int RowCount() override { return open_ ? int(rows_) : 0; }
    void SetCurrentRow(int row) override { current_ = row; }
    int CurrentRow() const override { return current_; }
    QStringList FieldNames() const override { return kFields; }
    QVariant Value(const QString& field) const override
    {
        const long long i = current_;
        switch (kFields.indexOf(field.toLower())) {
        case 0: return i + 1;
        case 1: return MarkingCode(i);
        case 2: return QStringLiteral("4601234567890");
        case 3: return StoredPicture();
        case 4: return QStringLiteral("Сканер %1").arg(i % 7);
        case 5: return start_.addSecs(60 * i);
        default: return {};
        }
    }

private:
    inline static const QStringList kFields = {"fid", "fmarka", "fshkod", "fmarka_image", "fdescr", "fdatetime"};
    long long rows_;
    bool open_ = false;
    int current_ = -1;
    QDateTime start_ = QDateTime::currentDateTime();
};

report::PreparedReport PrepareEngine(long long n)
{
    GeneratedRows source(n);
    report::DataLink link(QStringLiteral("frDBDataSet2"));
    link.SetDataSet(&source);
    report::Report r;
    r.SetDataLink(&link);
    r.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka") value = CodeString(source.Value(QStringLiteral("fmarka")).toString());
    });
    r.LoadFromFile(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"));
    return r.Prepare();
}

void BM_PrepareEngine(benchmark::State& state)
{
    const long long n = state.range(0);
    ResetPeakRss();
    int pages = 0;
    bool spooled = false;
    for (auto _ : state) {
        report::PreparedReport prepared = PrepareEngine(n);
        pages = prepared.PageCount();
        spooled = prepared.IsSpooled();
        benchmark::DoNotOptimize(prepared);
    }
    state.counters["pages"] = double(pages);
    state.counters["spooled"] = spooled ? 1 : 0;
    state.counters["cpu_per_record"] = PerRecord(n);
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_ExportPdf(benchmark::State& state)
{
    const report::PreparedReport prepared = PrepareEngine(state.range(0));
    const QString pdf = g_dir->filePath(QStringLiteral("report.pdf"));
    ResetPeakRss();
    for (auto _ : state) report::ExportPdf(prepared, pdf);
    state.counters["pages"] = double(prepared.PageCount());
    state.counters["pages_per_s"] = benchmark::Counter(double(prepared.PageCount()), benchmark::Counter::kIsRate);
    state.counters["cpu_per_page"] = PerRecord(prepared.PageCount());
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = PeakRssMb();
    QFile::remove(pdf);
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A timer ticking every 10 ms on the window's thread: the longest time between two ticks.
class TickProbe {
public:
    TickProbe()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longestMs_ = std::max(longestMs_, since_.restart()); });
        since_.start();
        timer_.start();
    }
    double LongestGapMs() const { return double(std::max(longestMs_, since_.elapsed())); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longestMs_ = 0;
};

// Runs one piece of the preview's background work while the window's event loop turns.
template <class Start> void InPreview(benchmark::State& state, Start start)
{
    report::PreviewWindow preview;
    preview.SetReport(PrepareEngine(state.range(0)));
    preview.show();
    QCoreApplication::processEvents();
    const int pages = preview.PageCount();
    ResetPeakRss();
    double gap = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        TickProbe probe;
        start(preview);
        // The program's own event loop, as a modal preview runs it.
        QEventLoop loop;
        QObject::connect(&preview, &report::PreviewWindow::WorkFinished, &loop, &QEventLoop::quit);
        if (preview.Busy()) loop.exec();
        gap = std::max(gap, probe.LongestGapMs());
    }
    state.counters["pages"] = double(pages);
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["max_gap_ms"] = gap;
    // Both threads: the worker's time is not in the benchmark's own CPU column.
    state.counters["process_cpu_s"] = ProcessCpuSeconds() - cpuBefore;
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_ExportInPreview(benchmark::State& state)
{
    const QString pdf = g_dir->filePath(QStringLiteral("preview.pdf"));
    InPreview(state, [&](report::PreviewWindow& preview) { preview.StartSave(pdf); });
    if (!QFileInfo::exists(pdf)) state.SkipWithError("the export wrote no file");
    QFile::remove(pdf);
}

void BM_FindInPreview(benchmark::State& state)
{
    InPreview(state, [](report::PreviewWindow& preview) { preview.StartFind(QStringLiteral("нет такого текста")); });
}

// ---- the window's report --------------------------------------------------------------------------

void CreateFilledDatabase(const QString& file, long long n)
{
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) Die(db.lastError().text());
        QSqlQuery q(db);
        QFile schema(QStringLiteral(BARLOG_SCHEMA_DIR "/sqlite.sql"));
        if (!schema.open(QIODevice::ReadOnly)) Die(QStringLiteral("cannot read the schema"));
        for (const QString& s : SqlScriptStatements(QString::fromUtf8(schema.readAll())))
            if (!q.exec(s)) Die(q.lastError().text());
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
            if (!q.exec()) Die(q.lastError().text());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_PrepareWindow(benchmark::State& state)
{
    const long long n = state.range(0);
    const QString folder = QStringLiteral(BARLOG_BENCH_TABLES "/w%1/").arg(n);
    const QString table = folder + QStringLiteral("barlog.db");
    if (!QFile::exists(table)) {
        // Made under another name and renamed: an interrupted run leaves no half table behind.
        QDir().mkpath(folder);
        const QString part = folder + QStringLiteral("barlog.db.part");
        QFile::remove(part);
        CreateFilledDatabase(part, n);
        if (!QFile::rename(part, table)) Die(QStringLiteral("cannot rename ") + part);
    }
    QFile::remove(folder + QStringLiteral("template2.lrf"));
    QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"), folder + QStringLiteral("template2.lrf"));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    // As the operator has it: the window shown on the local output page, whose grid follows the
    // record being printed.
    form.show();
    form.PageControl1->setCurrentWidget(form.TabSheet5);
    QCoreApplication::processEvents();
    form.frReport2->LoadFromFile(form.AppFolder + QStringLiteral("template2.lrf"));
    ResetPeakRss();
    int pages = 0;
    long long printed = 0;
    double peakAnon = 0;  // sampled every 1,024 records
    for (auto _ : state) {
        // As before the first selection: the query is closed and the report opens it.
        form.SQLQuery5->Close();
        report::PreparedReport prepared = form.frReport2->Prepare([&](int done, int) {
            printed = done;
            if (done % 1024 == 0) peakAnon = std::max(peakAnon, AnonRssMb());
            return true;
        });
        pages = prepared.PageCount();
        benchmark::DoNotOptimize(prepared);
    }
    if (!dialogs.entries.empty())
        state.SkipWithError(qPrintable(QStringLiteral("the window said: ") + dialogs.entries.front().text));
    if (printed != n) state.SkipWithError("the report did not cover the table");
    state.counters["pages"] = double(pages);
    state.counters["cpu_per_record"] = PerRecord(n);
    // The rows the grid holds: the windows it looked at, however long the report.
    state.counters["grid_rows"] = double(form.SQLQuery5->HeldRows());
    state.counters["peak_rss_MB"] = PeakRssMb();
    state.counters["peak_anon_MB"] = peakAnon;
}

// ---- a template at the size limit ------------------------------------------------------------------

enum LongText { kPlainWords = 0, kEntities = 1 };

// A template of about `bytes` bytes whose master band prints one wrapped, stretching text.
QByteArray LongTextTemplate(LongText kind, qint64 bytes)
{
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lrf version=\"1\">\n"
        "  <page size=\"A4\" orientation=\"portrait\" left=\"15\" top=\"12\" right=\"10\" bottom=\"12\"/>\n"
        "  <band type=\"MasterData\" height=\"30\" dataLink=\"frDBDataSet2\">\n"
        "    <text x=\"0\" y=\"0\" width=\"185\" height=\"6\" font=\"DejaVu Sans\" size=\"10\" wrap=\"1\" "
        "stretch=\"1\">";
    const QByteArray tail = "</text>\n  </band>\n</lrf>\n";
    QByteArray body;
    const qint64 room = bytes - head.size() - tail.size();
    body.reserve(room);
    if (kind == kEntities) {
        while (body.size() + 5 <= room) body += "&amp;";
    } else {
        static const QByteArray words[] = {"marking ", "code ", "of ", "the ", "record ", "printed ", "on ", "paper "};
        for (int i = 0; body.size() + 8 <= room; ++i) body += words[(i * 5 + i / 8) % 8];
    }
    return head + body + tail;
}

void BM_PrepareLongText(benchmark::State& state)
{
    const auto kind = LongText(state.range(0));
    const qint64 bytes = state.range(1);
    const long long records = 57;
    const QString path = g_dir->filePath(QStringLiteral("long%1-%2.lrf").arg(int(kind)).arg(bytes));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(LongTextTemplate(kind, bytes)) < 0 || !file.commit())
        Die(QStringLiteral("cannot write ") + path);
    GeneratedRows source(records);
    report::DataLink link(QStringLiteral("frDBDataSet2"));
    link.SetDataSet(&source);
    report::Report r;
    r.SetDataLink(&link);
    ResetPeakRss();
    int pages = 0;
    qsizetype characters = 0;
    for (auto _ : state) {
        r.LoadFromFile(path);
        characters = r.Template().FindBand(report::BandKind::MasterData)->objects.front().text.size();
        report::PreparedReport prepared = r.Prepare();
        pages = prepared.PageCount();
        benchmark::DoNotOptimize(prepared);
    }
    state.SetLabel(kind == kEntities ? "entities" : "plain words");
    state.counters["template_KB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["characters"] = double(characters);
    state.counters["pages"] = double(pages);
    state.counters["cpu_per_record"] = PerRecord(records);
    state.counters["peak_rss_MB"] = PeakRssMb();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    long long largest = 0;
    for (long long n : g_sizes) {
        b->Arg(n);
        largest = std::max(largest, n);
    }
    // A million records take minutes: once is enough to see time and memory.
    b->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(largest >= 1000000 ? 1 : 3)
        ->ReportAggregatesOnly(false);
}

// A benchmark that meets a failure (a full disk under the page spool or the PDF) reports it
// and the run goes on with the next; the program then ends with status 1 instead of aborting.
bool g_failed = false;

template <void (*Benchmark)(benchmark::State&)> void Reported(benchmark::State& state)
{
    try {
        Benchmark(state);
    } catch (const std::exception& e) {
        g_failed = true;
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        state.SkipWithError(e.what());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) {
            g_sizes.clear();
            for (const QByteArray& n : QByteArray(argv[i] + 10).split(',')) g_sizes.push_back(n.toLongLong());
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    report::ShareHeapWithWorkers();  // as the program does
    ReadLocalZoneOnce();
    QApplication app(argc, argv);
    report::RegisterProgramFonts(QStringLiteral(BARLOG_PROGRAM_DIR));
    QTemporaryDir dir;
    g_dir = &dir;

    // The component registered in a registry file of this run, as the program folder's set-up
    // step registers it; codestr then finds it by its programmatic identifier.
    const ComponentFixture component;

    benchmark::RegisterBenchmark("BM_PrepareEngine", Reported<BM_PrepareEngine>)->Apply(Sizes);
    // One run each: a PDF of every page takes a while and its figures hardly vary.
    benchmark::RegisterBenchmark("BM_ExportPdf", Reported<BM_ExportPdf>)->Apply([](benchmark::internal::Benchmark* b) {
        for (long long n : g_sizes) b->Arg(n);
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    });
    for (const auto& [name, fn] : {std::pair{"BM_ExportInPreview", &Reported<BM_ExportInPreview>},
                                   std::pair{"BM_FindInPreview", &Reported<BM_FindInPreview>}})
        benchmark::RegisterBenchmark(name, fn)->Apply([](benchmark::internal::Benchmark* b) {
            for (long long n : g_sizes) b->Arg(n);
            b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        });
    benchmark::RegisterBenchmark("BM_PrepareWindow", Reported<BM_PrepareWindow>)->Apply(Sizes);
    benchmark::RegisterBenchmark("BM_PrepareLongText", Reported<BM_PrepareLongText>)
        ->Apply([](benchmark::internal::Benchmark* b) {
            // Within the size limit of a template file, with room for the envelope.
            const qint64 full = report::kMaxTemplateBytes - 1024;
            for (int kind : {kPlainWords, kEntities})
                for (qint64 bytes : {full / 4, full}) b->Args({kind, bytes});
            b->ArgNames({"entities", "bytes"})->Unit(benchmark::kMillisecond)->Iterations(1);
        });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
