#include "valueformat.h"

#include "report.h"

#include <QLocale>

#include <cmath>

QString SystemTimeSeparator()
{
    // The first character after the hour field of the locale's short time format.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
    if (i < format.size() && !format[i].isLetterOrNumber() && format[i] != u'\'') return QString(format[i]);
    return QStringLiteral(":");
}

QString FormatDate(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QString FormatHourMinute(const QTime& time)
{
    const QString sep = SystemTimeSeparator();
    return QStringLiteral("%1%2%3")
        .arg(time.hour(), 2, 10, QChar(u'0'))
        .arg(sep)
        .arg(time.minute(), 2, 10, QChar(u'0'));
}

QString FormatSqlDateTime(const QDateTime& dateTime)
{
    const QString sep = SystemTimeSeparator();
    const QTime t = dateTime.time();
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           QStringLiteral("%1%2%3%4%5")
               .arg(t.hour(), 2, 10, QChar(u'0'))
               .arg(sep)
               .arg(t.minute(), 2, 10, QChar(u'0'))
               .arg(sep)
               .arg(t.second(), 2, 10, QChar(u'0'));
}

double JulianDay(const QDateTime& local)
{
    static const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(local.date())) +
                        static_cast<double>(local.time().msecsSinceStartOfDay()) / 86400000.0;
    return days + 2415018.5;
}

QDateTime FromJulianDay(double julian)
{
    // The wall clock's date and time, counted in days and milliseconds of a day as JulianDay
    // counts them, never through the time zone: the zone's offset in 1899 is not today's, nor
    // winter's summer's, and every conversion through it reads the zone's file again.
    constexpr qint64 kDay = 86400000;
    const qint64 ms = std::llround((julian - 2415018.5) * double(kDay));
    qint64 days = ms / kDay;
    qint64 rest = ms % kDay;
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QVariant ReadFieldValue(const QString& field, const QVariant& stored)
{
    const bool number = stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong ||
                        stored.typeId() == QMetaType::Int;
    if (number && !stored.isNull() && field.compare(QStringLiteral("fdatetime"), Qt::CaseInsensitive) == 0)
        return FromJulianDay(stored.toDouble());
    return stored;
}

// One rule for padding, the one the reports print with, so that a grid, a label and a printed
// page never disagree about a value.
QString WithoutCharPadding(const QString& text) { return report::FormatValue(QVariant(text)); }

QString CellText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray) return QStringLiteral("(BLOB)");
    return report::FormatValue(value);
}
