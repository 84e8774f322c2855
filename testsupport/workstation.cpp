// One workstation of a shared database, as its own process: the real window over the settings in
// the current folder and the program folder given, started and then held until the driver says
// "go" on standard input, so that several of them begin at the same moment.
//
//   workstation FOLDER capture N TAG   N scans typed into the input page as a scanner types them
//   workstation FOLDER store N TAG     N store steps of a ready picture, each one timed
//   workstation FOLDER browse          today's records selected and a report prepared over them,
//                                      then selected again and left on the screen until "stop"
//   workstation FOLDER compare         the comparison of today's scans and a mark saved, likewise
//
// It prints "ready" once the window stands, then one line per error box ("error: TEXT | DETAILS"),
// for "store" one line "latency_ns: ..." and at the end "done rounds=R stored=S errors=E".

#include "codefont.h"
#include "comparisonpage.h"
#include "comparisonstore.h"
#include "componentfixture.h"
#include "mainwindow.h"
#include "picture.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QtTest>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Typed like a keyboard-emulating scanner: one key event per character, Enter at the end.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(w, Qt::Key_Return);
}

// One line of standard input, read byte by byte: a buffered reader could swallow the "stop"
// that follows "go" and leave nothing for StopAsked to see.
std::string ReadLine()
{
    std::string line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

bool StopAsked()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return poll(&in, 1, 0) > 0;
}

// A picture of the size a capture draws, as the input page leaves it in the stream.
QByteArray TypicalPicture()
{
    QImage image(520, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int x = 0; x < image.width(); x += 6) p.fillRect(x, 0, 3, image.height(), Qt::black);
    return capture::SaveMonoBmp(image);
}

// Today, the whole day, in every range picker (the selections and the comparison read today).
void SelectToday(TForm1& form)
{
    const QDate today = QDate::currentDate();
    for (QDateTimeEdit* from : {form.DateTimePicker1, form.DateTimePicker3, form.ComparisonTab->From})
        from->setDateTime(QDateTime(today, QTime(0, 0)));
    for (QDateTimeEdit* to : {form.DateTimePicker2, form.DateTimePicker4, form.ComparisonTab->To})
        to->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: workstation FOLDER capture|store|browse|compare [N TAG]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString role = QString::fromLatin1(argv[2]);
    const int count = argc > 3 ? std::atoi(argv[3]) : 0;
    const QString tag = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("0");

    ComponentFixture component;
    capture::EnsureCodeFont(QStringLiteral(BARLOG_FONT_DIR "/"));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form)) std::fprintf(stderr, "workstation: the window did not become active\n");
    SelectToday(form);
    dialogs.Clear();  // the start-up messages are the start-up test's business

    std::cout << "ready" << std::endl;
    ReadLine();  // "go"

    int rounds = 0;
    std::vector<qint64> latencies;
    if (role == QLatin1String("capture")) {
        for (; rounds < count; ++rounds) {
            form.Edit8->setFocus();
            form.Edit8->selectAll();
            Type(form.Edit8, QStringLiteral("workstation %1").arg(tag));
            Type(form.Edit1,
                 QStringLiteral("46%1%2").arg(tag.toInt(), 3, 10, QChar(u'0')).arg(rounds, 6, 10, QChar(u'0')));
            Type(form.Edit2, QStringLiteral("0104607%1%2215Kj8fG workstation %1 scan %2").arg(tag).arg(rounds));
        }
    } else if (role == QLatin1String("store")) {
        const QByteArray picture = TypicalPicture();
        form.Edit8->setText(QStringLiteral("workstation %1").arg(tag));
        form.Edit1->setText(QStringLiteral("4607001234567"));
        form.Edit2->setText(QStringLiteral("0104607001234567215Kj8fG workstation %1").arg(tag));
        latencies.reserve(static_cast<size_t>(count));
        for (; rounds < count; ++rounds) {
            form.PendingScan = ScanDetails{compare::ScanTiming{40, 24}, QStringLiteral("reads")};
            form.PictureStream = std::make_unique<QBuffer>();
            form.PictureStream->open(QIODevice::ReadWrite);
            form.PictureStream->write(picture);
            QElapsedTimer timer;
            timer.start();
            form.Guarded([&] { form.add_to_db(); });
            latencies.push_back(timer.nsecsElapsed());
        }
    } else if (role == QLatin1String("browse")) {
        const bool network = form.NetworkMode();
        const auto select = [&] {
            if (network)
                form.BitBtn1Click();
            else
                form.BitBtn5Click();
        };
        // Printing: the report walks every selected row, as the preview does before it shows.
        form.Guarded([&] {
            select();
            report::Report& report = network ? *form.frReport1 : *form.frReport2;
            report.LoadFromFile(form.AppFolder +
                                (network ? QStringLiteral("template.lrf") : QStringLiteral("template2.lrf")));
            report.Prepare();
        });
        ++rounds;
        // Browsing: a fresh selection, its grid holding its first rows with the statement open, as
        // an operator leaves it on the screen, until the others are done.
        form.Guarded(select);
        for (; !StopAsked(); ++rounds) {
            QCoreApplication::processEvents();
            ::usleep(20000);
        }
    } else if (role == QLatin1String("compare")) {
        for (; !StopAsked(); ++rounds) {
            form.ComparisonTab->CompareClick();
            form.Guarded([&] {
                ComparisonStore::SaveMark(form.ComparisonTab->Database(), QStringLiteral("4607001234567"),
                                          QStringLiteral("reference %1").arg(rounds));
            });
            QCoreApplication::processEvents();
        }
    } else {
        std::fprintf(stderr, "unknown role %s\n", argv[2]);
        return 2;
    }

    for (const RecordingDialogs::Entry& e : dialogs.entries)
        if (e.kind == RecordingDialogs::Kind::Error)
            std::cout << "error: " << e.text.simplified().toStdString() << " | " << e.details.simplified().toStdString()
                      << std::endl;
    if (!latencies.empty()) {
        std::cout << "latency_ns:";
        for (qint64 ns : latencies) std::cout << ' ' << ns;
        std::cout << std::endl;
    }
    std::cout << "done rounds=" << rounds << " stored=" << dialogs.Messages().count(QStringLiteral("Записали"))
              << " errors=" << dialogs.Errors().size() << std::endl;
    return 0;
}
