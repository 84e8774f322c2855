// regsvr: registers an in-process automation server library in the class registry by calling
// its DllRegisterServer, or removes it again with -u (DllUnregisterServer).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "automation/com.h"
#include "automation/registry.h"

namespace {

void Usage(FILE* to) {
    std::fprintf(to,
                 "Usage: regsvr [-u] [-s] [--registry FILE] LIBRARY...\n"
                 "Registers (or with -u unregisters) in-process automation server libraries.\n"
                 "  -u, --unregister   call DllUnregisterServer instead of DllRegisterServer\n"
                 "  -s, --silent       print nothing on success\n"
                 "  --registry FILE    use this class registry file (default: $%s, else\n"
                 "                     $XDG_CONFIG_HOME/barlog/automation.reg)\n",
                 automation::kRegistryEnvironmentVariable);
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false, silent = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-u" || a == "/u" || a == "--unregister") {
            unregister = true;
        } else if (a == "-s" || a == "/s" || a == "--silent") {
            silent = true;
        } else if (a == "--registry") {
            if (i + 1 == argc) {
                std::fprintf(stderr, "regsvr: --registry needs a FILE\n");
                Usage(stderr);
                return 2;
            }
            automation::SetRegistryPath(argv[++i]);
        } else if (a.rfind("--registry=", 0) == 0) {
            automation::SetRegistryPath(a.substr(11));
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
    int status = 0;
    for (const std::string& lib : libraries) {
        std::string message;
        automation::HRESULT hr = automation::RegisterServerLibrary(lib, unregister, &message);
        if (automation::FAILED(hr)) {
            std::fprintf(stderr, "regsvr: %s\n", message.c_str());
            status = 1;
        } else if (!silent) {
            std::printf("regsvr: %s\n", message.c_str());
        }
    }
    return status;
}
