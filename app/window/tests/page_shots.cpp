// Shows the main window on the display it runs on (Xvfb) and saves a screenshot of every page:
//   xvfb-run -a -s "-screen 0 1280x800x24" page_shots OUT_FOLDER
// The comparison page is shot maximised, as an operator reads it on a laptop's screen.
// Local mode always; the network output page too when BARLOG_TEST_FB_* name a Firebird server.
// The window runs as the program runs it: records are stored by add_to_db with the symbol drawn in
// the "Code PDF417" font, and the output page shows them through its own selection button.

#include "cardchartsview.h"
#include "cardfigurefixture.h"
#include "codefont.h"
#include "comparefixture.h"
#include "comparisonpage.h"
#include "comparisonwriter.h"
#include "mainwindow.h"
#include "pagerender.h"
#include "picture.h"
#include "report.h"
#include "symbolrender.h"
#include "testsupport.h"
#include "capture_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QTableWidget>
#include <QTabWidget>
#include <QTableView>

namespace {

// The capture as the operator makes it, Enter in the 2D field and all: the symbol drawn from the
// component's code string, checked and stored.
void Capture(TForm1& form, const QString& comment, const QString& code, const QString& text)
{
    form.Edit8->setText(comment);
    form.Edit1->setText(code);
    form.Edit2->setFocus();
    form.Edit2->setText(text);
    form.Guarded([&] { form.Edit2KeyDown(TForm1::VK_RETURN); });
}

void Settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Shoot(TForm1& form, QWidget* page, const QString& file)
{
    form.PageControl1->setCurrentWidget(page);
    Settle();
    // The screen as the X server has it, around the window (no window manager: no frame).
    const QRect area = form.frameGeometry().adjusted(-8, -8, 8, 8);
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(file)) {
        qWarning("cannot save %s", qPrintable(file));
        return false;
    }
    qInfo("%s %dx%d", qPrintable(file), shot.width(), shot.height());
    return true;
}

const QString kText = QStringLiteral("[)>\x1e"
                                     "06\x1dPBL-4607\x1dQ12\x1dSN 000123 Маркировка");

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: page_shots OUT_FOLDER");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    capture::EnsureCodeFont(QStringLiteral(BARLOG_PROGRAM_DIR "/"));
    Apartment apartment;
    PrivateRegistry registry(true);
    bool ok = true;

    {
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
        form.show();
        Settle(1300);  // one clock tick
        Capture(form, QStringLiteral("Сканер 1 (Honeywell 1950g)"), QStringLiteral("4607001234567"),
                QStringLiteral("PDF417 test 1"));
        Capture(form, QStringLiteral("Сканер 2 (Zebra DS2208)"), QStringLiteral("4607001234574"), kText);
        // Unselected, so that the control pictures of the scan's RS and GS stand out.
        form.Edit2->end(false);
        ok &= Shoot(form, form.TabSheet1, out + QStringLiteral("/page-input.png"));
        // The whole day, whatever the time of the run.
        form.DateTimePicker3->setTime(QTime(0, 0));
        form.BitBtn5->click();
        const QModelIndex cell = form.DBGrid2->model()->index(1, 1);
        form.DBGrid2->setCurrentIndex(cell);
        emit form.DBGrid2->clicked(cell);
        ok &= Shoot(form, form.TabSheet5, out + QStringLiteral("/page-output-local.png"));
        ok &= Shoot(form, form.TabSheet3, out + QStringLiteral("/page-settings.png"));
        if (!dialogs.Errors().isEmpty()) {
            qWarning("errors: %s", qPrintable(dialogs.Errors().join(" | ")));
            ok = false;
        }
    }

    {
        // A day of scanner tests, compared; the clicked cell is the scanner that lost a GS.
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString folder = CreateLocalDatabase(bin.path());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shots-writer"));
            db.setDatabaseName(folder + QStringLiteral("barlog.db"));
            const QString error = db.open() ? StoreComparisonScans(db, comparefixture::Scans()) : db.lastError().text();
            db.close();
            if (!error.isEmpty()) {
                qWarning("fixture: %s", qPrintable(error));
                ok = false;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("shots-writer"));
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, folder);
        // No window manager under Xvfb to maximise it: the window takes the screen itself.
        form.showMaximized();
        form.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        ComparisonPage* page = form.ComparisonTab;
        page->From->setDateTime(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        page->To->setDateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 59)));
        page->CompareButton->click();
        page->Table->setCurrentCell(1, 4);
        emit page->Table->cellClicked(1, 4);
        ok &= Shoot(form, page, out + QStringLiteral("/page-comparison.png"));
        // The same day with the scans of a test card: its charts, and the last page of the report
        // that prints them.
        page->ShowCardFigures(cardfixture::Figures());
        page->Views->setCurrentWidget(page->Charts);
        ok &= Shoot(form, page, out + QStringLiteral("/page-comparison-charts.png"));
        page->Views->setCurrentWidget(page->Table);
        page->TemplateFolder = [] { return QStringLiteral(BARLOG_PROGRAM_DIR "/"); };
        form.Guarded([&] {
            const report::PreparedReport printed = page->Report().Prepare();
            const QString file = out + QStringLiteral("/report-comparison-charts.png");
            const QImage last = report::RenderPageImage(printed.Page(printed.PageCount() - 1), 100);
            if (!last.save(file)) throw std::runtime_error("cannot save the report's page");
            qInfo("%s %dx%d", qPrintable(file), last.width(), last.height());
        });
        if (!dialogs.Errors().isEmpty()) {
            qWarning("errors: %s", qPrintable(dialogs.Errors().join(" | ")));
            ok = false;
        }
    }

    if (const auto server = TestFirebirdServer()) {
        const QString db = CreateFirebirdDatabase(*server, QStringLiteral("shots"));
        ScopedCurrentDir cwd;
        cwd.Write(QStringLiteral("barlog.ini"), NetworkSettings(*server, db));
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
        form.show();
        Settle(1300);
        Capture(form, QStringLiteral("Сканер 1"), QStringLiteral("4607001234567"), QStringLiteral("PDF417 test 1"));
        Capture(form, QStringLiteral("Сканер 2"), QStringLiteral("4607001234574"), kText);
        form.DateTimePicker1->setTime(QTime(0, 0));
        form.BitBtn1->click();
        const QModelIndex cell = form.DBGrid1->model()->index(1, 0);
        form.DBGrid1->setCurrentIndex(cell);
        emit form.DBGrid1->clicked(cell);
        ok &= Shoot(form, form.TabSheet2, out + QStringLiteral("/page-output-network.png"));
        ok &= Shoot(form, form.TabSheet3, out + QStringLiteral("/page-settings-network.png"));
        if (!dialogs.Errors().isEmpty()) {
            qWarning("errors: %s", qPrintable(dialogs.Errors().join(" | ")));
            ok = false;
        }
    } else {
        qWarning("no Firebird server: the network output page is not shot");
    }
    return ok ? 0 : 1;
}
