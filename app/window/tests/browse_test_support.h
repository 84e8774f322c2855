/*
 * Builds the test records and puts them into the database without going through the form, then
 * reads ids back from a model. InsertLocal and InsertNetwork take the same TestRecord list and
 * write it through WithConnection, which lends a temporary connection to a function; the two
 * differ in how they store the moment of capture. Exec ends the program when an insert fails, so a
 * test does not run on incomplete data. Ids works on a query model and loads its remaining rows
 * before listing them.
 */
#pragma once
// Shared by the browsing and report tests: records written straight into a real SQLite file or a
// real Firebird database, as earlier captures would have left them.

#include "valueformat.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// Filled by position as id, text, time and picture, so the order of the fields matters. The last
// two have defaults and are usually left out.
struct TestRecord {
    qint64 id;
    QString marka;
    QDateTime when;
    // May be empty, or hold bytes that are no image, to test rows without a readable picture.
    QByteArray picture;
    QString shkod = QStringLiteral("4601234567890");
    QString descr = QStringLiteral("Сканер");
};

// A small BMP file image whose pixels tell pictures apart.
inline QByteArray BmpPicture(QRgb colour)
{
    // One flat colour in a lossless format: the decoded pixels equal the colour given, so two
    // records with different colours cannot be confused.
    QImage image(40, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Runs fn on a connection of its own to the database, then drops the connection.
template <class F>
void WithConnection(const QString& driver, const QString& host, const QString& database, const QString& user,
                    const QString& password, F&& fn)
{
    // Declared before the handle, so it is destroyed after it; Qt requires that no handle is in
    // use when a connection is removed. For the same reason fn must not keep the handle or a query
    // beyond its call.
    const SecondConnection connection(driver, host, database, user, password);
    QSqlDatabase db = connection.Database();
    fn(db);
}

inline void Exec(QSqlQuery& q)
{
    // qFatal aborts the whole test program, printing the statement and the database's error.
    if (!q.exec()) qFatal("%s: %s", qPrintable(q.lastQuery()), qPrintable(q.lastError().text()));
}

inline void InsertLocal(const QString& dbFile, const QList<TestRecord>& records)
{
    WithConnection(QStringLiteral("QSQLITE"), {}, dbFile, {}, {}, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const TestRecord& r : records) {
            q.prepare(QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"));
            q.addBindValue(r.id);
            q.addBindValue(r.marka);
            q.addBindValue(r.shkod);
            q.addBindValue(r.picture);
            q.addBindValue(r.descr);
            // Local records keep date and time together as one Julian day number, while the
            // network table has separate date and time fields.
            q.addBindValue(JulianDay(r.when));
            Exec(q);
        }
    });
}

inline void InsertNetwork(const FirebirdServer& server, const QString& database, const QList<TestRecord>& records)
{
    WithConnection(QStringLiteral("QIBASE"), server.host, database, server.user, server.password,
                   [&](QSqlDatabase& db) {
                       db.transaction();
                       QSqlQuery q(db);
                       for (const TestRecord& r : records) {
                           q.prepare(QStringLiteral(
                               "INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"));
                           q.addBindValue(int(r.id));
                           q.addBindValue(r.marka);
                           q.addBindValue(r.when.date());
                           q.addBindValue(r.when.time());
                           q.addBindValue(r.shkod);
                           q.addBindValue(r.picture);
                           q.addBindValue(r.descr);
                           Exec(q);
                       }
                       // The inserts become visible to other connections, the form's among them,
                       // only with this commit.
                       db.commit();
                   });
}

// The ids of a query's rows, in its order.
template <class Model> QList<qint64> Ids(Model* model, const QString& field)
{
    while (model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());
    // rowCount() counts only the rows fetched so far, and Qt's query models may load a long result
    // in portions, hence the fetching loop above.
    QList<qint64> ids;
    for (int row = 0; row < model->rowCount(); ++row) ids << model->Record(row).value(field).toLongLong();
    return ids;
}
