#pragma once
// Shared pieces of the Barlog tests: a private current folder (the settings file lives there),
// local databases made from the shipped schema, and fresh Firebird databases on the test server.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

// Switches the current folder to a fresh temporary one for its lifetime.
class ScopedCurrentDir {
public:
    ScopedCurrentDir();
    ~ScopedCurrentDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }
    // Writes the bytes to a file of the folder.
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Creates barlog.db with the local schema in folder (which gets a trailing "/" in the result).
QString CreateLocalDatabase(const QString& folder);

// Runs statements on a SQLite file outside the window; fails the test on an error.
void ExecSqlite(const QString& file, const QStringList& statements);

struct FirebirdServer {
    QString host;  // "127.0.0.1/3055"
    QString dir;   // where test databases may be created
    QString user;
    QString password;
};

// The test server from the environment, or empty when it is not configured.
std::optional<FirebirdServer> TestFirebirdServer();
// Whether a missing server must fail the test instead of skipping it.
bool FirebirdRequired();
// Creates a fresh database with the network schema under the server's folder; returns its path.
QString CreateFirebirdDatabase(const FirebirdServer& server, const QString& name);

// A connection of its own to a test database, as another program would hold it: it reads what
// the program wrote and prepares what the program finds. Fails the test program on any error.
class SecondConnection {
public:
    SecondConnection(const QString& driver, const QString& host, const QString& database, const QString& user = {},
                     const QString& password = {});
    static SecondConnection Local(const QString& file) { return SecondConnection(QStringLiteral("QSQLITE"), {}, file); }
    static SecondConnection Network(const FirebirdServer& server, const QString& database)
    {
        return SecondConnection(QStringLiteral("QIBASE"), server.host, database, server.user, server.password);
    }
    ~SecondConnection();
    SecondConnection(const SecondConnection&) = delete;
    SecondConnection& operator=(const SecondConnection&) = delete;

    QSqlDatabase Database() const { return QSqlDatabase::database(name_, false); }
    QString Name() const { return name_; }
    QList<QSqlRecord> Rows(const QString& sql) const;
    void Exec(const QString& sql) const;

private:
    QString name_;
};

// The barlog.ini text that selects network mode on the given database.
QByteArray NetworkSettings(const FirebirdServer& server, const QString& databasePath);

// Skips (or, under CI=true, fails) the current test when no Firebird server is configured.
#define REQUIRE_FIREBIRD(var)                                                                                          \
    const std::optional<FirebirdServer> var##Opt = TestFirebirdServer();                                               \
    if (!var##Opt) {                                                                                                   \
        if (FirebirdRequired()) QFAIL("BARLOG_TEST_FB_* are not set, and CI=true requires the network tests");         \
        QSKIP("no Firebird test server (set BARLOG_TEST_FB_HOST/_DIR/_USER/_PASSWORD)");                               \
    }                                                                                                                  \
    const FirebirdServer& var = *var##Opt

// A TCP relay on 127.0.0.1 in front of a server port, for the server "going away" under a
// connected client: Cut() drops every relayed connection and refuses new ones until Resume().
class TcpRelay {
public:
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    int Port() const { return port_; }
    void Cut();
    void Resume();

private:
    void Run();
    void Wake();

    int targetPort_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<int> cutRequests_{0};
    std::thread thread_;
};
