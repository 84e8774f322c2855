/*
 * Forwards each call of the interface straight to the system, keeping no state and handling no
 * errors, so retries and short writes are left to the caller.
 */
#include "filecalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace files {

namespace {

class SystemCalls final : public FileCalls {
public:
    int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) override
    {
        // Writes at the given offset without moving the descriptor's own position.
        return ::pwrite(fd, data, size, offset);
    }
    int Fsync(int fd) override { return ::fsync(fd); }
    int Fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int Close(int fd) override { return ::close(fd); }
    int Rename(const char* from, const char* to) override { return std::rename(from, to); }
    int Unlink(const char* path) override { return ::unlink(path); }
    int Stat(const char* path, struct stat* st) override { return ::stat(path, st); }
};

}  // namespace

FileCalls& SystemFileCalls()
{
    // Built on the first call and shared by all callers, so the reference stays valid after
    // return.
    static SystemCalls calls;
    return calls;
}

}  // namespace files
