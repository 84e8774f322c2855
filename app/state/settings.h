#pragma once
// The program's settings: section "DB" of barlog.ini, every key with its default in one table.
//
// Each read and each write opens the file once, as IniFile does; nothing is cached, so a value
// read twice is read from the file twice.

#include "inifile.h"

#include <QFileInfo>
#include <QString>

class Settings {
public:
    enum class Key { NetWork, DataBaseName, HostName, UserName, Password };

    // The settings file is looked up by its bare name, in the current folder.
    static constexpr const char* kFileName = "barlog.ini";
    static constexpr const char* kSection = "DB";

    // A bare name is looked up in the current folder, which others may share: there only a file
    // of the user's own that no one else may change is used (IniFile::SetOwnFileOnly).
    explicit Settings(const QString& fileName = QString::fromLatin1(kFileName)) { SetFileName(fileName); }

    static QString Name(Key key);
    static QString Default(Key key);

    // The key's value, or its default when the file or the key is missing.
    QString Read(Key key) const;
    void Write(Key key, const QString& value) const;

    // Network mode only when the value is exactly "1": " 1" or "true" mean local mode.
    bool NetWork() const { return Read(Key::NetWork) == QLatin1String("1"); }
    void WriteNetWork(bool network) const { Write(Key::NetWork, network ? QStringLiteral("1") : QStringLiteral("0")); }

    const IniFile& File() const { return file_; }
    void SetFileName(const QString& fileName)
    {
        file_.SetFileName(fileName);
        file_.SetOwnFileOnly(QFileInfo(fileName).isRelative());
    }
    // Why the settings file in the current folder was not used; "" when it was, or was missing.
    const QString& Ignored() const { return file_.Ignored(); }

private:
    IniFile file_;
};
