// largedb: makes a large local database to try the program and the benchmarks on.
//
//   largedb FILE [--records N] [--days D] [--start YYYY-MM-DD] [--texts K]
//
// FILE is created with the program's schema when it does not exist; the records are appended
// after the ones it holds. Copy it into the program's folder as barlog.db to browse it.

#include "largedb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a large collection into a local Barlog database."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the SQLite file (created when missing)"));
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("records to write (100000)"),
                                     QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("days they spread over (30)"),
                                  QStringLiteral("d"), QStringLiteral("30"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("first day, YYYY-MM-DD (the last day is today)"),
                                   QStringLiteral("date"));
    const QCommandLineOption texts(QStringLiteral("texts"), QStringLiteral("which set of random texts (26)"),
                                   QStringLiteral("k"), QStringLiteral("26"));
    parser.addOptions({records, days, start, texts});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    largedb::Plan plan;
    bool ok = true;
    plan.records = parser.value(records).toInt(&ok);
    if (!ok || plan.records < 0) parser.showHelp(2);
    plan.days = parser.value(days).toInt(&ok);
    if (!ok || plan.days < 1) parser.showHelp(2);
    plan.textSet = parser.value(texts).toUInt(&ok);
    if (!ok) parser.showHelp(2);
    const QDate first = parser.isSet(start) ? QDate::fromString(parser.value(start), Qt::ISODate)
                                            : QDate::currentDate().addDays(1 - plan.days);
    if (!first.isValid()) parser.showHelp(2);
    plan.start = QDateTime(first, QTime(0, 0));

    QElapsedTimer timer;
    timer.start();
    try {
        const int written = largedb::WriteLocalFile(parser.positionalArguments().front(), plan, [](int n) {
            std::fprintf(stderr, "\r%d", n);
            return true;
        });
        std::fprintf(stderr, "\r%d records over %d days from %s in %.1f s\n", written, plan.days,
                     qPrintable(first.toString(Qt::ISODate)), double(timer.elapsed()) / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nlargedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
