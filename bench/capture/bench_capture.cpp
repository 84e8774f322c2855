// The capture's cost with a big collection: Enter in the 2D field (two component calls, the
// drawing, the 1-bit picture, the id lookup and the insert with its commit) on a local table of a
// million records. Message boxes go to a recorder, so no modal window is measured.
//
// usage: bench_capture [--rows=N] [benchmark options]    (default N = 1000000)

#include "codefont.h"
#include "componentfixture.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "picture.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long g_rows = 1000000;
TForm1* g_form = nullptr;
RecordingDialogs* g_dialogs = nullptr;

[[noreturn]] void Die(const QString& what)
{
    std::fprintf(stderr, "bench_capture: %s\n", qPrintable(what));
    std::exit(1);
}

void Exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql)) Die(sql + QStringLiteral(": ") + q.lastError().text());
}

// The folder's barlog.db, made from the shipped schema, filled with `rows` records, each with a
// small 1-bit picture.
void FillDatabase(const QString& folder, long long rows)
{
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("barlog.db"));
        if (!db.open()) Die(db.lastError().text());
        QSqlQuery q(db);

        QImage small(48, 16, QImage::Format_RGB32);
        small.fill(Qt::white);
        const QByteArray picture = capture::SaveMonoBmp(small);

        Exec(q, QStringLiteral("PRAGMA journal_mode=OFF"));
        Exec(q, QStringLiteral("PRAGMA synchronous=OFF"));
        if (!db.transaction()) Die(db.lastError().text());
        QSqlQuery fill(db);
        fill.prepare(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
            "INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
            "SELECT x, 'marking code ' || x, '4600000000000', ?, 'scanner', 2461000.5 + x / 1440.0 FROM n"));
        fill.addBindValue(rows);
        fill.addBindValue(picture);
        if (!fill.exec()) Die(fill.lastError().text());
        if (!db.commit()) Die(db.lastError().text());
        Exec(q, QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void Capture(benchmark::State& state, const QString& text)
{
    g_form->Edit2->setText(text);
    long long stored = 0;
    for (auto _ : state) {
        g_form->Guarded([] { g_form->Edit2KeyDown(TForm1::VK_RETURN); });
        ++stored;
    }
    // Every capture must have been confirmed, with no message of a failure.
    const QStringList messages = g_dialogs->Messages();
    if (!g_dialogs->Errors().isEmpty() || messages.size() != stored ||
        messages.count(QStringLiteral("Записали")) != stored)
        state.SkipWithError(qPrintable(QStringLiteral("capture failed: ") +
                                       (g_dialogs->entries.empty() ? QString() : g_dialogs->entries.back().text)));
    g_dialogs->Clear();
    state.counters["rows"] = static_cast<double>(g_rows);
}

void BM_CaptureMarkingCode(benchmark::State& state)
{
    Capture(state, QStringLiteral(
                       "0104600439931256215Kj8fG'XyZ19100291ee0692AbCdEfGhIjKlMnOpQrStUvWxYz0123456789+/=ABCDEFGHIJ"));
}
BENCHMARK(BM_CaptureMarkingCode)->Unit(benchmark::kMillisecond);

void BM_CaptureCyrillic(benchmark::State& state)
{
    Capture(state, QStringLiteral("Молоко пастеризованное 3,2% 930 мл, партия 00123, годен до 21.12.2026"));
}
BENCHMARK(BM_CaptureCyrillic)->Unit(benchmark::kMillisecond);

// The store step alone: the id lookup and the insert with its commit.
void BM_StoreOnly(benchmark::State& state)
{
    const QByteArray picture = capture::SaveMonoBmp(QImage(484, 112, QImage::Format_Mono));
    for (auto _ : state) {
        g_form->PictureStream = std::make_unique<QBuffer>();
        g_form->PictureStream->open(QIODevice::ReadWrite);
        g_form->PictureStream->write(picture);
        g_form->add_to_db();
    }
}
BENCHMARK(BM_StoreOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Our own option first; the rest belongs to Google Benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::atoll(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    const QString bin = work.path() + u'/';
    QDir::setCurrent(work.path());  // barlog.ini (absent: local mode) is read from here
    std::fprintf(stderr, "bench_capture: filling a local table with %lld records...\n", g_rows);
    FillDatabase(CreateLocalDatabase(bin), g_rows);
    capture::EnsureCodeFont(QStringLiteral(BARLOG_FONT_DIR "/"));
    const ComponentFixture component;

    {
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, bin);
        if (!dialogs.entries.empty()) Die(dialogs.entries.front().text);
        g_form = &form;
        g_dialogs = &dialogs;
        form.Edit8->setText(QStringLiteral(" Scanner A "));
        form.Edit1->setText(QStringLiteral("4600000000000"));

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_form = nullptr;
    }
    return 0;
}
