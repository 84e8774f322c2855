// Every file the programs write, on a full disk: the error names the cause in the operator's
// language and the folder, and the folder holds afterwards exactly what it held before.
//
// Runs in a small tmpfs of its own (FULLDISK_DIR, mounted by fulldisk.sh in a private mount
// namespace), filled to the last byte before the writers try.

#include "atomicfile.h"
#include "barlogerror.h"
#include "comparisonpage.h"
#include "inifile.h"
#include "pagerender.h"
#include "pagespool.h"
#include "prepared.h"
#include "sqliterecordstore.h"
#include "template.h"
#include "testsupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <functional>

// Writes one kind of file into the folder given.
using Writer = std::function<void(const QString& dir)>;
// Lets a QVariant carry the std::function, which QTest::addColumn<Writer> and QFETCH need to hand
// a writer from a data row to the test.
Q_DECLARE_METATYPE(Writer)

class FullDisk : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the data rows, so all of them share one folder that is
    // already full.
    void initTestCase();
    void everyWriterSaysWhyAndLeavesNothing_data();
    void everyWriterSaysWhyAndLeavesNothing();

private:
    // Folder under test, taken from FULLDISK_DIR in initTestCase. Each writer gets it, and its
    // native form is part of the expected message.
    QString dir_;
};

namespace {

// Pseudo-random bytes from a fixed seed: the same size gives the same bytes on each call, so a
// failure can be repeated.
QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : bytes) c = char(rng.bounded(256));
    return bytes;
}

// A report whose pages do not compress: one picture of noise each.
report::PreparedReport NoisyReport(int pages)
{
    report::PreparedReport r;
    r.title = QStringLiteral("full disk");
    for (int i = 0; i < pages; ++i) {
        report::PreparedPage page;
        page.sizeMm = QSizeF(210, 297);
        report::PreparedItem item;
        item.kind = report::PreparedItem::Kind::Text;
        item.rect = QRectF(10, 10, 100, 10);
        // 20000 raw bytes become 26668 base64 characters, all ASCII, so the conversion to QString
        // loses nothing and the text stays bulky when compressed.
        item.text = QString::fromLatin1(Noise(20000).toBase64());
        page.items.push_back(item);
        r.pages.push_back(page);
    }
    return r;
}

}  // namespace

void FullDisk::initTestCase()
{
    dir_ = qEnvironmentVariable("FULLDISK_DIR");
    // A skip here skips the data rows too. Going on with an empty folder name would put the filler
    // at /filler, on the root file system.
    if (dir_.isEmpty()) QSKIP("needs a small file system of its own: run through fulldisk.sh");
    // The local database exists before the disk fills, as it does when a store meets a full disk.
    CreateLocalDatabase(dir_);
    QFile filler(dir_ + QStringLiteral("/filler"));
    // Unbuffered, so each write reaches the file system at once and its return value shows when
    // space runs out; a buffered write could report success first.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block = Noise(4096);
    // Ends at the first write that returns fewer than 4096 bytes, or -1. The filler is left in
    // place, which keeps the disk full for each row.
    while (filler.write(block) == block.size()) {
    }
    filler.close();
}

// Each row pairs the opening words of the expected message with a writer that must let its
// exception out, since the test reads the message from there.
void FullDisk::everyWriterSaysWhyAndLeavesNothing_data()
{
    QTest::addColumn<QString>("what");  // the message's opening words
    QTest::addColumn<Writer>("write");
    using Write = Writer;

    QTest::newRow("settings") << QStringLiteral("не удалось записать файл настроек barlog.ini")
                              << Write([](const QString& dir) {
                                     IniFile(dir + QStringLiteral("/barlog.ini"))
                                         .WriteString(QStringLiteral("DB"), QStringLiteral("NetWork"),
                                                      QStringLiteral("1"));
                                 });
    QTest::newRow("template") << QStringLiteral("не удалось записать шаблон template.lrf")
                              << Write([](const QString& dir) {
                                     report::ReportTemplate tpl;
                                     tpl.EnsureBand(report::BandKind::MasterData).heightMm = 10;
                                     report::SaveTemplate(tpl, dir + QStringLiteral("/template.lrf"));
                                 });
    QTest::newRow("prepared report") << QStringLiteral("не удалось записать отчёт report.lrp")
                                     << Write([](const QString& dir) {
                                            NoisyReport(2).SaveToFile(dir + QStringLiteral("/report.lrp"));
                                        });
    QTest::newRow("PDF") << QStringLiteral("не удалось записать PDF-файл report.pdf") << Write([](const QString& dir) {
        report::ExportPdf(NoisyReport(2), dir + QStringLiteral("/report.pdf"));
    });
    QTest::newRow("CSV") << QStringLiteral("не удалось записать comparison.csv") << Write([](const QString& dir) {
        ComparisonPage page;
        // Answers in place of the file dialog, so the row runs without an operator.
        page.AskCsvPath = [&](const QString&) { return dir + QStringLiteral("/comparison.csv"); };
        // Called directly rather than through a form's Guarded, so an exception reaches the test's
        // own catch.
        page.CsvClick();
    });
    // The page spool lives in the folder for temporary files.
    QTest::newRow("page spool") << QStringLiteral("не удалось записать страницы отчёта")
                                << Write([](const QString& dir) {
                                       // Set before the spool is built, because Qt takes the
                                       // temporary folder from TMPDIR on Unix. It stays set for
                                       // the rows that follow.
                                       qputenv("TMPDIR", QFile::encodeName(dir));
                                       report::PageSpool spool;
                                       // Binding the loop to the member keeps the whole temporary
                                       // report alive until the last page is appended.
                                       for (const report::PreparedPage& page : NoisyReport(4).pages) spool.Append(page);
                                   });
    QTest::newRow("database") << QStringLiteral("не удалось записать в базу данных barlog.db")
                              << Write([](const QString& dir) {
                                     const QString name = QStringLiteral("fulldisk");
                                     {
                                         QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                                         db.setDatabaseName(dir + QStringLiteral("/barlog.db"));
                                         SqliteRecordStore store(name);
                                         CapturedRecord record;
                                         record.text = QStringLiteral("0104600439931256");
                                         record.linearCode = QStringLiteral("4600439931256");
                                         // 64 KiB of picture is unlikely to fit into pages
                                         // barlog.db already has, so the insert has to ask the
                                         // disk for more.
                                         record.picture = Noise(64 * 1024);
                                         record.time = QDateTime::currentDateTime();
                                         // Runs when Insert throws as well, and before the store
                                         // is destroyed, so SQLite's connection is closed by the
                                         // time the folder is listed again.
                                         const auto close = qScopeGuard([&] { db.close(); });
                                         store.Insert(record);
                                     }
                                     QSqlDatabase::removeDatabase(name);
                                 });
}

void FullDisk::everyWriterSaysWhyAndLeavesNothing()
{
    QFETCH(QString, what);
    QFETCH(Writer, write);
    const QDir folder(dir_);
    // Hidden and system entries count too, so a leftover temporary or dot file shows up in the
    // comparison.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList before = folder.entryList(everything);
    QString message;
    try {
        write(dir_);
    } catch (const std::exception& e) {
        // Stays empty when the writer throws nothing; the prefix check then fails and reports "no
        // failure".
        message = QString::fromUtf8(e.what());
    }
    // For the CSV row and a folder /mnt/small this gives "не удалось записать comparison.csv: нет
    // места на диске: /mnt/small". Only the beginning is compared, so a message may go on after
    // the folder.
    const QString expected = what + QStringLiteral(": нет места на диске: ") + QDir::toNativeSeparators(dir_);
    QVERIFY2(message.startsWith(expected), qPrintable(message.isEmpty() ? QStringLiteral("no failure") : message));
    // The lists hold names in sorted order, so a file that appeared or vanished during the write
    // makes them differ.
    QCOMPARE(folder.entryList(everything), before);
}

// Creates the application object that the CSV row's ComparisonPage, a widget, cannot exist
// without.
QTEST_MAIN(FullDisk)
#include "fulldisk_test.moc"
