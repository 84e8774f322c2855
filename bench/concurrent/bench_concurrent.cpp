// Several workstations storing into one database at the same moment, each a process of its own
// running the real window's store step (add_to_db with a picture of a capture's size and its scan
// details), for 1, 2, 4 and 8 workstations: captures per second over all of them, and the
// latency of one store step (write and commit) as median and 99th percentile.
//
// Network mode needs a Firebird server: BARLOG_TEST_FB_HOST ("127.0.0.1/3055"), BARLOG_TEST_FB_DIR,
// BARLOG_TEST_FB_USER, BARLOG_TEST_FB_PASSWORD (scripts/firebird-server.sh start); without them
// only the local file (one barlog.db shared by every workstation) is measured.
//   bench_concurrent [STORES_PER_WORKSTATION (default 200)]

#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Result {
    double capturesPerSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
    int errors = 0;
};

struct Worker {
    QTemporaryDir cwd;
    QProcess process;
    QByteArray output;
};

double Percentile(std::vector<qint64>& ns, double p)
{
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    const size_t i = std::min(ns.size() - 1, static_cast<size_t>(p * static_cast<double>(ns.size() - 1) + 0.5));
    return static_cast<double>(ns[i]) / 1e6;
}

Result Run(int workstations, int stores, const QString& programFolder, const QByteArray& settings)
{
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < workstations; ++i) {
        auto w = std::make_unique<Worker>();
        if (!settings.isEmpty()) {
            QFile ini(w->cwd.filePath(QStringLiteral("barlog.ini")));
            if (!ini.open(QIODevice::WriteOnly)) qFatal("cannot write barlog.ini");
            ini.write(settings);
        }
        w->process.setWorkingDirectory(w->cwd.path());
        w->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        w->process.start(QStringLiteral(WORKSTATION),
                         {programFolder, QStringLiteral("store"), QString::number(stores), QString::number(i + 1)});
        workers.push_back(std::move(w));
    }
    for (auto& w : workers)
        while (!w->output.contains("ready\n")) {
            if (!w->process.waitForReadyRead(120000)) qFatal("a workstation did not start");
            w->output += w->process.readAllStandardOutput();
        }
    QElapsedTimer wall;
    wall.start();
    for (auto& w : workers) {
        w->process.write("go\n");
        w->process.waitForBytesWritten();
    }
    std::vector<qint64> latencies;
    Result r;
    for (auto& w : workers) {
        if (!w->process.waitForFinished(-1)) qFatal("a workstation did not finish");
        w->output += w->process.readAllStandardOutput();
        for (const QByteArray& line : w->output.split('\n')) {
            if (line.startsWith("latency_ns:"))
                for (const QByteArray& v : line.mid(11).simplified().split(' ')) latencies.push_back(v.toLongLong());
            if (line.startsWith("error: ")) {
                ++r.errors;
                if (r.errors == 1) std::fprintf(stderr, "%s\n", line.constData());
            }
        }
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    r.capturesPerSecond = static_cast<double>(workstations * stores) / seconds;
    r.medianMs = Percentile(latencies, 0.5);
    r.p99Ms = Percentile(latencies, 0.99);
    return r;
}

void Report(const char* backEnd, int workstations, const Result& r)
{
    std::printf("%-8s %12d %14.1f %12.2f %12.2f %8d\n", backEnd, workstations, r.capturesPerSecond, r.medianMs, r.p99Ms,
                r.errors);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int stores = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("%d stores per workstation\n%-8s %12s %14s %12s %12s %8s\n", stores, "back end", "workstations",
                "captures/s", "median ms", "p99 ms", "errors");
    const std::optional<FirebirdServer> server = TestFirebirdServer();
    for (int n : {1, 2, 4, 8}) {
        if (server) {
            QTemporaryDir bin;
            const QString path = CreateFirebirdDatabase(*server, QStringLiteral("bench-concurrent-%1").arg(n));
            Report("network", n, Run(n, stores, bin.path() + u'/', NetworkSettings(*server, path)));
        }
        QTemporaryDir bin;
        const QString folder = CreateLocalDatabase(bin.path());
        Report("local", n, Run(n, stores, folder, {}));
    }
    if (!server) std::printf("(no Firebird server configured: network mode not measured)\n");
    return 0;
}
