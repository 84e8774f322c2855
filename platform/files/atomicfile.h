#pragma once
// A file written whole or not at all: the bytes go into a new file beside the target, which
// Commit() flushes to the disk and renames over the target. Until then the target keeps its old
// content; a failure, or a file never committed, removes the new file again, so nothing is left
// behind. Every failing call is remembered with its cause, and Commit() (or Begin()) raises
// WriteError naming it and the folder.
//
// A QIODevice, so that streams and painters (QDataStream, QPdfWriter) write into it as into a
// file; it keeps the target's permissions and writes through a link to the linked file, as an
// editor saving the file would.

#include "filecalls.h"
#include "writeerror.h"

#include <QIODevice>
#include <QString>

namespace files {

class AtomicFile : public QIODevice {
public:
    // what: the failure's opening words, e.g. "не удалось записать файл настроек".
    AtomicFile(const QString& path, const QString& what, FileCalls& calls = SystemFileCalls());
    ~AtomicFile() override;

    // A folder the program may not create files in still lets it rewrite a writable file in
    // place, without the protection of the new file (the settings file in a shared folder).
    void SetDirectWriteFallback(bool on) { directFallback_ = on; }

    // Opens the new file for writing. Throws WriteError.
    void Begin();
    // Makes what was written the file's content. Throws WriteError with the first failure,
    // a write that failed earlier included.
    void Commit();
    // Keeps the device open for Commit(): a painter ending its work closes its device.
    void close() override;

    bool Failed() const { return errno_ != 0; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    [[noreturn]] void Fail(int errnum);
    void Discard();
    // Writes the buffered bytes; false (the cause remembered) when the disk refuses them.
    bool Flush();

    QString target_;
    QString what_;
    FileCalls& calls_;
    QByteArray temp_;  // the new file's name; empty when writing in place
    int fd_ = -1;
    int errno_ = 0;
    // Painters write in many small pieces: they are gathered before they go to the disk.
    QByteArray buffer_;
    qint64 bufferAt_ = 0;  // the file offset of buffer_'s first byte
    bool directFallback_ = false;
    bool committed_ = false;
};

// The bytes as the file's whole content. Throws WriteError.
void WriteFileAtomically(const QString& path, const QByteArray& bytes, const QString& what,
                         bool directWriteFallback = false, FileCalls& calls = SystemFileCalls());

}  // namespace files
