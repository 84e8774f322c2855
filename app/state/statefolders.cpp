#include "statefolders.h"

#include "settings.h"

namespace {

const QString kSettingsName = QString::fromLatin1(Settings::kFileName);
const QString kDatabaseName = QStringLiteral("barlog.db");

// $XDG_..._HOME when it names an absolute path, else home followed by the fallback; empty when
// neither is known.
QString BaseFolder(const QString& variable, const QString& home, const QString& fallback)
{
    if (variable.startsWith(u'/')) return variable;
    return home.startsWith(u'/') ? home + fallback : QString();
}

}  // namespace

StateFolders LocateStateFolders(const QString& appFolder, const StateFacts& facts)
{
    StateFolders out;
    if (facts.programFolderWritable && !facts.programFolderShared) {
        out.settingsFile = kSettingsName;
        out.databaseFile = appFolder + kDatabaseName;
        return out;
    }
    out.perUser = true;
    const QString data = BaseFolder(facts.xdgDataHome, facts.home, QStringLiteral("/.local/share"));
    const QString config = BaseFolder(facts.xdgConfigHome, facts.home, QStringLiteral("/.config"));
    if (!data.isEmpty()) out.databaseFile = data + QStringLiteral("/barlog/") + kDatabaseName;
    // Without any home the current folder is the one place left that the user chose.
    out.settingsFile = config.isEmpty() ? kSettingsName : config + QStringLiteral("/barlog/") + kSettingsName;
    return out;
}
