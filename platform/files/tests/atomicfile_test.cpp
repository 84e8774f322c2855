// The atomic writer over a recording seam that fails one chosen call the way a full or broken
// disk does: the message names the cause in Russian and the folder, the target keeps its old
// content and nothing else is left in the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "atomicfile.h"

using namespace files;

namespace {

// The real calls, recorded, with one of them failing on its nth use.
class FailingCalls final : public FileCalls {
public:
    std::string failing;  // "" fails nothing
    int nth = 1;
    int errnum = ENOSPC;
    std::vector<std::string> log;

    int Open(const char* path, int flags, mode_t mode) override
    {
        return Fails("open") ? -1 : SystemFileCalls().Open(path, flags, mode);
    }
    ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) override
    {
        // A disk that takes half of the bytes before it is full.
        if (failing == "short-write" && Count("pwrite") >= nth) {
            if (size > 1) return SystemFileCalls().PWrite(fd, data, size / 2, offset);
            errno = ENOSPC;
            return -1;
        }
        return Fails("pwrite") ? -1 : SystemFileCalls().PWrite(fd, data, size, offset);
    }
    int Fsync(int fd) override { return Fails("fsync") ? -1 : SystemFileCalls().Fsync(fd); }
    int Fchmod(int fd, mode_t mode) override { return Fails("fchmod") ? -1 : SystemFileCalls().Fchmod(fd, mode); }
    int Close(int fd) override
    {
        // A close that reports the failure still frees the descriptor.
        const bool fails = Fails("close");
        SystemFileCalls().Close(fd);
        return fails ? -1 : 0;
    }
    int Rename(const char* from, const char* to) override
    {
        return Fails("rename") ? -1 : SystemFileCalls().Rename(from, to);
    }
    int Unlink(const char* path) override { return Fails("unlink") ? -1 : SystemFileCalls().Unlink(path); }
    int Stat(const char* path, struct stat* st) override { return SystemFileCalls().Stat(path, st); }

private:
    int Count(const std::string& call)
    {
        log.push_back(call);
        int n = 0;
        for (const std::string& c : log) n += c == call;
        return n;
    }
    bool Fails(const std::string& call)
    {
        if (Count(call) != nth || call != failing) return false;
        errno = errnum;
        return true;
    }
};

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

}  // namespace

TEST(AtomicFile, EachFailingCallLeavesTheOldFileAndNothingElse)
{
    struct Row {
        const char* call;
        int nth;
        int errnum;
        const char* cause;
    };
    const Row rows[] = {
        {"open", 1, EACCES, "нет прав на запись"},
        {"pwrite", 1, ENOSPC, "нет места на диске"},
        {"pwrite", 3, EDQUOT, "превышена дисковая квота"},
        {"short-write", 2, ENOSPC, "нет места на диске"},  // part of a write taken, then none
        {"fchmod", 1, EPERM, "операция не разрешена"},
        {"fsync", 1, EIO, "ошибка ввода-вывода"},    // the disk says so only when flushing
        {"close", 1, ENOSPC, "нет места на диске"},  // network file systems report it at close
        {"rename", 1, EXDEV, "файл нельзя перенести на другой диск"},
        {"pwrite", 1, 4095, "системная ошибка 4095"},  // a code without a text of its own
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " #" + std::to_string(row.nth));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("barlog.ini"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old\n");
        }
        FailingCalls calls;
        calls.failing = row.call;
        calls.nth = row.nth;
        calls.errnum = row.errnum;
        try {
            AtomicFile file(path, QStringLiteral("не удалось записать файл настроек"), calls);
            file.Begin();
            // Pieces larger together than the writer gathers before it writes.
            for (int i = 0; i < 8; ++i) file.write(QByteArray(40000, 'x'));
            file.Commit();
            ADD_FAILURE() << "no failure";
        } catch (const WriteError& e) {
            const QString expected =
                QStringLiteral("не удалось записать файл настроек: %1").arg(QString::fromUtf8(row.cause));
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(expected)) << e.what();
            EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + QDir::toNativeSeparators(dir.path()))) << e.what();
            EXPECT_EQ(e.Errno(), row.errnum);
        }
        EXPECT_EQ(Read(path), "old\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("barlog.ini")});
    }
}

TEST(AtomicFile, CommittedContentKeepsTheModeAndTheLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.lrf"));
    const QString link = dir.filePath(QStringLiteral("link.lrf"));
    WriteFileAtomically(real, "first", QStringLiteral("x"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    WriteFileAtomically(link, "second", QStringLiteral("x"));
    EXPECT_EQ(Read(real), "second");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A folder the program may not create files in: with the fallback a writable file is rewritten
// in place, without it the cause is told.
TEST(AtomicFile, DirectWriteFallbackOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barlog.ini"));
    WriteFileAtomically(path, "old", QStringLiteral("x"));
    for (bool fallback : {false, true}) {
        FailingCalls calls;
        calls.failing = "open";
        calls.errnum = EACCES;
        try {
            WriteFileAtomically(path, "new", QStringLiteral("не удалось записать"), fallback, calls);
            EXPECT_TRUE(fallback);
        } catch (const WriteError& e) {
            EXPECT_FALSE(fallback) << e.what();
            EXPECT_EQ(e.Errno(), EACCES);
        }
        EXPECT_EQ(Read(path), fallback ? "new" : "old");
    }
}
