#pragma once
// The system calls a file writer makes, behind one small interface so that tests can make any of
// them fail (a full disk at the third write, a rename refused) and record what was done. Each
// returns what the system call returns and leaves the cause in errno.

#include <sys/stat.h>
#include <sys/types.h>

namespace files {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Fchmod(int fd, mode_t mode) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const char* from, const char* to) = 0;
    virtual int Unlink(const char* path) = 0;
    virtual int Stat(const char* path, struct stat* st) = 0;
};

// The real calls.
FileCalls& SystemFileCalls();

}  // namespace files
