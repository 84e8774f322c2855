#pragma once
// A file that could not be written, told the way the operator reads it: what was being written,
// the cause in Russian as the failing system call reported it ("нет места на диске") and the
// folder the file was to go into. Every writer of the programs raises it, so that a full disk
// reads the same wherever it strikes.

#include <QString>

#include <stdexcept>

namespace files {

// The cause of a failed file operation in the operator's language, in the manner of strerror:
// "нет места на диске" for ENOSPC. A code without a text of its own keeps the system's text.
QString CauseText(int errnum);

// The absolute folder a file is (or was to be) written into.
QString FolderOf(const QString& path);

class WriteError : public std::runtime_error {
public:
    // what: what was being written ("не удалось записать файл настроек"); folder: where.
    WriteError(const QString& what, int errnum, const QString& folder);
    int Errno() const { return errnum_; }
    const QString& Folder() const { return folder_; }

private:
    int errnum_;
    QString folder_;
};

// "<what>: <cause>: <folder>".
QString WriteErrorText(const QString& what, int errnum, const QString& folder);

}  // namespace files
