/*
 * Gathers the facts on which the state folders are chosen, and makes the chosen per-user places
 * ready. Facts is called first, since the StateFolders given to Prepare are decided from its
 * result. Prepare creates the folders and, when no database exists yet, builds one from the schema
 * file. Failures come back as false with a text in error.
 */
#include "statesystem.h"

#include "databaseerror.h"
#include "sqlscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The shipped schema is a few hundred bytes; anything far larger is not the schema.
constexpr qint64 kSchemaLimit = 64 * 1024;

QString Environment(const char* name) { return QFile::decodeName(qgetenv(name)); }

QString PasswordHome()
{
    const struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
}

// Creates folder and its missing parents; the folders it makes are the user's alone.
bool MakeUserFolder(const QString& folder)
{
    QStringList missing;
    QString f = QDir::cleanPath(folder);
    // Climbs to the nearest existing folder, putting parents first: with only /home/u present,
    // /home/u/.local/share yields /home/u/.local, then /home/u/.local/share.
    while (!f.isEmpty() && f != u'/' && !QFileInfo::exists(f)) {
        missing.prepend(f);
        f = QFileInfo(f).path();
    }
    for (const QString& m : missing)
        if (::mkdir(QFile::encodeName(m).constData(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is tolerated because another process may have made the folder meanwhile; this test
    // still fails when a plain file holds the name.
    return QFileInfo(folder).isDir();
}

bool ReadSchema(const QString& file, QString* text, QString* error)
{
    QFileInfo info(file);
    QFile f(file);
    if (!info.isFile() || info.size() > kSchemaLimit || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the schema %1").arg(file);
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}

// Builds the database in a file beside the target and renames it into place, so that a failed
// or interrupted first start leaves no half database behind.
bool CreateDatabase(const QString& file, const QString& schema, QString* error)
{
    // Being in the target's folder keeps the rename within one file system, and the random suffix
    // keeps simultaneous first starts apart.
    const QString temp = file + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate());
    const QString name = QStringLiteral("barlog-create-%1").arg(QRandomGenerator::global()->generate());
    bool ok = true;
    {
        // The block ends the life of the handle and its queries before removeDatabase, which
        // expects the connection to be unused.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        ok = db.open();
        if (!ok) *error = DatabaseErrorText(db.lastError(), db);
        for (const QString& statement : SqlScriptStatements(schema)) {
            if (!ok) break;
            QSqlQuery q(db);
            ok = q.exec(statement);
            if (!ok) *error = DatabaseErrorText(q.lastError(), db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // QFile::rename does not overwrite, so a database that appeared in the meantime is kept and
    // used.
    if (ok && !QFile::rename(temp, file)) {
        ok = QFileInfo::exists(file);  // another instance of Barlog was quicker
        if (!ok) *error = QStringLiteral("cannot create %1").arg(file);
    }
    // Clears the leftover of a failed or overtaken build; after a successful rename there is
    // nothing under this name.
    QFile::remove(temp);
    return ok;
}

}  // namespace

StateFacts StateSystem::Facts(const QString& appFolder) const
{
    StateFacts facts;
    facts.programFolderWritable = ::access(QFile::encodeName(appFolder).constData(), W_OK) == 0;
    facts.programFolderShared = QFileInfo(appFolder + QString::fromLatin1(kSharedFolderMarker)).isFile();
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    facts.home = Environment("HOME");
    if (facts.home.isEmpty()) facts.home = PasswordHome();
    return facts;
}

bool StateSystem::Prepare(const StateFolders& folders, const QString& schemaFile, QString* error) const
{
    if (!folders.perUser) return true;
    if (folders.databaseFile.isEmpty()) {
        *error = QStringLiteral("neither XDG_DATA_HOME nor a home folder is known");
        return false;
    }
    QStringList needed = {QFileInfo(folders.databaseFile).path()};
    // A relative settings file lies in the current folder, which needs no creating.
    if (QFileInfo(folders.settingsFile).isAbsolute()) needed << QFileInfo(folders.settingsFile).path();
    for (const QString& folder : needed) {
        if (!MakeUserFolder(folder)) {
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    // An existing database is left untouched, and the schema file is not even read.
    if (QFileInfo::exists(folders.databaseFile)) return true;
    QString schema;
    return ReadSchema(schemaFile, &schema, error) && CreateDatabase(folders.databaseFile, schema, error);
}
