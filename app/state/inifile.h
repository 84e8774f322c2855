#pragma once
// A settings file in the plain INI format: "[Section]" headers and "Key=Value" lines, sections
// and keys matched without regard to case, values UTF-8.
//
// Each call opens the file, does one read or one write and closes it again. A write rewrites
// only the line of its key (or adds that line, or the section) and keeps every other byte of
// the file as it was: comments, other sections, blank lines and line ends. QSettings would
// rewrite the whole file, which loses comments and the operator's own layout.
//
// Values are taken as they stand after the "=": "NetWork= 1" reads as " 1", not "1".
// A missing file reads as empty (defaults apply) and is created by the first write.
// A file that exists but cannot be read or written raises BarlogError.

#include <QByteArray>
#include <QString>

class IniFile {
public:
    explicit IniFile(QString fileName = {}) : fileName_(std::move(fileName)) {}

    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    const QString& FileName() const { return fileName_; }

    // Only a file of the user's own that no one else may change is used: one in a folder that
    // others share (the current folder may be /tmp) could have been put there by anyone. Another
    // file reads as missing, and writing it raises BarlogError; Ignored() says why.
    void SetOwnFileOnly(bool on) { ownFileOnly_ = on; }
    // Why the last read found the file unfit; "" when it was used or missing.
    const QString& Ignored() const { return ignored_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value) const;

    // The text-level operations, for callers that already hold the file's bytes.
    static bool Find(const QByteArray& content, const QString& section, const QString& key, QString* value);
    static QByteArray Replace(const QByteArray& content, const QString& section, const QString& key,
                              const QString& value);

private:
    QString fileName_;
    bool ownFileOnly_ = false;
    mutable QString ignored_;
};
