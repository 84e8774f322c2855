// Renders the designer's screenshots for the documentation:
//   designer_shot OUT_FOLDER
// writes designer.png (the network template open, the symbol selected), designer-expression.png
// and designer-page-setup.png (its two dialogs) and designer-new.png (the empty report the
// designer starts on when the template file is missing). Run it under a real X
// server (xvfb-run) to get the fonts and styles a user sees.

#include "designer/designer_window.h"
#include "designer/designscene.h"
#include "designer/designview.h"
#include "designer/expressioneditor.h"
#include "designer/pagesetupdialog.h"
#include "pagerender.h"
#include "report.h"
#include "test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace report;
using namespace report::designer;

namespace {

void Settle()
{
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool Shoot(QWidget& w, const QString& path)
{
    w.resize(1280, 900);
    w.show();
    w.raise();
    w.activateWindow();
    Settle();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: designer_shot OUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    RegisterProgramFonts(QStringLiteral(BARLOG_RUNTIME_DIR));
    QTemporaryDir dir;

    MemoryDataSource source = test::ThreeRecords();
    DataLink link(QStringLiteral("frDBDataSet1"));
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.AddVariable(QStringLiteral("marka"));
    bool ok = true;
    {
        const QString path = dir.filePath(QStringLiteral("template.lrf"));
        QFile::copy(QStringLiteral(REPORT_TEMPLATES_DIR "/template.lrf"), path);
        report.LoadFromFile(path);
        DesignerWindow w(report);
        const ReportTemplate& tpl = w.Document().Template();
        Selection sel;
        const Band* master = tpl.FindBand(BandKind::MasterData);
        for (int i = 0; master && i < int(master->objects.size()); ++i)
            if (master->objects[size_t(i)].name == u"symbol") sel.objects.push_back(ObjectRef{BandKind::MasterData, i});
        w.Document().Select(sel);
        ok = Shoot(w, out.filePath(QStringLiteral("designer.png"))) && ok;
        ExpressionEditor editor(QStringLiteral("[fdescr] / [marka]"), w.Names(), &w);
        editor.show();
        Settle();
        ok = editor.grab().save(out.filePath(QStringLiteral("designer-expression.png"))) && ok;
        PageSetupDialog setup(tpl.page, tpl.title, &w);
        setup.show();
        Settle();
        ok = setup.grab().save(out.filePath(QStringLiteral("designer-page-setup.png"))) && ok;
    }
    {
        report.LoadFromFile(dir.filePath(QStringLiteral("template2.lrf")));
        DesignerWindow w(report);
        ok = Shoot(w, out.filePath(QStringLiteral("designer-new.png"))) && ok;
    }
    return ok ? 0 : 1;
}
