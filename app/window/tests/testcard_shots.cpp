// The dialog "Тестовая карта" and the first page of the default card as the preview draws it, for
// the README (not a test):
//   QT_QPA_PLATFORM=offscreen testcard_shots OUT_FOLDER
// writes OUT_FOLDER/testcard-dialog.png and OUT_FOLDER/testcard-page.png.

#include "cardrows.h"
#include "cardsamples.h"
#include "pagerender.h"
#include "report.h"
#include "testcarddialog.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: testcard_shots OUT_FOLDER");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    report::RegisterProgramFonts();

    TestCardDialog dialog;
    dialog.SetPlan(testcard::DefaultCardPlan());
    dialog.adjustSize();
    dialog.show();
    app.processEvents();
    if (!dialog.grab().save(out.filePath(QStringLiteral("testcard-dialog.png")))) return 1;

    const testcard::CardPlan plan = testcard::DefaultCardPlan();
    const auto samples = testcard::PlanSamples(plan, QDateTime(QDate(2026, 12, 14), QTime(15, 30, 12)));
    const auto rows = testcard::CardRows(samples, plan.dpi);
    report::DataLink link;
    link.SetDataSet(rows.get());
    report::Report card;
    card.SetDataLink(&link);
    card.LoadFromFile(QStringLiteral(BARLOG_PROGRAM_DIR "/testcard.lrf"));
    const report::PreparedReport prepared = card.Prepare();
    // 150 dpi keeps the file small: a picture to read, not to scan (the card's check scans at 600).
    QImage page = report::RenderPageImage(prepared.Page(0), 150);
    return page.save(out.filePath(QStringLiteral("testcard-page.png"))) ? 0 : 1;
}
