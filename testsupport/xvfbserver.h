#pragma once
// A private Xvfb for tests that need a real X server: started on a free display number (the
// server picks it and reports it through a pipe), ended by its own process id.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testx {

class XvfbServer {
public:
    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !display_.empty(); }
    const std::string& DisplayName() const { return display_; }

    // Runs setxkbmap against this server; true on success.
    bool SetLayouts(const std::string& layouts, const std::string& variants = {}) const
    {
        std::string cmd = "setxkbmap -display " + display_ + " -layout " + layouts;
        if (!variants.empty()) cmd += " -variant " + variants;
        return std::system(cmd.c_str()) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testx
