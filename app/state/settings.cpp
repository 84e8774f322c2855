/*
 * Ties each key to its name in the file and its default through one table, and leaves the file
 * work to IniFile under one fixed section.
 */
#include "settings.h"

namespace {

struct KeyEntry {
    Settings::Key key;
    const char* name;
    const char* defaultValue;
};

// Every Key needs a row: Entry falls back to the first one, so a key without a row would read and
// write NetWork.
constexpr KeyEntry kKeys[] = {
    {Settings::Key::NetWork, "NetWork", "0"},
    {Settings::Key::DataBaseName, "DataBaseName", "c:\\barlog\\barlog.db"},
    {Settings::Key::HostName, "HostName", "localhost"},
    {Settings::Key::UserName, "UserName", "SYSDBA"},
    {Settings::Key::Password, "Password", ""},
};

const KeyEntry& Entry(Settings::Key key)
{
    for (const KeyEntry& e : kKeys)
        if (e.key == key) return e;
    return kKeys[0];  // unreachable: every Key has a row
}

}  // namespace

QString Settings::Name(Key key) { return QString::fromLatin1(Entry(key).name); }

QString Settings::Default(Key key) { return QString::fromUtf8(Entry(key).defaultValue); }

QString Settings::Read(Key key) const
{
    return file_.ReadString(QString::fromLatin1(kSection), Name(key), Default(key));
}

void Settings::Write(Key key, const QString& value) const
{
    file_.WriteString(QString::fromLatin1(kSection), Name(key), value);
}
