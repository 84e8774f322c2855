#pragma once
// Reading a whole file that comes from the user's disk: only a regular file, and only up to a size
// its caller names. A FIFO in the file's place would block the reader for good and a device could
// fill memory, so the file is opened without waiting and judged by the status of what was opened,
// never by a look at its name that something could be swapped in behind. Plain C++ and the system
// calls, so that the automation layer and the tools use it too (and pdf417enc on Windows).

#include <cstddef>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace files {

enum class ReadStatus {
    Read,        // bytes holds the whole file
    Missing,     // nothing by that name (error is ENOENT)
    NotRegular,  // a folder, device, FIFO or socket
    TooLarge,    // more than the limit, by its size or by what a read brought
    Refused,     // the caller's accept turned the opened file down
    Failed,      // the open or a read failed; error says why
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string bytes;
    int error = 0;        // errno of Missing and Failed
    bool folder = false;  // NotRegular: it is a folder
    std::size_t limit = 0;
    struct stat st {};  // of the opened file; zero when the open failed

    bool Ok() const { return status == ReadStatus::Read; }
    // Why the file was not read, to follow its name: "is larger than 1048576 bytes", "is not a
    // regular file", "cannot be read: " and what the system said. "" when it was read.
    std::string Problem() const;
};

struct ReadOptions {
    // A symbolic link in the file's place is refused (Failed, ELOOP): for a caller that checked the
    // place itself, not where a link leads.
    bool noFollow = false;
    // Asked with the opened file's status before a byte is read; false refuses the file
    // (Refused), so that a file the caller may not trust is not even sized up.
    std::function<bool(const struct stat&)> accept;
};

// Reads the file at path whole. On Windows the path is UTF-8.
ReadResult ReadRegularFile(const std::string& path, std::size_t limit, const ReadOptions& options = {});

// Reads an open descriptor to its end, at most limit bytes: standard input, which may be a pipe.
ReadResult ReadToEnd(int fd, std::size_t limit);

}  // namespace files
