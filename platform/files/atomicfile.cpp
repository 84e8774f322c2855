/*
 * Bytes pass through write() into buffer_, from there by Flush() to a descriptor, and Commit()
 * puts the finished file in the target's place. Begin() has to come before the first write and
 * Commit() after the last. A failing write sets errno_, which turns away later writes and seeks
 * until Commit() raises it. Begin() and Commit() fail through Fail(), which cleans up by Discard()
 * before it throws.
 */
#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>

namespace files {

namespace {

// Through a link to the file it names, as QSaveFile does: the link stays a link.
QString ResolvedTarget(const QString& path)
{
    QString target = path;
    // The bound ends the walk when links form a ring.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) break;
        target = info.symLinkTarget();
    }
    return target;
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, const QString& what, FileCalls& calls)
    : target_(ResolvedTarget(path)), what_(what), calls_(calls)
{}

AtomicFile::~AtomicFile()
{
    if (!committed_) Discard();
}

void AtomicFile::Discard()
{
    // Runs again from the destructor after Fail(): the reset fd_ and temp_ make that second pass
    // harmless.
    if (fd_ >= 0) calls_.Close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) calls_.Unlink(temp_.constData());
    temp_.clear();
    buffer_.clear();
    QIODevice::close();
}

void AtomicFile::Fail(int errnum)
{
    Discard();
    throw WriteError(what_, errnum ? errnum : EIO, FolderOf(target_));
}

void AtomicFile::Begin()
{
    const QByteArray target = QFile::encodeName(target_);
    struct stat st {};
    const bool exists = calls_.Stat(target.constData(), &st) == 0;
    int openErrno = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".new";
        // 0666 and the umask, as a new file gets; an existing file's mode is copied below.
        fd_ = calls_.Open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        openErrno = fd_ < 0 ? errno : 0;
        // Only a name already taken is worth another random one; other causes would come back each
        // time.
        if (fd_ < 0 && openErrno != EEXIST) break;
    }
    if (fd_ < 0) {
        // No file was created under this name, so Discard() must not unlink it.
        temp_.clear();
        if (!(directFallback_ && exists && (openErrno == EACCES || openErrno == EPERM || openErrno == EROFS)))
            Fail(openErrno);
        // Without O_CREAT only an existing file is rewritten. The empty temp_ later makes Commit()
        // skip the rename.
        fd_ = calls_.Open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
        if (fd_ < 0) Fail(errno);
    } else if (exists && calls_.Fchmod(fd_, st.st_mode & 07777) != 0) {
        Fail(errno);
    }
    errno_ = 0;
    buffer_.clear();
    bufferAt_ = 0;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64) { return -1; }

constexpr qsizetype kBufferSize = 64 * 1024;

bool AtomicFile::Flush()
{
    qsizetype done = 0;
    // A write may take only part: of 100 bytes 60 go, then the next call sends 40 from offset
    // bufferAt_ + 60.
    while (done < buffer_.size()) {
        const ssize_t n = calls_.PWrite(fd_, buffer_.constData() + done, static_cast<size_t>(buffer_.size() - done),
                                        static_cast<off_t>(bufferAt_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing is a full disk by another name.
            errno_ = n < 0 && errno != 0 ? errno : ENOSPC;
            setErrorString(CauseText(errno_));
            return false;
        }
        done += n;
    }
    bufferAt_ += buffer_.size();
    buffer_.clear();
    return true;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (errno_ != 0 || fd_ < 0) return -1;
    // buffer_ holds one contiguous run. After 10 bytes at 0 and seek(4), bufferAt_ is 10 but pos()
    // is 4, so the run restarts at 4.
    if (pos() != bufferAt_ + buffer_.size()) {
        if (!Flush()) return -1;
        bufferAt_ = pos();
    }
    buffer_.append(data, static_cast<qsizetype>(size));
    // Pieces of 40000 bytes: the first stays, the second makes 80000 and all of it goes out.
    if (buffer_.size() >= kBufferSize && !Flush()) return -1;
    return size;
}

bool AtomicFile::seek(qint64 pos) { return (errno_ == 0 && Flush()) && QIODevice::seek(pos); }

void AtomicFile::close() { QIODevice::close(); }

void AtomicFile::Commit()
{
    if (fd_ < 0) Fail(errno_ ? errno_ : EBADF);
    if (errno_ == 0) Flush();
    if (errno_ != 0) Fail(errno_);
    // The disk may report a full disk (or a broken one) only when the bytes reach it.
    if (calls_.Fsync(fd_) != 0) Fail(errno);
    // Forgotten before the close, or Discard() would close the same number twice after a failure.
    const int fd = fd_;
    fd_ = -1;
    if (calls_.Close(fd) != 0) Fail(errno);
    if (!temp_.isEmpty() && calls_.Rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0) Fail(errno);
    temp_.clear();
    committed_ = true;
    QIODevice::close();
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes, const QString& what, bool directWriteFallback,
                         FileCalls& calls)
{
    AtomicFile file(path, what, calls);
    file.SetDirectWriteFallback(directWriteFallback);
    file.Begin();
    // The result can be ignored, as Commit() raises a remembered failure.
    file.write(bytes);
    file.Commit();
}

}  // namespace files
