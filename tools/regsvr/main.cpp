// regsvr: registers an in-process automation server library in the class registry by calling
// its DllRegisterServer, or removes it again with -u (DllUnregisterServer).
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "automation/com.h"
#include "automation/registry.h"

namespace {

// Turns the command line into an action, a choice of registry and a list of libraries, then
// registers or unregisters the libraries one after another. The registry path is kept inside the
// automation library, so SetRegistryPath has to run before the first RegisterServerLibrary. A
// library that fails does not stop the ones after it. The exit status is 0 when all succeed, 1
// when a library fails or --system lacks root, and 2 for a command line that cannot be used.
void Usage(FILE* to)
{
    std::fprintf(to,
                 "Usage: regsvr [-u] [-s] [--system | --registry FILE] LIBRARY...\n"
                 "Registers (or with -u unregisters) in-process automation server libraries.\n"
                 "  -u, --unregister   call DllUnregisterServer instead of DllRegisterServer\n"
                 "  -s, --silent       print nothing on success\n"
                 "  --registry FILE    use this class registry file (default: $%s, else\n"
                 "                     $XDG_CONFIG_HOME/barlog/automation.reg)\n"
                 "  --system           register for every user of the machine (root only):\n"
                 "                     barlog/automation.reg in the first folder of\n"
                 "                     $XDG_CONFIG_DIRS, else %s\n",
                 automation::kRegistryEnvironmentVariable, "/etc/xdg/barlog/automation.reg");
}

}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false, silent = false, system = false, named = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Of the arguments that begin with a slash, just /u and /s are options; any other is taken
        // as the path of a library.
        if (a == "-u" || a == "/u" || a == "--unregister") {
            unregister = true;
        } else if (a == "-s" || a == "/s" || a == "--silent") {
            silent = true;
        } else if (a == "--system") {
            system = true;
        } else if (a == "--registry") {
            if (i + 1 == argc) {
                std::fprintf(stderr, "regsvr: --registry needs a FILE\n");
                Usage(stderr);
                return 2;
            }
            // The next argument is taken as the file whatever it looks like, and the ++i keeps it
            // from being read again as an option or a library.
            automation::SetRegistryPath(argv[++i]);
            named = true;
        } else if (a.rfind("--registry=", 0) == 0) {
            // The prefix "--registry=" is 11 characters long, so "--registry=/tmp/a" leaves
            // "/tmp/a".
            automation::SetRegistryPath(a.substr(11));
            named = true;
        } else if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "regsvr: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        } else {
            libraries.push_back(a);
        }
    }
    if (libraries.empty()) {
        Usage(stderr);
        return 2;
    }
    if (system) {
        // Tested after the whole line is read, so the order of the two options does not matter.
        if (named) {
            std::fprintf(stderr, "regsvr: --system and --registry name two registries; give one\n");
            return 2;
        }
        const std::string machine = automation::MachineRegistryPath();
        if (::geteuid() != 0) {
            std::fprintf(stderr, "regsvr: --system changes %s for every user and needs root\n", machine.c_str());
            return 1;
        }
        // Every user reads this file, whatever the umask of the installing shell.
        ::umask(022);
        automation::SetRegistryPath(machine, automation::RegistryScope::Machine);
    }
    int status = 0;
    for (const std::string& lib : libraries) {
        std::string message;
        automation::HRESULT hr = automation::RegisterServerLibrary(lib, unregister, &message);
        // A replaced machine-wide file is news for the administrator even in silent mode.
        for (std::string note = automation::TakeRegistryEditNote(); !note.empty();) {
            // A note can hold several lines, and each gets its own prefix. "a\nb" prints "a" and
            // loses two characters, then prints "b"; with no line end left the rest is erased and
            // the loop stops.
            const std::size_t end = note.find('\n');
            std::fprintf(stderr, "regsvr: warning: %s\n", note.substr(0, end).c_str());
            note.erase(0, end == std::string::npos ? note.size() : end + 1);
        }
        if (automation::FAILED(hr)) {
            std::fprintf(stderr, "regsvr: %s\n", message.c_str());
            // Never set back to 0, so one failure shows in the exit status even when later
            // libraries succeed.
            status = 1;
        } else if (!silent) {
            std::printf("regsvr: %s\n", message.c_str());
        }
    }
    return status;
}
