/*
 * Gives tests their surroundings: a temporary current folder, SQLite databases built from the
 * program's schema, Firebird databases made by a script, a second database connection and a TCP
 * relay that can cut its connections. Set-up steps that fail end the test program through qFatal
 * instead of returning an error. The relay moves its data on a thread of its own, and other
 * threads steer it through flags and a wake-up pipe.
 */
#include "testsupport.h"
#include "sqlscript.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The old folder is read in the initialiser list, before the body switches away from it.
ScopedCurrentDir::ScopedCurrentDir() : previous_(QDir::currentPath())
{
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path())) qFatal("cannot switch to a temporary current folder");
}

ScopedCurrentDir::~ScopedCurrentDir() { QDir::setCurrent(previous_); }

void ScopedCurrentDir::Write(const QString& name, const QByteArray& bytes) const
{
    QFile f(File(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

// A file that cannot be opened gives an empty array, the same as an empty file; Write, in
// contrast, ends the program.
QByteArray ScopedCurrentDir::Read(const QString& name) const
{
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

static QStringList SchemaStatements(const QString& file)
{
    QFile f(QStringLiteral(BARLOG_SOURCE_DIR "/app/schema/") + file);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read schema %s", qPrintable(f.fileName()));
    return SqlScriptStatements(QString::fromUtf8(f.readAll()));
}

// Runs the statements in list order on a connection of its own and opens no transaction around
// them. The first one that fails ends the program.
void ExecSqlite(const QString& file, const QStringList& statements)
{
    // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before removeDatabase, which
    // the inner block ensures. The random name keeps clear of other open connections.
    const QString name = QStringLiteral("test-exec-%1").arg(QRandomGenerator::global()->generate());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) qFatal("cannot open %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s)) qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Returns the folder, not the file, with a slash at its end: "/tmp/x" comes back as "/tmp/x/" and
// the database is "/tmp/x/barlog.db".
QString CreateLocalDatabase(const QString& folder)
{
    QString f = folder.endsWith(u'/') ? folder : folder + u'/';
    ExecSqlite(f + QStringLiteral("barlog.db"), SchemaStatements(QStringLiteral("sqlite.sql")));
    return f;
}

// Host, folder and user must all be set, otherwise there is no server to test with. An empty
// password is let through.
std::optional<FirebirdServer> TestFirebirdServer()
{
    FirebirdServer s{qEnvironmentVariable("BARLOG_TEST_FB_HOST"), qEnvironmentVariable("BARLOG_TEST_FB_DIR"),
                     qEnvironmentVariable("BARLOG_TEST_FB_USER"), qEnvironmentVariable("BARLOG_TEST_FB_PASSWORD")};
    if (s.host.isEmpty() || s.dir.isEmpty() || s.user.isEmpty()) return std::nullopt;
    return s;
}

// Only the exact value "true" counts; "1" does not.
bool FirebirdRequired() { return qEnvironmentVariable("CI") == u"true"; }

namespace {
// Test databases go when the test program ends; the server keeps no file open once detached.
struct CreatedDatabases {
    QStringList paths;
    // Runs during static destruction and removes the files through the local file system, so the
    // server's folder must be reachable under the same path from the test program.
    ~CreatedDatabases()
    {
        for (const QString& p : paths) QFile::remove(p);
    }
};
CreatedDatabases createdDatabases;
}  // namespace

// The process id and a random number padded to eight hex digits (0x1a2b becomes 00001a2b) keep
// parallel test programs from sharing a file.
QString CreateFirebirdDatabase(const FirebirdServer& server, const QString& name)
{
    QDir().mkpath(server.dir);
    const QString path = QStringLiteral("%1/%2-%3-%4.fdb")
                             .arg(server.dir, name)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    QFile::remove(path);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FB_USER"), server.user);
    env.insert(QStringLiteral("FB_PASSWORD"), server.password);
    p.setProcessEnvironment(env);
    // With both channels merged, the failure message below also shows what the script wrote to its
    // error output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(BARLOG_SOURCE_DIR "/scripts/create-firebird-db.sh"), {server.host + u':' + path});
    // The script has two minutes; running out of time, a crash and a non-zero exit code all count
    // as failure.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("create-firebird-db.sh failed: %s", p.readAll().constData());
    createdDatabases.paths << path;
    return path;
}

QByteArray NetworkSettings(const FirebirdServer& server, const QString& databasePath)
{
    return QStringLiteral("[DB]\nNetWork=1\nHostName=%1\nDataBaseName=%2\nUserName=%3\nPassword=%4\n")
        .arg(server.host, databasePath, server.user, server.password)
        .toUtf8();
}

SecondConnection::SecondConnection(const QString& driver, const QString& host, const QString& database,
                                   const QString& user, const QString& password)
    : name_(QStringLiteral("second-%1").arg(QRandomGenerator::global()->generate()))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
    db.setHostName(host);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    if (!db.open()) qFatal("cannot open %s: %s", qPrintable(database), qPrintable(db.lastError().text()));
}

// Passing false fetches the connection without opening it again. The temporary handle is gone at
// the end of that statement, before removeDatabase runs.
SecondConnection::~SecondConnection()
{
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

QList<QSqlRecord> SecondConnection::Rows(const QString& sql) const
{
    QList<QSqlRecord> rows;
    QSqlQuery q(Database());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next()) rows << q.record();
    return rows;
}

void SecondConnection::Exec(const QString& sql) const
{
    QSqlQuery q(Database());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// ---------------------------------------------------------------------------------------------
// TcpRelay

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// Listens on the loopback address only. Port 0 lets the system choose a free port, which
// getsockname then reports. The thread starts last because Run uses the listener and the pipe at
// once.
TcpRelay::TcpRelay(int targetPort) : targetPort_(targetPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("TcpRelay: cannot listen");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
}

// The order matters: the flag is set before the wake-up so that the loop sees it, and the
// descriptors are closed only after join, when Run no longer polls them.
TcpRelay::~TcpRelay()
{
    stop_ = true;
    Wake();
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

// The result can be ignored: the pipe does not block, and if it is full, the bytes waiting in it
// wake the poll anyway.
void TcpRelay::Wake()
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
}

// New connections are refused before the old ones are dropped, so a client that reconnects at once
// does not slip through. Returns only after the relay thread has reset the counter, so that thread
// must be running.
void TcpRelay::Cut()
{
    refusing_ = true;
    ++cutRequests_;
    Wake();
    // Wait until the relay thread has dropped the connections.
    while (cutRequests_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Needs no wake-up, since the flag is read at each accept. Connections that were cut stay closed;
// clients have to connect again.
void TcpRelay::Resume() { refusing_ = false; }

void TcpRelay::Run()
{
    struct Pair {
        int a, b;  // client side, server side
    };
    std::vector<Pair> pairs;
    // Closing one side always closes the other. The -1 marks the pair as dead until erase_if
    // removes it, and keeps its descriptors from being used again.
    auto closePair = [](Pair& p) {
        ::close(p.a);
        ::close(p.b);
        p.a = p.b = -1;
    };
    while (!stop_) {
        // The pairs belong to this thread alone, so Cut asks for the closing instead of doing it.
        // The counter is reset last, because Cut returns as soon as it reads 0.
        if (cutRequests_ > 0) {
            for (Pair& p : pairs) closePair(p);
            pairs.clear();
            cutRequests_ = 0;
        }
        // Built anew on each pass, because pairs come and go between polls.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.a, POLLIN, 0});
            fds.push_back({p.b, POLLIN, 0});
        }
        // The 500 ms limit lets the loop look at its flags even without a wake-up. A failed poll,
        // for example one interrupted by a signal, starts the pass again.
        if (::poll(fds.data(), fds.size(), 500) < 0) continue;
        if (fds[0].revents) {
            char buf[64];
            // Empties the pipe so that old wake-ups do not end the next poll; the read end does
            // not block, so the loop stops once nothing is left.
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // A refused client is accepted first and then closed, so it sees a connection that
                // ends rather than a failed connect.
                if (refusing_) {
                    ::close(client);
                } else {
                    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in addr{};
                    addr.sin_family = AF_INET;
                    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    addr.sin_port = htons(static_cast<uint16_t>(targetPort_));
                    if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                        pairs.push_back({client, server});
                    } else {
                        ::close(client);
                        if (server >= 0) ::close(server);
                    }
                }
            }
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            for (const auto& [from, to, index] : {std::tuple{p.a, p.b, 2 + 2 * i}, std::tuple{p.b, p.a, 3 + 2 * i}}) {
                if (p.a < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                const ssize_t n = ::read(from, buf, sizeof buf);
                // 0 is the end of the stream and a negative value an error; both end the pair.
                bool ok = n > 0;
                // A write may take only part of the data: of 1000 bytes it may accept 600, then
                // off is 600 and the next round sends the other 400.
                for (ssize_t off = 0; ok && off < n;) {
                    const ssize_t w = ::write(to, buf + off, n - off);
                    ok = w > 0;
                    off += w > 0 ? w : 0;
                }
                if (!ok) closePair(p);
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.a < 0; });
    }
    for (Pair& p : pairs) closePair(p);
}
