// The bounded reader against what a user's disk can hold in a file's place.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regularfile.h"

using namespace files;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "regularfile-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (path_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// The read on a thread of its own: should it block (a FIFO opened for reading waits for a writer),
// the test opens the FIFO for writing, which lets it return, and fails instead of hanging.
ReadResult ReadUnblocked(const std::string& path, std::size_t limit, const ReadOptions& options = {})
{
    auto read = std::async(std::launch::async, [&] { return ReadRegularFile(path, limit, options); });
    if (read.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << path << ": the read blocked";
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    return read.get();
}

struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> make;  // returns the path to read
    std::size_t limit;
    ReadStatus status;
    std::string bytes;    // when read
    std::string problem;  // Problem() when not read
};

TEST(ReadRegularFile, WhatLiesInTheFilesPlace)
{
    const TempDir dir;
    const std::string hundred(100, 'x');
    const Case cases[] = {
        // Every byte as it stands: line ends, a byte no text encoding takes, a NUL.
        {"regular file", [](const TempDir& d) { return d.File("a.txt", std::string("line\r\n\xFF\0end", 10)); }, 100,
         ReadStatus::Read, std::string("line\r\n\xFF\0end", 10), ""},
        {"empty file", [](const TempDir& d) { return d.File("empty.txt", ""); }, 100, ReadStatus::Read, "", ""},
        {"exactly the limit", [&](const TempDir& d) { return d.File("100.txt", hundred); }, 100, ReadStatus::Read,
         hundred, ""},
        {"one byte over the limit", [&](const TempDir& d) { return d.File("101.txt", hundred + "y"); }, 100,
         ReadStatus::TooLarge, "", "is larger than 100 bytes"},
        // Refused by its size before a byte is read: 64 MiB of nothing would take a while.
        {"huge sparse file",
         [](const TempDir& d) {
             const std::string path = d.File("huge.txt", "");
             fs::resize_file(path, 64u << 20);
             return path;
         },
         1 << 20, ReadStatus::TooLarge, "", "is larger than 1048576 bytes"},
        // /proc gives its files the size 0 and more bytes on reading: the reads keep the limit.
        {"more bytes than its size said", [](const TempDir&) { return std::string("/proc/self/status"); }, 10,
         ReadStatus::TooLarge, "", "is larger than 10 bytes"},
        {"folder",
         [](const TempDir& d) {
             fs::create_directory(d.Path("folder"));
             return d.Path("folder");
         },
         100, ReadStatus::NotRegular, "", "is a folder, not a regular file"},
        // No writer ever comes: the open must not wait for one.
        {"FIFO",
         [](const TempDir& d) {
             if (::mkfifo(d.Path("fifo").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
             return d.Path("fifo");
         },
         100, ReadStatus::NotRegular, "", "is not a regular file"},
        {"device without end", [](const TempDir&) { return std::string("/dev/zero"); }, 100, ReadStatus::NotRegular, "",
         "is not a regular file"},
        {"missing", [](const TempDir& d) { return d.Path("missing.txt"); }, 100, ReadStatus::Missing, "",
         "cannot be read: No such file or directory"},
        {"link to a regular file",
         [](const TempDir& d) {
             fs::create_symlink(d.File("target.txt", "via link"), d.Path("link.txt"));
             return d.Path("link.txt");
         },
         100, ReadStatus::Read, "via link", ""},
        {"path through a file", [](const TempDir& d) { return d.File("plain.txt", "x") + "/inside"; }, 100,
         ReadStatus::Failed, "", "cannot be read: Not a directory"},
        // Opens as a regular file, then the first read fails (nothing is mapped at address 0).
        {"read fails after the open", [](const TempDir&) { return std::string("/proc/self/mem"); }, 100,
         ReadStatus::Failed, "", "cannot be read: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadUnblocked(c.make(dir), c.limit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.Problem(), c.problem);
        EXPECT_EQ(r.Ok(), c.status == ReadStatus::Read);
    }
}

// Root reads any file whatever its mode, so this case needs another user.
TEST(ReadRegularFile, FileWithoutReadPermission)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may read a file of mode 0000";
    const TempDir dir;
    const std::string path = dir.File("secret.txt", "secret");
    fs::permissions(path, fs::perms::none);
    const ReadResult r = ReadRegularFile(path, 100);
    EXPECT_EQ(r.status, ReadStatus::Failed);
    EXPECT_EQ(r.error, EACCES);
    EXPECT_EQ(r.Problem(), "cannot be read: Permission denied");
}

// The caller's check sees the status of the file that was opened, before a byte of it is read;
// a file it turns down is not read, whatever its size. Something that is no file never reaches it.
TEST(ReadRegularFile, AcceptJudgesTheOpenedFile)
{
    const TempDir dir;
    const std::string path = dir.File("settings.ini", "[DB]\n");
    const std::string huge = dir.File("huge.ini", "");
    fs::resize_file(huge, 64u << 20);
    ::mkfifo(dir.Path("fifo").c_str(), 0600);
    struct stat seen {};
    int asked = 0;
    ReadOptions refuse;
    refuse.accept = [&](const struct stat& st) {
        seen = st;
        ++asked;
        return false;
    };
    ReadResult r = ReadUnblocked(path, 100, refuse);
    EXPECT_EQ(r.status, ReadStatus::Refused);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(seen.st_size, 5);
    EXPECT_TRUE(S_ISREG(seen.st_mode));
    EXPECT_EQ(ReadUnblocked(huge, 100, refuse).status, ReadStatus::Refused);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadUnblocked(dir.Path("fifo"), 100, refuse).status, ReadStatus::NotRegular);
    EXPECT_EQ(asked, 2);

    ReadOptions accept;
    accept.accept = [](const struct stat&) { return true; };
    r = ReadUnblocked(path, 100, accept);
    EXPECT_EQ(r.status, ReadStatus::Read);
    EXPECT_EQ(r.bytes, "[DB]\n");
}

// A caller that checked the file's place reads that place, not where a link in it leads.
TEST(ReadRegularFile, NoFollowRefusesALink)
{
    const TempDir dir;
    const std::string target = dir.File("target.txt", "text");
    fs::create_symlink(target, dir.Path("link.txt"));
    ReadOptions noFollow;
    noFollow.noFollow = true;
    const ReadResult r = ReadRegularFile(dir.Path("link.txt"), 100, noFollow);
    EXPECT_EQ(r.status, ReadStatus::Failed);
    EXPECT_EQ(r.error, ELOOP);
    EXPECT_EQ(ReadRegularFile(target, 100, noFollow).bytes, "text");
}

// Standard input may be a pipe: read to its end, or refused once more than the limit came.
TEST(ReadToEnd, PipeUpToTheLimit)
{
    for (const std::size_t limit : {10u, 9u}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], "0123456789", 10), 10);
        ::close(fds[1]);
        const ReadResult r = ReadToEnd(fds[0], limit);
        ::close(fds[0]);
        if (limit == 10) {
            EXPECT_EQ(r.status, ReadStatus::Read);
            EXPECT_EQ(r.bytes, "0123456789");
        } else {
            EXPECT_EQ(r.status, ReadStatus::TooLarge);
            EXPECT_EQ(r.Problem(), "is larger than 9 bytes");
        }
    }
}

}  // namespace
