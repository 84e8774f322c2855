/*
 * Gives the tests throwaway surroundings: a temporary current folder, a SQLite file built from the
 * shipped schema, and a Firebird database made by a script on the server that the environment
 * names. Set-up that fails ends the test program through qFatal, so callers have no error to
 * check. A network test chains the calls: the server first, then the database path made on it,
 * then the settings text carrying both to the program.
 */
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

ScopedCurrentDir::ScopedCurrentDir() : previous_(QDir::currentPath())
{
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
        qFatal("cannot switch to a temporary current folder");
}

// Leaves the folder before the member holding it is destroyed, since a directory still in use as
// the current one may not be removable.
ScopedCurrentDir::~ScopedCurrentDir() { QDir::setCurrent(previous_); }

void ScopedCurrentDir::Write(const QString& name, const QByteArray& bytes) const
{
    QFile f(File(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

// A file that cannot be opened and an empty file both come back as an empty array.
QByteArray ScopedCurrentDir::Read(const QString& name) const
{
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

static QStringList SchemaStatements(const QString& file)
{
    QFile f(QStringLiteral(BARLOG_SOURCE_DIR "/app/schema/") + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read schema %s", qPrintable(f.fileName()));
    QStringList statements;
    QStringList lines;
    // Comment lines go before the split, so a semicolon inside one cannot cut a statement in two.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            lines << line;
    for (const QString& s : lines.join(u'\n').split(u';'))
        if (!s.trimmed().isEmpty())
            statements << s.trimmed();
    return statements;
}

void ExecSqlite(const QString& file, const QStringList& statements)
{
    // A random name keeps this connection apart from the others open in the process.
    const QString name = QStringLiteral("test-exec-%1").arg(QRandomGenerator::global()->generate());
    {
        // The handle and its queries live in an inner block, because Qt requires them gone before
        // removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString CreateLocalDatabase(const QString& folder)
{
    QString f = folder.endsWith(u'/') ? folder : folder + u'/';
    ExecSqlite(f + QStringLiteral("barlog.db"), SchemaStatements(QStringLiteral("sqlite.sql")));
    return f;
}

std::optional<FirebirdServer> TestFirebirdServer()
{
    FirebirdServer s{qEnvironmentVariable("BARLOG_TEST_FB_HOST"), qEnvironmentVariable("BARLOG_TEST_FB_DIR"),
                     qEnvironmentVariable("BARLOG_TEST_FB_USER"), qEnvironmentVariable("BARLOG_TEST_FB_PASSWORD")};
    // An empty password is accepted; the other three must be set.
    if (s.host.isEmpty() || s.dir.isEmpty() || s.user.isEmpty())
        return std::nullopt;
    return s;
}

bool FirebirdRequired() { return qEnvironmentVariable("CI") == u"true"; }

QString CreateFirebirdDatabase(const FirebirdServer& server, const QString& name)
{
    QDir().mkpath(server.dir);
    // The process id and eight hex digits keep parallel runs apart, as in
    // compare-4321-0000beef.fdb.
    const QString path = QStringLiteral("%1/%2-%3-%4.fdb")
                             .arg(server.dir, name)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    QFile::remove(path);
    QProcess p;
    // Starting from the system environment keeps PATH for the script; the credentials stay off its
    // command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FB_USER"), server.user);
    env.insert(QStringLiteral("FB_PASSWORD"), server.password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(BARLOG_SOURCE_DIR "/scripts/create-firebird-db.sh"),
            {server.host + u':' + path});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("create-firebird-db.sh failed: %s", p.readAll().constData());
    return path;
}

QByteArray NetworkSettings(const FirebirdServer& server, const QString& databasePath)
{
    return QStringLiteral("[DB]\nNetWork=1\nHostName=%1\nDataBaseName=%2\nUserName=%3\nPassword=%4\n")
        .arg(server.host, databasePath, server.user, server.password)
        .toUtf8();
}
