#include "regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace files {

namespace {

#ifdef _WIN32
// The tools take their arguments as UTF-8; the narrow open would read a name in the ANSI code page.
std::wstring Wide(const std::string& utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

int Open(const std::string& path, bool, ReadResult& r)
{
    const std::wstring wide = Wide(path);
    const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    // Windows refuses to open a folder at all, where Linux opens it and its status tells.
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        r.folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    return fd;
}
int ReadSome(int fd, char* to, std::size_t size)
{
    return ::_read(fd, to, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
void Close(int fd) { ::_close(fd); }
#else
int Open(const std::string& path, bool noFollow, ReadResult&)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; its status refuses it right after.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
}
ssize_t ReadSome(int fd, char* to, std::size_t size) { return ::read(fd, to, size); }
void Close(int fd) { ::close(fd); }
#endif

// Reads fd to its end into r.bytes, with room for expected bytes first (what the file's status
// says it holds): one read more than that finds the end, or finds that the file grew.
void ReadInto(int fd, std::size_t expected, ReadResult& r)
{
    const std::size_t limit = r.limit;
    // One byte past the limit tells a file of exactly the limit from a larger one.
    const std::size_t stop = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    std::string& out = r.bytes;
    out.resize(std::min(stop, std::max<std::size_t>(expected + 1, 4096)));
    std::size_t size = 0;
    for (;;) {
        if (size == out.size()) {
            if (size >= stop) {
                out.clear();
                r.status = ReadStatus::TooLarge;
                return;
            }
            out.resize(std::min(stop, std::max<std::size_t>(size * 2, 65536)));
        }
        const auto n = ReadSome(fd, out.data() + size, out.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            r.error = errno;
            r.status = ReadStatus::Failed;
            return;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    out.resize(size);
    r.status = ReadStatus::Read;
}

}  // namespace

std::string ReadResult::Problem() const
{
    switch (status) {
    case ReadStatus::Read: return {};
    case ReadStatus::NotRegular: return folder ? "is a folder, not a regular file" : "is not a regular file";
    case ReadStatus::TooLarge: return "is larger than " + std::to_string(limit) + " bytes";
    case ReadStatus::Refused: return "is not trusted";
    case ReadStatus::Missing:
    case ReadStatus::Failed: break;
    }
    return std::string("cannot be read: ") + std::strerror(error);
}

ReadResult ReadRegularFile(const std::string& path, std::size_t limit, const ReadOptions& options)
{
    ReadResult r;
    r.limit = limit;
    const int fd = Open(path, options.noFollow, r);
    if (fd < 0) {
        r.error = errno;
        r.status = r.folder ? ReadStatus::NotRegular : errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        return r;
    }
    struct Closer {
        int fd;
        ~Closer() { Close(fd); }
    } closer{fd};
    if (::fstat(fd, &r.st) != 0) {
        r.error = errno;
        return r;
    }
    if (!S_ISREG(r.st.st_mode)) {
        r.folder = S_ISDIR(r.st.st_mode);
        r.status = ReadStatus::NotRegular;
        return r;
    }
    if (options.accept && !options.accept(r.st)) {
        r.status = ReadStatus::Refused;
        return r;
    }
    if (r.st.st_size < 0 || static_cast<std::uintmax_t>(r.st.st_size) > limit) {
        r.status = ReadStatus::TooLarge;
        return r;
    }
    ReadInto(fd, static_cast<std::size_t>(r.st.st_size), r);
    return r;
}

ReadResult ReadToEnd(int fd, std::size_t limit)
{
    ReadResult r;
    r.limit = limit;
    ReadInto(fd, 0, r);
    return r;
}

}  // namespace files
