// How field values become text and Julian days, without a window: the grid cells, the padding of
// CHAR columns and the local back end's day numbers.

#include "valueformat.h"
#include "localzone.h"

#include <ctime>

#include "report.h"

#include <QtTest>

class TstValueFormat : public QObject {
    Q_OBJECT
private slots:
    void cellText_data();
    void cellText();
    void cellTextIsWhatAReportPrints();
    void charPadding_data();
    void charPadding();
    void julianDay_data();
    void julianDay();
    void julianDayRoundTrips();
    void julianDayKeepsTheWallClockInZonesWithHistory();
    void readingTheZoneOnceKeepsTheSystemsZone();
    void readFieldValue_data();
    void readFieldValue();
};

void TstValueFormat::cellText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("null") << QVariant() << QString();
    // A NULL of a typed column arrives as a null value of that type.
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<QString>()) << QString();
    QTest::newRow("picture") << QVariant(QByteArray("BM\0\0", 4)) << QStringLiteral("(BLOB)");
    // An empty picture is still a picture column, never an empty text.
    QTest::newRow("empty picture") << QVariant(QByteArray("")) << QStringLiteral("(BLOB)");
    QTest::newRow("date") << QVariant(QDate(2026, 1, 5)) << QStringLiteral("05.01.2026");
    QTest::newRow("time") << QVariant(QTime(7, 5, 9)) << QStringLiteral("07:05:09");
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 5), QTime(23, 55, 15)))
                                   << QStringLiteral("05.12.2026 23:55:15");
    // Milliseconds never show: a stored time is read back to the millisecond.
    QTest::newRow("milliseconds") << QVariant(QDateTime(QDate(2026, 12, 5), QTime(0, 0, 0, 999)))
                                  << QStringLiteral("05.12.2026 00:00:00");
    QTest::newRow("CHAR(1200)") << QVariant(QStringLiteral("Маркировка") + QString(1190, u' '))
                                << QStringLiteral("Маркировка");
    QTest::newRow("all blanks") << QVariant(QString(112, u' ')) << QString();
    QTest::newRow("integer") << QVariant(qlonglong(42)) << QStringLiteral("42");
    QTest::newRow("Julian day as a number") << QVariant(2461379.5) << QStringLiteral("2461379.5");
}

void TstValueFormat::cellText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(CellText(value), text);
}

void TstValueFormat::cellTextIsWhatAReportPrints()
{
    // Pictures aside, a grid and a printed page show a value alike.
    const QVariant values[] = {QVariant(),
                               QDate(2013, 1, 1),
                               QTime(23, 59, 59),
                               QDateTime(QDate(2000, 2, 29), QTime(12, 0)),
                               QStringLiteral("  x\t  "),
                               QStringLiteral("GS\x1d"
                                              "at end\x1d"),
                               0.1 + 0.2,
                               qlonglong(-7),
                               true};
    for (const QVariant& v : values) QCOMPARE(CellText(v), report::FormatValue(v));
}

void TstValueFormat::charPadding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("value");

    QTest::newRow("padded") << QStringLiteral("abc     ") << QStringLiteral("abc");
    // Leading blanks are the operator's; only the padding at the end goes.
    QTest::newRow("leading blanks kept") << QStringLiteral("  abc  ") << QStringLiteral("  abc");
    QTest::newRow("inner blanks kept") << QStringLiteral("a  b   ") << QStringLiteral("a  b");
    // A GS separator is data, not padding, even at the end of the text.
    QTest::newRow("GS at the end") << QStringLiteral("01\x1d   ") << QStringLiteral("01\x1d");
    QTest::newRow("unpadded") << QStringLiteral("abc") << QStringLiteral("abc");
    QTest::newRow("empty") << QStringLiteral("") << QString();
    QTest::newRow("Cyrillic") << QStringLiteral("ЁЖЩ №42 ") << QStringLiteral("ЁЖЩ №42");
}

void TstValueFormat::charPadding()
{
    QFETCH(QString, stored);
    QFETCH(QString, value);
    QCOMPARE(WithoutCharPadding(stored), value);
    // Padding once more changes nothing: a padded and an unpadded read give one value.
    QCOMPARE(WithoutCharPadding(WithoutCharPadding(stored) + QString(20, u' ')), value);
}

void TstValueFormat::julianDay_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<double>("julian");

    // The anchor of the scale.
    QTest::newRow("1899-12-30 00:00") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 2415018.5;
    QTest::newRow("the day before the anchor") << QDateTime(QDate(1899, 12, 29), QTime(0, 0)) << 2415017.5;
    QTest::newRow("noon") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 2415019.0;
    QTest::newRow("evening") << QDateTime(QDate(2026, 12, 5), QTime(18, 0)) << 2415018.5 + 46361.75;
    // A leap day and the turn of a year count as ordinary days.
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(0, 0)) << 2460369.5;
    QTest::newRow("new year") << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << 2461406.5;
}

void TstValueFormat::julianDay()
{
    QFETCH(QDateTime, local);
    QFETCH(double, julian);
    QCOMPARE(JulianDay(local), julian);
    QCOMPARE(FromJulianDay(julian), local);
}

void TstValueFormat::julianDayRoundTrips()
{
    // Every millisecond of a day, sampled, comes back as itself, the last one included: the
    // fraction of a day is not a whole number of milliseconds in binary, the rounding makes it so.
    const QDate days[] = {QDate(1899, 12, 30), QDate(2013, 1, 1), QDate(2026, 12, 14), QDate(2100, 3, 1)};
    for (const QDate& day : days) {
        for (int ms = 0; ms < 86400000; ms += 86400000 / 997)
            QCOMPARE(FromJulianDay(JulianDay(QDateTime(day, QTime(0, 0).addMSecs(ms)))),
                     QDateTime(day, QTime(0, 0).addMSecs(ms)));
        const QDateTime last(day, QTime(23, 59, 59, 999));
        QCOMPARE(FromJulianDay(JulianDay(last)), last);
    }
}

// A stored time is the wall clock's: read back in a zone whose offset changed since 1899 (Moscow's
// was +2:30:17) or changes with the season, it is the time that was written.
void TstValueFormat::julianDayKeepsTheWallClockInZonesWithHistory()
{
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* name : {"Europe/Moscow", "America/New_York"}) {
        qputenv("TZ", name);
        tzset();
        // (Dates after 1970 only: before it Qt keeps the zone it first saw, past this test.)
        for (const QDateTime& local :
             {QDateTime(QDate(2026, 12, 5), QTime(18, 0)), QDateTime(QDate(2026, 7, 1), QTime(9, 30, 15))}) {
            QCOMPARE(FromJulianDay(JulianDay(local)), local);
            QCOMPARE(FromJulianDay(JulianDay(local)).time(), local.time());
        }
        QCOMPARE(FromJulianDay(2415018.5 + 46361.75).time(), QTime(18, 0));
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

// The zone read once must be the zone Qt and the C library would have read each time.
void TstValueFormat::readingTheZoneOnceKeepsTheSystemsZone()
{
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QDateTime times[] = {QDateTime(QDate(2026, 1, 15), QTime(12, 0)), QDateTime(QDate(2026, 7, 15), QTime(12, 0)),
                               QDateTime(QDate(2000, 3, 26), QTime(2, 30))};
    const auto offsets = [&] {
        QList<int> seconds;
        for (const QDateTime& t : times) seconds << QDateTime(t.date(), t.time()).offsetFromUtc();
        return seconds;
    };
    qunsetenv("TZ");
    tzset();
    const QByteArray systemZone = QTimeZone::systemTimeZoneId();
    const QList<int> before = offsets();
    ReadLocalZoneOnce();
    tzset();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    QCOMPARE(QTimeZone::systemTimeZoneId(), systemZone);
    QCOMPARE(offsets(), before);
    // A zone the user chose stays.
    qputenv("TZ", "America/New_York");
    ReadLocalZoneOnce();
    QCOMPARE(qgetenv("TZ"), QByteArray("America/New_York"));
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

void TstValueFormat::readFieldValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("read");

    const QDateTime evening(QDate(2026, 12, 5), QTime(18, 0));
    QTest::newRow("local DATETIME") << QStringLiteral("fdatetime") << QVariant(2415018.5 + 46361.75)
                                    << QVariant(evening);
    // The name is matched in any letter case, as the database does.
    QTest::newRow("any case") << QStringLiteral("FDateTime") << QVariant(2415018.5 + 46361.75) << QVariant(evening);
    // A whole day comes back from SQLite as an integer.
    QTest::newRow("whole day") << QStringLiteral("fdatetime") << QVariant(qlonglong(2415019))
                               << QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    // The network back end keeps a real TIMESTAMP: nothing to convert.
    QTest::newRow("network TIMESTAMP") << QStringLiteral("FDATETIME") << QVariant(evening) << QVariant(evening);
    QTest::newRow("NULL") << QStringLiteral("fdatetime") << QVariant(QMetaType::fromType<double>())
                          << QVariant(QMetaType::fromType<double>());
    // Another column's number is a number.
    QTest::newRow("other column") << QStringLiteral("id") << QVariant(qlonglong(2415019))
                                  << QVariant(qlonglong(2415019));
}

void TstValueFormat::readFieldValue()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);
    QCOMPARE(ReadFieldValue(field, stored), read);
}

QTEST_GUILESS_MAIN(TstValueFormat)
#include "valueformat_test.moc"
