#pragma once
// How values read from and written to the records look as text and numbers: the dates and times
// of the pages, the local back end's Julian day numbers, and the CHAR padding of the network
// back end. The grids, the bold labels, the store and the tests all go through here; the reports
// print a field through report::FormatValue, which the grid text shares.

#include <QDateTime>
#include <QString>
#include <QVariant>

// The separator between hours and minutes in the system's short time format (":" in the usual
// locales).
QString SystemTimeSeparator();

// "DD.MM.YYYY": two-digit day and month, four-digit year.
QString FormatDate(const QDate& date);
// "hh:mm" with the system's time separator, 24-hour clock.
QString FormatHourMinute(const QTime& time);
// "YYYY-MM-DD hh:mm:ss" with the system's time separator.
QString FormatSqlDateTime(const QDateTime& dateTime);

// A local date and time as a Julian day number: days (with the time of day as fraction) since
// 1899-12-30 00:00 plus 2415018.5. SQLite's datetime() reads it back as the same wall-clock time.
double JulianDay(const QDateTime& local);
// The other way, rounded to the millisecond.
QDateTime FromJulianDay(double julian);

// A stored field as the pages and reports read it: the local DATETIME column, which SQLite keeps
// as a Julian day number, becomes a date and time; everything else is returned as stored.
QVariant ReadFieldValue(const QString& field, const QVariant& stored);

// A CHAR column's text without the blanks the database pads it with; leading blanks are part of
// the value and stay.
QString WithoutCharPadding(const QString& text);

// The text a grid cell shows for a field value: as a report prints it (dates DD.MM.YYYY, times
// hh:mm:ss, CHAR padding dropped, empty for NULL), except that a picture shows as "(BLOB)".
QString CellText(const QVariant& value);
