#pragma once
// Date and time texts and numbers shared by the window, the store and the browsing pages.

#include <QDateTime>
#include <QString>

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
// The Julian day number back as a local date and time, to the millisecond.
QDateTime FromJulianDay(double julian);
