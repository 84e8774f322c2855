#include "largedb.h"

#include "localschema.h"
#include "valueformat.h"

#include <QBuffer>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <random>
#include <stdexcept>
#include <vector>

namespace largedb {
namespace {

constexpr QChar kGroupSeparator(0x1d);

[[noreturn]] void Fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(what, error.text()).toStdString());
}

struct Sample {
    QString code;  // the linear code
    QString text;  // what a faultless scanner sends
};

// A text of 20 to 300 characters in the shape of a marking code: digits and letters with group
// separators, and now and then words in Cyrillic.
QString SampleText(std::mt19937& random)
{
    static const QString kLetters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789abcdefghjkmnpqrstuvwxyz");
    static const QStringList kWords{QStringLiteral("Маркировка"), QStringLiteral("партия"), QStringLiteral("склад"),
                                    QStringLiteral("Накладная")};
    const int length = std::uniform_int_distribution<int>(20, 300)(random);
    QString text = QStringLiteral("0104600439931256");
    while (text.size() < length) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        if (kind == 0) {
            text += kGroupSeparator;
        } else if (kind == 1) {
            text += QLatin1Char(' ') + kWords[std::uniform_int_distribution<int>(0, int(kWords.size()) - 1)(random)];
        } else {
            text += kLetters[std::uniform_int_distribution<int>(0, int(kLetters.size()) - 1)(random)];
        }
    }
    text.truncate(length);
    // Every sample has at least one separator for the scanners that lose it.
    if (!text.contains(kGroupSeparator)) text[length / 2] = kGroupSeparator;
    return text;
}

std::vector<Sample> Samples(const Plan& plan)
{
    std::mt19937 random(plan.textSet);
    std::vector<Sample> samples;
    for (int i = 0; i < plan.samples; ++i)
        samples.push_back(
            {QStringLiteral("4607%1").arg(1000000 + i * 37, 9, 10, QLatin1Char('0')), SampleText(random)});
    return samples;
}

// What the scanner sent: the fourth scanner loses group separators in a third of its scans, the
// fifth cuts a tenth of its scans short; the others send the text as it is.
QString ScannedText(const QString& text, int scanner, std::mt19937& random)
{
    const int dice = std::uniform_int_distribution<int>(0, 29)(random);
    if (scanner == 3 && dice < 10) return QString(text).remove(kGroupSeparator);
    if (scanner == 4 && dice < 3) return text.left(text.size() - 5);
    return text;
}

QString ScannerName(int scanner) { return QStringLiteral("Сканер %1").arg(scanner + 1); }

qint64 NextLocalId(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(fid) FROM tmarka_a"))) Fail(QStringLiteral("last id"), q.lastError());
    return q.next() ? q.value(0).toLongLong() + 1 : 1;
}

// Reserves count ids of the network generator at once; returns the first.
qint64 ReserveNetworkIds(QSqlDatabase& db, int count)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT GEN_ID(GEN_TMARKA_ID, CAST(? AS INTEGER)) FROM RDB$DATABASE")))
        Fail(QStringLiteral("generator"), q.lastError());
    q.addBindValue(count);
    if (!q.exec() || !q.next()) Fail(QStringLiteral("generator"), q.lastError());
    return q.value(0).toLongLong() - count + 1;
}

}  // namespace

QDateTime RecordTime(const Plan& plan, int index)
{
    const qint64 span = qint64(plan.days) * 24 * 3600 * 1000;
    const qint64 step = plan.records > 0 ? span / plan.records : 0;
    // Whole seconds: the local selection compares to the second, the network one to the minute.
    return plan.start.addMSecs((index * step) / 1000 * 1000);
}

QByteArray Picture(qint64 id, bool full)
{
    const int module = full ? 8 : 1;
    QImage image(6 * module, 6 * module, QImage::Format_RGB888);
    std::mt19937 random(static_cast<quint32>(id));
    // 6 x 6 blocks of two colours, like the modules of a symbol, different for every id.
    for (int by = 0; by < 6; ++by) {
        for (int bx = 0; bx < 6; ++bx) {
            const QRgb colour = random() & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            for (int y = by * module; y < (by + 1) * module; ++y)
                for (int x = bx * module; x < (bx + 1) * module; ++x) image.setPixel(x, y, colour);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

int Write(QSqlDatabase& db, const Plan& plan, const Progress& progress)
{
    const bool firebird = db.driverName() == QLatin1String("QIBASE");
    const std::vector<Sample> samples = Samples(plan);
    std::mt19937 random(plan.textSet + 1);
    if (!db.transaction()) Fail(QStringLiteral("transaction"), db.lastError());
    try {
        const qint64 firstId = firebird ? ReserveNetworkIds(db, plan.records) : NextLocalId(db);
        QSqlQuery insert(db);
        const QString sql =
            firebird ? QStringLiteral("INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)")
                     : QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                      "VALUES (?, ?, ?, ?, ?, ?)");
        if (!insert.prepare(sql)) Fail(QStringLiteral("insert"), insert.lastError());
        for (int i = 0; i < plan.records; ++i) {
            const qint64 id = firstId + i;
            const Sample& sample = samples[std::uniform_int_distribution<size_t>(0, samples.size() - 1)(random)];
            const int scanner = std::uniform_int_distribution<int>(0, plan.scanners - 1)(random);
            const QString text = ScannedText(sample.text, scanner, random);
            const QDateTime when = RecordTime(plan, i);
            if (firebird) {
                insert.bindValue(0, static_cast<int>(id));
                insert.bindValue(1, text);
                insert.bindValue(2, when.date());
                insert.bindValue(3, when.time());
                insert.bindValue(4, sample.code);
                insert.bindValue(5, Picture(id, plan.fullPictures));
                insert.bindValue(6, ScannerName(scanner));
            } else {
                insert.bindValue(0, id);
                insert.bindValue(1, text);
                insert.bindValue(2, sample.code);
                insert.bindValue(3, Picture(id, plan.fullPictures));
                insert.bindValue(4, ScannerName(scanner));
                insert.bindValue(5, JulianDay(when));
            }
            if (!insert.exec()) Fail(QStringLiteral("record %1").arg(id), insert.lastError());
            if (progress && (i + 1) % 5000 == 0 && !progress(i + 1)) {
                db.rollback();
                return 0;
            }
        }
        if (!db.commit()) Fail(QStringLiteral("commit"), db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    return plan.records;
}

int WriteLocalFile(const QString& file, const Plan& plan, const Progress& progress)
{
    const QString name = QStringLiteral("largedb-%1").arg(reinterpret_cast<quintptr>(&plan));
    int written = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) Fail(file, db.lastError());
        try {
            EnsureLocalSchema(db);
            // Test data needs no protection against a power cut; with the journal in memory the
            // pages are written once instead of into the log first and the file later.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
            written = Write(db, plan, progress);
            ShareLocalDatabase(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return written;
}

}  // namespace largedb
