// Renders the screenshots of the preview's PDF export for the documentation:
//   preview_shot OUT_FOLDER
// writes preview-export-progress.png (the export under way: its page count and Cancel) and
// preview-export-cancelled.png (the same preview after Cancel, ready again, no file written).
// The report is the shipped local template over 3,000 generated records.

#include "pagerender.h"
#include "preview.h"
#include "report.h"
#include "test_util.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

using namespace report;

namespace {

bool Save(QWidget& w, const QString& path)
{
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_shot OUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    RegisterProgramFonts(QStringLiteral(BARLOG_RUNTIME_DIR));

    std::vector<std::vector<QVariant>> rows;
    // Long enough for the export to be under way when the window is shot.
    for (int i = 0; i < 30000; ++i)
        rows.push_back({i + 1, QStringLiteral("0104601234567890215abc%1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("4601234567890"), QByteArray(), QStringLiteral("Сканер %1").arg(i % 5 + 1),
                        QDateTime(QDate(2026, 12, 2), QTime(8, 0)).addSecs(60 * i)});
    MemoryDataSource source({"fid", "fmarka", "fshkod", "fmarka_image", "fdescr", "fdatetime"}, rows);
    DataLink link(QStringLiteral("frDBDataSet2"));
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka") value = test::CodeString(source.Value("fmarka").toString());
    });
    report.LoadFromFile(QStringLiteral(REPORT_TEMPLATES_DIR "/template2.lrf"));

    PreviewWindow preview;
    preview.SetReport(report.Prepare());
    preview.resize(900, 640);
    preview.show();
    preview.SetZoom(PreviewWindow::kFitWidth);
    QTemporaryDir dir;
    preview.StartSave(dir.filePath(QStringLiteral("report.pdf")));
    auto* progress = preview.findChild<QProgressBar*>("progress");
    QElapsedTimer clock;
    clock.start();
    while (preview.Busy() && progress->value() < preview.PageCount() / 5 && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    bool ok = preview.Busy() && Save(preview, out.filePath(QStringLiteral("preview-export-progress.png")));
    preview.findChild<QPushButton*>("cancel")->click();
    while (preview.Busy()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ok = Save(preview, out.filePath(QStringLiteral("preview-export-cancelled.png"))) && ok;
    ok = ok && QDir(dir.path()).isEmpty();
    return ok ? 0 : 1;
}
