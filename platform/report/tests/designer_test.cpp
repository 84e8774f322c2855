// The report designer, driven the way a user drives it: mouse on the page, drops from the
// palette, the property panel, menu actions; the results are checked in the saved file and on
// the page the engine prints from it.

#include "designer/designer.h"
#include "designer/designer_window.h"
#include "designer/designscene.h"
#include "designer/designview.h"
#include "designer/expressioneditor.h"
#include "designer/objectitem.h"
#include "designer/pagesetupdialog.h"
#include "designer/palette.h"
#include "designer/propertypanel.h"
#include "preview.h"
#include "pagerender.h"
#include "report.h"
#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <deque>
#include <functional>

using namespace report;
using namespace report::designer;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the designer's questions from a script and remembers what it was asked.
struct ScriptedPrompts : DesignerPrompts {
    std::deque<SaveAnswer> saveAnswers;
    QString openName;
    QString saveName;
    int saveAsked = 0;
    int saveNameAsked = 0;
    QStringList errors;

    SaveAnswer AskSaveChanges(QWidget*, const QString&) override
    {
        ++saveAsked;
        if (saveAnswers.empty()) return SaveAnswer::Cancel;
        const SaveAnswer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    QString AskOpenFileName(QWidget*, const QString&) override { return openName; }
    QString AskSaveFileName(QWidget*, const QString&) override
    {
        ++saveNameAsked;
        return saveName;
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
};

// The report as the program sets it up: the network data link over three records and the
// variable "marka" answered with the code string of the current record.
struct ReportSetup {
    MemoryDataSource source = test::ThreeRecords();
    DataLink link{QStringLiteral("frDBDataSet1")};
    Report report;
    ReportSetup()
    {
        link.SetDataSet(&source);
        report.SetDataLink(&link);
        report.AddVariable(QStringLiteral("marka"));
        report.SetOnGetValue([this](const QString& name, QVariant& value) {
            if (name == u"marka") value = test::CodeString(source.Value(QStringLiteral("fmarka")).toString());
        });
        report.SetTitle(QStringLiteral("Накладная"));
    }
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {})
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

QPoint ToView(DesignerWindow& w, QPointF pagePos) { return w.View()->mapFromScene(pagePos); }

// A press, a drag in small steps and a release, in page millimetres.
void Drag(DesignerWindow& w, QPointF fromMm, QPointF toMm, Qt::KeyboardModifiers mods = {})
{
    QWidget* vp = w.View()->viewport();
    const QPoint from = ToView(w, fromMm);
    const QPoint to = ToView(w, toMm);
    SendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    for (int i = 1; i <= 8; ++i)
        SendMouse(vp, QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton, mods);
    SendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

void Click(DesignerWindow& w, QPointF atMm, Qt::KeyboardModifiers mods = {})
{
    QWidget* vp = w.View()->viewport();
    const QPoint at = ToView(w, atMm);
    SendMouse(vp, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    SendMouse(vp, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}

// Drops a palette entry on the page, as a drag from the palette ends.
void Drop(DesignerWindow& w, const QString& payload, QPointF atMm)
{
    QWidget* vp = w.View()->viewport();
    const QPoint at = ToView(w, atMm);
    std::unique_ptr<QMimeData> mime(w.PalettePanel()->MimeFor(payload));
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
}

void Trigger(DesignerWindow& w, const char* action)
{
    QAction* a = w.Action(QLatin1String(action));
    QVERIFY2(a, action);
    QVERIFY2(a->isEnabled(), action);
    a->trigger();
}

// Where an object stands on the designer's page.
QRectF PageRectOf(DesignerWindow& w, ObjectRef ref)
{
    ObjectItem* item = w.Scene()->ItemFor(ref);
    return item ? item->PageRect() : QRectF();
}

ObjectRef RefByName(const ReportTemplate& tpl, const QString& name)
{
    for (const Band& band : tpl.bands)
        for (int i = 0; i < int(band.objects.size()); ++i)
            if (band.objects[size_t(i)].name == name) return ObjectRef{band.kind, i};
    return ObjectRef{BandKind::MasterData, -1};
}

template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child) qWarning("no child %s", name);
    return child;
}

// Runs dialogs the designer opens through fn instead of a modal loop; restores on scope exit.
struct RunnerScope {
    DialogRunner previous;
    explicit RunnerScope(DialogRunner fn) : previous(SetDialogRunner(std::move(fn))) {}
    ~RunnerScope() { SetDialogRunner(std::move(previous)); }
};

// A small template of known geometry for the editing commands.
ReportTemplate EditingTemplate()
{
    ReportTemplate tpl;
    tpl.page.marginLeftMm = 10;
    tpl.page.marginTopMm = 10;
    Band& header = tpl.EnsureBand(BandKind::PageHeader);
    header.heightMm = 10;
    ReportObject h;
    h.name = QStringLiteral("H");
    h.rect = QRectF(0, 0, 50, 5);
    h.text = QStringLiteral("Заголовок");
    header.objects.push_back(h);
    Band& master = tpl.EnsureBand(BandKind::MasterData);
    master.heightMm = 40;
    ReportObject a;
    a.name = QStringLiteral("A");
    a.rect = QRectF(10, 5, 30, 6);
    a.text = QStringLiteral("[fdescr]");
    ReportObject b;
    b.name = QStringLiteral("B");
    b.rect = QRectF(50, 12, 20, 10);
    b.text = QStringLiteral("[fshkod]");
    ReportObject c;
    c.kind = ObjectKind::Line;
    c.name = QStringLiteral("C");
    c.rect = QRectF(5, 30, 40, 0);
    master.objects = {a, b, c};
    return tpl;
}

}  // namespace

class TestDesigner : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QGuiApplication::clipboard()->clear();
    }

    // Open the shipped network template, change it with the mouse, the palette and the property
    // panel, undo and redo everything, save; the next load prints the new layout.
    void EditSaveAndPrintTheNewLayout()
    {
        const QString path = dir_.filePath(QStringLiteral("template.lrf"));
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(REPORT_TEMPLATES_DIR "/template.lrf"), path));
        ReportSetup setup;
        setup.report.LoadFromFile(path);
        const ReportTemplate original = setup.report.Template();

        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();
        DesignDocument& doc = w.Document();
        QCOMPARE(doc.Template(), original);
        QVERIFY(w.PalettePanel()->FindEntry(QStringLiteral("variable:marka")));
        QVERIFY(w.PalettePanel()->FindEntry(QStringLiteral("field:fmarka")));

        const PageGeometry& geo = w.Scene()->Geometry();
        const QRectF master = geo.Find(BandKind::MasterData)->area;
        QCOMPARE(master.height(), 30.0);

        // 1. The data band grows to 60 mm by its bottom edge.
        Drag(w, QPointF(master.center().x(), master.bottom()), QPointF(master.center().x(), master.bottom() + 30.2));
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->heightMm, 60.0);

        // 2. The symbol moves 28 mm down into the new room, snapped to the millimetre grid.
        const ObjectRef symbol = RefByName(doc.Template(), QStringLiteral("symbol"));
        const QRectF symbolBefore = FindObject(doc.Template(), symbol)->rect;
        const QRectF onPage = PageRectOf(w, symbol);
        Click(w, onPage.center());
        QCOMPARE(doc.CurrentSelection().objects, std::vector<ObjectRef>{symbol});
        Drag(w, onPage.center(), onPage.center() + QPointF(0.3, 27.8));
        QCOMPARE(FindObject(doc.Template(), symbol)->rect, symbolBefore.translated(0, 28));

        // 3. The variable "marka" dragged from the palette makes a [marka] text where it lands.
        Drop(w, QStringLiteral("variable:marka"), master.topLeft() + QPointF(20.2, 32.3));
        QCOMPARE(doc.CurrentSelection().objects.size(), size_t(1));
        const ObjectRef added = doc.CurrentSelection().objects.front();
        QCOMPARE(added.band, BandKind::MasterData);
        QCOMPARE(FindObject(doc.Template(), added)->text, QStringLiteral("[marka]"));
        QCOMPARE(FindObject(doc.Template(), added)->rect.topLeft(), QPointF(20, 32));

        // 4. The property panel gives it the barcode font, its size, the symbol's width and stretch.
        auto* font = Child<QFontComboBox>(w.Properties(), "font");
        font->setCurrentFont(QFont(test::kCodeFont));
        QCOMPARE(FindObject(doc.Template(), added)->fontName, test::kCodeFont);
        Child<QDoubleSpinBox>(w.Properties(), "fontSize")->setValue(11.52);
        Child<QDoubleSpinBox>(w.Properties(), "width")->setValue(62);
        Child<QCheckBox>(w.Properties(), "stretch")->click();
        const ReportObject& made = *FindObject(doc.Template(), added);
        QCOMPARE(made.fontSize, 11.52);
        QCOMPARE(made.rect, QRectF(20, 32, 62, 6));
        QVERIFY(made.stretch);
        const ReportTemplate edited = doc.Template();
        QVERIFY(doc.IsModified());

        // 5. Undo goes back to the file as loaded, redo forward to the edited layout.
        QUndoStack* undo = doc.UndoStack();
        const int steps = undo->count();
        QCOMPARE(steps, 7);  // band, move, drop, font, size, width, stretch
        for (int i = 0; i < steps; ++i) Trigger(w, "undo");
        QCOMPARE(doc.Template(), original);
        QVERIFY(!doc.IsModified());
        for (int i = 0; i < steps; ++i) Trigger(w, "redo");
        QCOMPARE(doc.Template(), edited);
        // The scene follows the document through undo and redo.
        QCOMPARE(PageRectOf(w, symbol), onPage.translated(0, 28));

        // 6. Save writes the file it came from, without asking for a name.
        Trigger(w, "save");
        QCOMPARE(prompts->saveNameAsked, 0);
        QVERIFY(prompts->errors.isEmpty());
        QVERIFY(!doc.IsModified());
        QCOMPARE(LoadTemplate(path), edited);
        QVERIFY(w.windowTitle().startsWith(u"template.lrf"));

        // 7. The preview inside the designer and a fresh load (the next press of the button) both
        // print the new layout.
        PreparedReport fromDesigner;
        {
            RunnerScope runner([&](QDialog& d) {
                if (auto* p = qobject_cast<PreviewWindow*>(&d)) fromDesigner = p->Report();
                return 0;
            });
            Trigger(w, "preview");
        }
        setup.source.Close();
        ReportSetup next;
        next.report.LoadFromFile(path);
        const PreparedReport printed = next.report.Prepare();
        QCOMPARE(printed.pages.size(), size_t(1));
        QCOMPARE(fromDesigner.pages.size(), size_t(1));

        const PreparedPage& page = printed.pages.front();
        const QRectF body = edited.page.BodyRectMm();
        std::vector<QRectF> numbers, symbols;
        std::vector<QString> codes;
        for (const PreparedItem& item : page.items) {
            if (item.kind != PreparedItem::Kind::Text) continue;
            if (item.text.startsWith(u"№ ")) numbers.push_back(item.rect);
            if (item.fontName == test::kCodeFont) {
                symbols.push_back(item.rect);
                codes.push_back(item.text);
            }
        }
        QCOMPARE(numbers.size(), size_t(3));
        QCOMPARE(symbols.size(), size_t(6));  // the moved symbol and the added one, per record
        // The designer's preview places the symbols where the fresh load does.
        std::vector<QRectF> previewSymbols;
        for (const PreparedItem& item : fromDesigner.pages.front().items)
            if (item.kind == PreparedItem::Kind::Text && item.fontName == test::kCodeFont)
                previewSymbols.push_back(item.rect);
        QCOMPARE(previewSymbols, symbols);

        const double dpi = 300;
        const QImage image = RenderPageImage(page, dpi);
        const double px = dpi / 25.4;
        auto crop = [&](const QRectF& mm) {
            const QRectF r(mm.x() * px, mm.y() * px, mm.width() * px, mm.height() * px);
            return image.copy(r.toAlignedRect());
        };
        auto records = test::ThreeRecords();
        records.Open();
        for (int row = 0; row < 3; ++row) {
            records.SetCurrentRow(row);
            const QString text = records.Value(QStringLiteral("fmarka")).toString();
            const double top = numbers[size_t(row)].top() - 2;  // the record's band starts 2 mm above "№"
            const QRectF moved = symbols[size_t(2 * row)];
            const QRectF addedRect = symbols[size_t(2 * row + 1)];
            QCOMPARE(moved.topLeft(), QPointF(body.left() + 118, top + 32));
            QCOMPARE(addedRect.topLeft(), QPointF(body.left() + 20, top + 32));
            // Each symbol, cut out of the page with a quiet zone, reads back as its record's text.
            for (const QRectF& r : {moved, addedRect}) {
                const auto decoded = test::DecodeAll(crop(r.adjusted(-3, -3, 3, 3)));
                QCOMPARE(decoded.size(), size_t(1));
                QCOMPARE(decoded.front(), text);
            }
            // Where the symbol stood before, the page is blank now.
            const QImage old = crop(QRectF(body.left() + 118, top + 4, 62, 26));
            for (int y = 0; y < old.height(); ++y)
                for (int x = 0; x < old.width(); ++x)
                    QVERIFY2(qGray(old.pixel(x, y)) > 200, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
        }
    }

    // A template written by the designer reads back equal and writes again byte for byte.
    void SavedTemplatesRoundTrip_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("network template") << QStringLiteral(REPORT_TEMPLATES_DIR "/template.lrf");
        QTest::newRow("local template") << QStringLiteral(REPORT_TEMPLATES_DIR "/template2.lrf");
        QTest::newRow("new report") << QString();
    }
    void SavedTemplatesRoundTrip()
    {
        QFETCH(QString, source);
        ReportSetup setup;
        if (!source.isEmpty()) setup.report.LoadFromFile(source);
        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();
        if (source.isEmpty()) {
            Trigger(w, "bandReportTitle");
            Drop(w, QStringLiteral("text"),
                 w.Scene()->Geometry().Find(BandKind::ReportTitle)->area.topLeft() + QPointF(5, 5));
            Trigger(w, "bandMasterData");
            const QPointF data = w.Scene()->Geometry().Find(BandKind::MasterData)->area.topLeft();
            Drop(w, QStringLiteral("field:fdescr"), data + QPointF(0, 2));
            Drop(w, QStringLiteral("line"), data + QPointF(0, 20));
            Drop(w, QStringLiteral("picture:fmarka_image"), data + QPointF(100, 0));
        } else {
            // A few odd lengths, as a mouse leaves them.
            w.Document().Select(Selection{{ObjectRef{BandKind::MasterData, 1}}, {}});
            QTest::keyClick(w.View(), Qt::Key_Right, Qt::ControlModifier);
            QTest::keyClick(w.View(), Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
        }
        const QString first = dir_.filePath(QStringLiteral("first.lrf"));
        const QString second = dir_.filePath(QStringLiteral("second.lrf"));
        prompts->saveName = first;
        Trigger(w, "saveAs");
        QVERIFY(prompts->errors.isEmpty());
        const ReportTemplate loaded = LoadTemplate(first);
        QCOMPARE(loaded, w.Document().Template());
        SaveTemplate(loaded, second);
        QCOMPARE(ReadAll(second), ReadAll(first));

        // Opened again in the designer and saved unchanged, the file stays as it was.
        ReportSetup again;
        again.report.LoadFromFile(first);
        DesignerWindow w2(again.report);
        w2.SetPrompts(prompts);
        prompts->saveName = second;
        Trigger(w2, "saveAs");
        QCOMPARE(ReadAll(second), ReadAll(first));
    }

    // Without "template2.lrf" the designer starts on an empty report; the first save writes it.
    void MissingTemplateFirstSaveWritesIt()
    {
        const QString path = dir_.filePath(QStringLiteral("template2.lrf"));
        QFile::remove(path);
        ReportSetup setup;
        setup.report.LoadFromFile(path);

        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();
        QVERIFY(w.Document().Template().IsEmpty());
        QVERIFY(w.Scene()->ObjectItems().empty());
        QCOMPARE(w.Document().FileName(), path);

        // The first field dropped on the empty page brings a data band along.
        Drop(w, QStringLiteral("field:fdescr"), QPointF(50, 50));
        const ReportTemplate& tpl = w.Document().Template();
        QCOMPARE(tpl.bands.size(), size_t(1));
        QCOMPARE(tpl.bands.front().kind, BandKind::MasterData);
        QCOMPARE(tpl.bands.front().objects.front().text, QStringLiteral("[fdescr]"));

        Trigger(w, "save");
        QCOMPARE(prompts->saveNameAsked, 0);
        QVERIFY(QFile::exists(path));
        QCOMPARE(LoadTemplate(path), tpl);
        QCOMPARE(setup.report.FileName(), path);
        QCOMPARE(setup.report.Template(), tpl);
    }

    // Closing (or starting anew) with unsaved changes asks first.
    void UnsavedChangesPrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << int(DesignerPrompts::SaveAnswer::Save) << true << true;
        QTest::newRow("discard") << int(DesignerPrompts::SaveAnswer::Discard) << true << false;
        QTest::newRow("cancel") << int(DesignerPrompts::SaveAnswer::Cancel) << false << false;
    }
    void UnsavedChangesPrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        const QString path = dir_.filePath(QStringLiteral("prompt.lrf"));
        SaveTemplate(EditingTemplate(), path);
        const QByteArray before = ReadAll(path);
        ReportSetup setup;
        setup.report.LoadFromFile(path);
        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();

        // Unchanged: closes without a question.
        QVERIFY(w.MaybeSave());
        QCOMPARE(prompts->saveAsked, 0);

        w.Document().Select(Selection{{ObjectRef{BandKind::MasterData, 0}}, {}});
        Trigger(w, "delete");
        prompts->saveAnswers = {DesignerPrompts::SaveAnswer(answer)};
        w.close();
        QCOMPARE(prompts->saveAsked, 1);
        QCOMPARE(w.isVisible(), !closed);
        QCOMPARE(ReadAll(path) != before, written);
        if (written) QCOMPARE(LoadTemplate(path).FindBand(BandKind::MasterData)->objects.size(), size_t(2));

        if (!closed) {
            // "New" asks too; cancelling keeps the document.
            prompts->saveAnswers = {DesignerPrompts::SaveAnswer::Cancel};
            Trigger(w, "new");
            QCOMPARE(prompts->saveAsked, 2);
            QVERIFY(!w.Document().Template().IsEmpty());
            prompts->saveAnswers = {DesignerPrompts::SaveAnswer::Discard};
            Trigger(w, "new");
            QVERIFY(w.Document().Template().IsEmpty());
            QVERIFY(w.Document().FileName().isEmpty());
            QVERIFY(w.MaybeSave());
        }
    }

    // Each editing command on a known layout; each one is undone and redone exactly.
    void EditingCommands()
    {
        const ObjectRef A{BandKind::MasterData, 0}, B{BandKind::MasterData, 1}, C{BandKind::MasterData, 2};
        const ObjectRef H{BandKind::PageHeader, 0};
        using Edit = std::function<void(ReportTemplate&)>;
        auto rect = [](ObjectRef r, QRectF v) { return [r, v](ReportTemplate& t) { FindObject(t, r)->rect = v; }; };
        auto order = [](std::vector<QString> names) {
            return [names](ReportTemplate& t) {
                auto& objects = t.FindBand(BandKind::MasterData)->objects;
                std::vector<ReportObject> sorted;
                for (const QString& n : names)
                    for (const ReportObject& o : objects)
                        if (o.name == n) sorted.push_back(o);
                objects = sorted;
            };
        };
        auto copyOf = [](ObjectRef r, QString name, QPointF at) {
            return [r, name, at](ReportTemplate& t) {
                ReportObject o = *FindObject(t, r);
                o.name = name;
                o.rect.moveTopLeft(at);
                t.EnsureBand(r.band).objects.push_back(o);
            };
        };
        auto key = [](int k, Qt::KeyboardModifiers mods = {}) {
            return [k, mods](DesignerWindow& w) { QTest::keyClick(w.View(), Qt::Key(k), mods); };
        };
        auto act = [](const char* name) { return [name](DesignerWindow& w) { Trigger(w, name); }; };
        struct Case {
            const char* name;
            std::vector<ObjectRef> selected;
            std::function<void(DesignerWindow&)> run;
            Edit expect;
            int steps = 1;  // undo steps the command leaves
        };
        const Case cases[] = {
            {"align left", {A, B}, act("alignLeft"), rect(B, {10, 12, 20, 10})},
            {"align right", {A, B}, act("alignRight"), rect(B, {20, 12, 20, 10})},
            {"align centres across", {A, B}, act("alignHCenter"), rect(B, {15, 12, 20, 10})},
            {"align top", {A, B}, act("alignTop"), rect(B, {50, 5, 20, 10})},
            {"align bottom", {A, B}, act("alignBottom"), rect(B, {50, 1, 20, 10})},
            {"align middles", {A, B}, act("alignVCenter"), rect(B, {50, 3, 20, 10})},
            // Across bands the page position counts: the header's top is 15 mm above the data band's.
            {"align top across bands", {A, H}, act("alignTop"), rect(H, {0, 20, 50, 5})},
            {"anchor is the first picked", {B, A}, act("alignLeft"), rect(A, {50, 5, 30, 6})},
            {"same width", {A, B}, act("sameWidth"), rect(B, {50, 12, 30, 10})},
            {"same height", {A, B}, act("sameHeight"), rect(B, {50, 12, 20, 6})},
            {"same size", {A, B}, act("sameSize"), rect(B, {50, 12, 30, 6})},
            {"same width for a line", {A, C}, act("sameWidth"), rect(C, {5, 30, 30, 0})},
            {"bring to front", {A}, act("bringToFront"), order({"B", "C", "A"})},
            {"send to back", {C}, act("sendToBack"), order({"C", "A", "B"})},
            {"delete", {B}, act("delete"), order({"A", "C"})},
            {"duplicate", {A}, act("duplicate"), copyOf(A, "Text1", {12, 7})},
            {"copy and paste",
             {A},
             [](DesignerWindow& w) {
                 Trigger(w, "copy");
                 Trigger(w, "paste");
             },
             copyOf(A, "Text1", {12, 7})},
            {"cut and paste",
             {A},
             [](DesignerWindow& w) {
                 Trigger(w, "cut");
                 Trigger(w, "paste");
             },
             [](ReportTemplate& t) {
                 auto& objects = t.FindBand(BandKind::MasterData)->objects;
                 ReportObject a = objects.front();
                 objects.erase(objects.begin());
                 objects.push_back(a);
             },
             2},
            {"nudge right by the grid",
             {A, B},
             key(Qt::Key_Right),
             [&](ReportTemplate& t) {
                 rect(A, {11, 5, 30, 6})(t);
                 rect(B, {51, 12, 20, 10})(t);
             }},
            {"fine nudge up", {A}, key(Qt::Key_Up, Qt::ControlModifier), rect(A, {10, 4.9, 30, 6})},
            {"grow with shift", {A}, key(Qt::Key_Down, Qt::ShiftModifier), rect(A, {10, 5, 30, 7})},
            {"band off with its objects",
             {},
             act("bandPageHeader"),
             [](ReportTemplate& t) { t.RemoveBand(BandKind::PageHeader); }},
            {"band on",
             {},
             act("bandReportTitle"),
             [](ReportTemplate& t) { t.EnsureBand(BandKind::ReportTitle).heightMm = 20; }},
            {"nudges join into one step",
             {A},
             [](DesignerWindow& w) {
                 for (int i = 0; i < 3; ++i) QTest::keyClick(w.View(), Qt::Key_Left);
             },
             rect(A, {7, 5, 30, 6})},
        };
        for (const Case& c : cases) {
            const QString path = dir_.filePath(QStringLiteral("editing.lrf"));
            SaveTemplate(EditingTemplate(), path);
            ReportSetup setup;
            setup.report.LoadFromFile(path);
            DesignerWindow w(setup.report);
            w.SetPrompts(std::make_shared<ScriptedPrompts>());
            w.show();
            const ReportTemplate before = w.Document().Template();
            w.Document().Select(Selection{c.selected, {}});
            c.run(w);
            ReportTemplate expected = before;
            c.expect(expected);
            QVERIFY2(w.Document().Template() == expected, c.name);
            QVERIFY2(w.Document().UndoStack()->count() == c.steps, c.name);
            for (int i = 0; i < c.steps; ++i) Trigger(w, "undo");
            QVERIFY2(w.Document().Template() == before, c.name);
            for (int i = 0; i < c.steps; ++i) Trigger(w, "redo");
            QVERIFY2(w.Document().Template() == expected, c.name);
            QVERIFY2(
                w.Scene()->ObjectItems().size() ==
                    [&] {
                        size_t n = 0;
                        for (const Band& b : expected.bands) n += b.objects.size();
                        return n;
                    }(),
                c.name);
        }
    }

    // Rubber band, Ctrl+click, handles and moves between bands, with the mouse.
    void MouseSelectionResizeAndBandChange()
    {
        const QString path = dir_.filePath(QStringLiteral("mouse.lrf"));
        SaveTemplate(EditingTemplate(), path);
        ReportSetup setup;
        setup.report.LoadFromFile(path);
        DesignerWindow w(setup.report);
        w.SetPrompts(std::make_shared<ScriptedPrompts>());
        w.show();
        DesignDocument& doc = w.Document();
        const ObjectRef A{BandKind::MasterData, 0}, B{BandKind::MasterData, 1}, C{BandKind::MasterData, 2};
        const QRectF area = w.Scene()->Geometry().Find(BandKind::MasterData)->area;

        // A rubber band over A and B (not reaching the line) picks both.
        Drag(w, area.topLeft() + QPointF(8, 3), area.topLeft() + QPointF(60, 20));
        std::vector<ObjectRef> picked = doc.CurrentSelection().objects;
        std::sort(picked.begin(), picked.end());
        QVERIFY(picked == (std::vector<ObjectRef>{A, B}));
        QCOMPARE(doc.UndoStack()->count(), 0);

        // Ctrl+click adds the line, a plain click on empty page drops everything.
        Click(w, area.topLeft() + QPointF(25, 30), Qt::ControlModifier);
        QCOMPARE(doc.CurrentSelection().objects.size(), size_t(3));
        Click(w, area.topLeft() + QPointF(150, 35));
        QVERIFY(doc.CurrentSelection().IsEmpty());

        // The bottom-right handle of B resizes it to grid points.
        Click(w, PageRectOf(w, B).center());
        const QPointF corner = w.Scene()->ItemFor(B)->HandlePagePos(4);
        Drag(w, corner, corner + QPointF(5.2, -3.9));
        QCOMPARE(FindObject(doc.Template(), B)->rect, QRectF(50, 12, 25, 6));

        // The end of the line moves by its handle; a line may run backwards.
        Click(w, PageRectOf(w, C).center());
        QCOMPARE(doc.CurrentSelection().objects, std::vector<ObjectRef>{C});
        const QPointF end = w.Scene()->ItemFor(C)->HandlePagePos(1);
        Drag(w, end, area.topLeft() + QPointF(2, 25));
        QCOMPARE(FindObject(doc.Template(), C)->rect, QRectF(QPointF(5, 30), QPointF(2, 25)));

        // A dragged into the page header keeps its place on the page and joins that band on top.
        const QRectF aOnPage = PageRectOf(w, A);
        Click(w, aOnPage.center());
        const QRectF header = w.Scene()->Geometry().Find(BandKind::PageHeader)->area;
        const QPointF delta(0, header.top() + 2 - aOnPage.top());
        Drag(w, aOnPage.center(), aOnPage.center() + delta);
        const Band& headerBand = *doc.Template().FindBand(BandKind::PageHeader);
        QCOMPARE(headerBand.objects.size(), size_t(2));
        QCOMPARE(headerBand.objects.back().name, QStringLiteral("A"));
        QCOMPARE(headerBand.objects.back().rect, QRectF(10, 2, 30, 6));
        QVERIFY((doc.CurrentSelection().objects == std::vector<ObjectRef>{ObjectRef{BandKind::PageHeader, 1}}));
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.size(), size_t(2));
        Trigger(w, "undo");
        QCOMPARE(doc.Template().FindBand(BandKind::PageHeader)->objects.size(), size_t(1));

        // A click on a band's caption picks the band; the panel then edits its height.
        const QRectF caption = w.Scene()->Geometry().Find(BandKind::MasterData)->caption;
        Click(w, caption.center());
        QCOMPARE(doc.CurrentSelection().band, std::optional<BandKind>(BandKind::MasterData));
        Child<QDoubleSpinBox>(w.Properties(), "bandHeight")->setValue(55);
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->heightMm, 55.0);

        // An armed palette tool inserts where the page is clicked, then disarms.
        w.Scene()->SetInsertTool(QStringLiteral("line"));
        Click(w, area.topLeft() + QPointF(100.2, 40.1));
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.back().kind, ObjectKind::Line);
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.back().rect, QRectF(100, 40, 40, 0));
        QVERIFY(w.Scene()->InsertTool().isEmpty());
    }

    // Properties for several objects at once, the expression editor and the page setup.
    void PropertiesExpressionsAndPageSetup()
    {
        const QString path = dir_.filePath(QStringLiteral("props.lrf"));
        SaveTemplate(EditingTemplate(), path);
        ReportSetup setup;
        setup.report.LoadFromFile(path);
        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();
        DesignDocument& doc = w.Document();
        const ObjectRef A{BandKind::MasterData, 0}, B{BandKind::MasterData, 1}, C{BandKind::MasterData, 2};

        // Bold and alignment go to every selected text, and not to the line.
        doc.Select(Selection{{A, B, C}, {}});
        Child<QCheckBox>(w.Properties(), "bold")->click();
        Child<QComboBox>(w.Properties(), "alignment")->setCurrentIndex(int(Alignment::Right));
        QVERIFY(FindObject(doc.Template(), A)->bold && FindObject(doc.Template(), B)->bold);
        QCOMPARE(FindObject(doc.Template(), B)->alignment, Alignment::Right);
        QCOMPARE(*FindObject(doc.Template(), C), *FindObject(EditingTemplate(), C));

        // The expression editor lists the link's fields, the program's variables and the built-ins,
        // and puts a double-clicked name into the text.
        doc.Select(Selection{{A}, {}});
        QStringList listed;
        {
            RunnerScope runner([&](QDialog& d) {
                auto* editor = qobject_cast<ExpressionEditor*>(&d);
                if (!editor) return int(QDialog::Rejected);
                auto* list = editor->findChild<QListWidget*>(QStringLiteral("names"));
                for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
                auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("expression"));
                text->moveCursor(QTextCursor::End);
                text->insertPlainText(QStringLiteral(" / "));
                const auto found = list->findItems(QStringLiteral("marka"), Qt::MatchExactly);
                if (found.size() != 1) return int(QDialog::Rejected);
                emit list->itemDoubleClicked(found.front());
                return int(QDialog::Accepted);
            });
            Trigger(w, "editExpression");
        }
        for (const char* name : {"fdescr", "fmarka", "marka", "PAGE", "DATE"})
            QVERIFY2(listed.contains(QLatin1String(name)), name);
        QCOMPARE(FindObject(doc.Template(), A)->text, QStringLiteral("[fdescr] / [marka]"));

        // Page setup: landscape A5 with wider margins; the bands follow the new body.
        {
            RunnerScope runner([&](QDialog& d) {
                auto* dialog = qobject_cast<PageSetupDialog*>(&d);
                if (!dialog) return int(QDialog::Rejected);
                auto* paper = dialog->findChild<QComboBox*>(QStringLiteral("paper"));
                paper->setCurrentIndex(paper->findData(QStringLiteral("A5")));
                dialog->findChild<QRadioButton*>(QStringLiteral("landscape"))->setChecked(true);
                dialog->findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"))->setValue(20);
                // Margins that leave no room are refused and the dialog stays open.
                dialog->findChild<QDoubleSpinBox*>(QStringLiteral("marginRight"))->setValue(200);
                dialog->accept();
                if (dialog->result() == QDialog::Accepted) return int(QDialog::Rejected);
                dialog->findChild<QDoubleSpinBox*>(QStringLiteral("marginRight"))->setValue(10);
                dialog->accept();
                return dialog->result();
            });
            Trigger(w, "pageSetup");
        }
        const PageSetup& page = doc.Template().page;
        QCOMPARE(page.paper, QStringLiteral("A5"));
        QCOMPARE(page.orientation, Orientation::Landscape);
        QCOMPARE(page.PageWidthMm(), 210.0);
        QCOMPARE(page.marginLeftMm, 20.0);
        QCOMPARE(w.Scene()->Geometry().Find(BandKind::PageHeader)->area.left(), 20.0);
        Trigger(w, "undo");
        QCOMPARE(doc.Template().page, EditingTemplate().page);

        // A picture needs a field before the template can be saved.
        Drop(w, QStringLiteral("picture:"), QPointF(60, 60));
        Trigger(w, "save");
        QCOMPARE(prompts->errors.size(), qsizetype(1));
        QVERIFY(doc.IsModified());
        QCOMPARE(doc.CurrentSelection().objects.size(), size_t(1));
        auto* field = Child<QComboBox>(w.Properties(), "field");
        field->setCurrentText(QStringLiteral("fmarka_image"));
        emit field->lineEdit()->editingFinished();
        // A picture that takes its height from its width: kept through the file.
        Child<QCheckBox>(w.Properties(), "pictureStretch")->click();
        Trigger(w, "save");
        QCOMPARE(prompts->errors.size(), qsizetype(1));
        QVERIFY(!doc.IsModified());
        const ObjectRef picture = doc.CurrentSelection().objects.at(0);
        const ReportTemplate reread = LoadTemplate(doc.FileName());
        const ReportObject& saved = reread.FindBand(picture.band)->objects.at(size_t(picture.index));
        QCOMPARE(saved.field, QStringLiteral("fmarka_image"));
        QVERIFY(saved.stretch);
        // Drawn at its own size, as the test card's symbols are: one step, undone as one.
        auto* actualSize = Child<QCheckBox>(w.Properties(), "actualSize");
        QVERIFY(!actualSize->isChecked());
        actualSize->click();
        auto pictureOf = [&doc]() -> const ReportObject* {
            for (const Band& band : doc.Template().bands)
                for (const ReportObject& o : band.objects)
                    if (o.kind == ObjectKind::Picture) return &o;
            return nullptr;
        };
        QVERIFY(pictureOf() && pictureOf()->actualSize);
        Trigger(w, "undo");
        QVERIFY(pictureOf() && !pictureOf()->actualSize);
        QVERIFY(!actualSize->isChecked());
    }

    // Open replaces the document or, for a file that is not a template, says why and keeps it;
    // a double click edits a text; keys reach the page or the field that has the focus.
    void OpenDoubleClickAndKeyboard()
    {
        const QString path = dir_.filePath(QStringLiteral("keys.lrf"));
        SaveTemplate(EditingTemplate(), path);
        const QString broken = dir_.filePath(QStringLiteral("broken.lrf"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<lrf version=\"1\"><band type=\"Nowhere\" height=\"5\"/></lrf>");
        }
        ReportSetup setup;
        DesignerWindow w(setup.report);
        auto prompts = std::make_shared<ScriptedPrompts>();
        w.SetPrompts(prompts);
        w.show();
        w.activateWindow();  // no window manager does it under a bare X server
        QVERIFY(QTest::qWaitForWindowActive(&w));
        DesignDocument& doc = w.Document();

        prompts->openName = path;
        Trigger(w, "open");
        QCOMPARE(doc.Template(), EditingTemplate());
        QCOMPARE(doc.FileName(), path);
        for (const QString& bad : {broken, dir_.filePath(QStringLiteral("absent.lrf"))}) {
            prompts->openName = bad;
            Trigger(w, "open");
            QCOMPARE(doc.Template(), EditingTemplate());
            QCOMPARE(doc.FileName(), path);
        }
        QCOMPARE(prompts->errors.size(), qsizetype(2));
        QVERIFY(prompts->errors.front().contains(u"Nowhere"));

        // A double click on a text opens the expression editor on it.
        const ObjectRef A{BandKind::MasterData, 0};
        QString edited;
        {
            RunnerScope runner([&](QDialog& d) {
                if (auto* e = qobject_cast<ExpressionEditor*>(&d)) edited = e->Text();
                return int(QDialog::Rejected);
            });
            QWidget* vp = w.View()->viewport();
            const QPoint at = ToView(w, PageRectOf(w, A).center());
            SendMouse(vp, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            SendMouse(vp, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            SendMouse(vp, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            SendMouse(vp, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            QTRY_COMPARE(edited, QStringLiteral("[fdescr]"));
        }
        QCOMPARE(doc.UndoStack()->count(), 0);

        // Delete in the name field edits the name; on the page it deletes the object; Ctrl+Z brings it back.
        auto* name = Child<QLineEdit>(w.Properties(), "name");
        name->setFocus();
        name->setCursorPosition(0);
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.size(), size_t(3));
        QCOMPARE(name->text(), QString());
        w.View()->setFocus();
        QTest::keyClick(w.View(), Qt::Key_Delete);
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.size(), size_t(2));
        // Two steps back: the deletion, then the name the field committed when it lost the focus.
        QTest::keyClick(w.View(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc.Template().FindBand(BandKind::MasterData)->objects.size(), size_t(3));
        QCOMPARE(FindObject(doc.Template(), A)->name, QString());
        QTest::keyClick(w.View(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc.Template(), EditingTemplate());
    }

    // The engine's entry point opens the designer as a modal dialog on the report's template.
    void RunDesignerIsModalOnTheReport()
    {
        const QString path = dir_.filePath(QStringLiteral("entry.lrf"));
        SaveTemplate(EditingTemplate(), path);
        ReportSetup setup;
        setup.report.LoadFromFile(path);
        bool seen = false;
        RunnerScope runner([&](QDialog& d) {
            auto* w = qobject_cast<DesignerWindow*>(&d);
            if (!w) return 0;
            seen = true;
            [&] {
                QCOMPARE(w->windowModality(), Qt::ApplicationModal);
                QCOMPARE(w->Document().Template(), EditingTemplate());
                QCOMPARE(w->Document().FileName(), path);
            }();
            return 0;
        });
        setup.report.DesignReport(nullptr);
        QVERIFY(seen);
    }

private:
    QTemporaryDir dir_;
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The barcode font is generated into the program folder of the build tree.
    RegisterProgramFonts(QStringLiteral(BARLOG_RUNTIME_DIR));
    TestDesigner test;
    return QTest::qExec(&test, argc, argv);
}

#include "designer_test.moc"
