#pragma once
// A large collection for tests and benchmarks: records as a day of scanner tests leaves them,
// repeated over many days, written straight into the record table of an open connection (a local
// SQLite file or a Firebird database) in one transaction through one prepared insert.
//
// Five scanners (the comment) scan 200 samples (the linear code); each sample has a text of 20 to
// 300 characters that most scanners send as it is, while some scans lose the group separator or
// are cut short, so that the comparison has something to find. Every record carries a picture of
// about 7 KB: a 48 x 48 BMP whose pixels are drawn from the record's id (a stand-in for the
// symbol, not the symbol itself: drawing 100,000 real symbols would take longer than the rest).

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace largedb {

struct Plan {
    int records = 100000;
    int days = 30;
    // The first day's midnight; the records spread evenly from there over the days, in time and
    // id order.
    QDateTime start = QDateTime(QDate::currentDate().addDays(-29), QTime(0, 0));
    quint32 textSet = 26;  // starts the random texts: another number, another set of texts
    int scanners = 5;
    int samples = 200;
    // Pictures of about 7 KB; false writes 8 x 8 ones (about 250 bytes) where only the texts
    // matter and the file should stay small.
    bool fullPictures = true;
};

// The record's time: evenly spread over the plan's days.
QDateTime RecordTime(const Plan& plan, int index);

// The picture of the record with that id: a valid BMP file image of about 7 KB (48 x 48), or of
// 8 x 8 pixels when not full.
QByteArray Picture(qint64 id, bool full = true);

// Called every few thousand records with the count written so far; false stops the writing
// (nothing is committed).
using Progress = std::function<bool(int written)>;

// Appends plan.records records to table tmarka_a of db (open, with the table of its back end,
// QSQLITE or QIBASE), ids following the highest id already there, and commits. Returns the number
// written; raises std::runtime_error with the database's message.
int Write(QSqlDatabase& db, const Plan& plan, const Progress& progress = {});

// Creates (or opens) a local database file with the program's own schema and writes the records.
int WriteLocalFile(const QString& file, const Plan& plan, const Progress& progress = {});

}  // namespace largedb
