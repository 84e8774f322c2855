#include "com.h"

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <vector>

#include "registry.h"

namespace automation {

namespace {

struct Apartment {
    int initCount = 0;
    DWORD mode = COINIT_APARTMENTTHREADED;
};
thread_local Apartment t_apartment;

struct ServerLibrary {
    std::string path;
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Loaded server libraries are shared by every apartment of the process.
std::mutex g_librariesMutex;
std::vector<ServerLibrary> g_libraries;

std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

// Finds or loads the library; its DllGetClassObject, or an error.
HRESULT LoadServer(const std::string& path, DllGetClassObjectFn& fn) {
    std::lock_guard lock(g_librariesMutex);
    for (const ServerLibrary& lib : g_libraries)
        if (lib.path == path) {
            fn = lib.getClassObject;
            return S_OK;
        }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    auto get = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!get) {
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    g_libraries.push_back(ServerLibrary{path, handle, get, canUnload});
    fn = get;
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coinit) {
    DWORD mode = (coinit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    Apartment& a = t_apartment;
    if (a.initCount > 0 && a.mode != mode) return RPC_E_CHANGED_MODE;
    a.mode = mode;
    return a.initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    Apartment& a = t_apartment;
    if (a.initCount == 0) return;
    if (--a.initCount == 0) CoFreeUnusedLibraries();
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    std::string name = ToUtf8(progId);
    if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    std::optional<std::string> value = RegQueryValue(name + "\\CLSID");
    if (!value) return CO_E_CLASSSTRING;
    std::optional<GUID> g = GuidFromString(*value);
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (t_apartment.initCount == 0) return CO_E_NOTINITIALIZED;
    // Only in-process servers exist on this platform; a class asked for elsewhere is not found.
    if (!(clsctx & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::optional<std::string> path = RegQueryValue(ClassKey(clsid) + "\\InprocServer32");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFn get = nullptr;
    HRESULT hr = LoadServer(*path, get);
    if (FAILED(hr)) return hr;
    return get(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() {
    std::vector<void*> unload;
    {
        std::lock_guard lock(g_librariesMutex);
        for (auto it = g_libraries.begin(); it != g_libraries.end();) {
            if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
                unload.push_back(it->handle);
                it = g_libraries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (void* h : unload) ::dlclose(h);
}

int LoadedServerLibraryCount() {
    std::lock_guard lock(g_librariesMutex);
    return static_cast<int>(g_libraries.size());
}

HRESULT RegisterServerLibrary(const std::string& libraryPath, bool unregister, std::string* message) {
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto say = [&](std::string text) {
        if (message) *message = std::move(text);
    };
    // A bare file name would make dlopen search the library path; registration wants this file.
    std::string path = libraryPath;
    if (path.find('/') == std::string::npos) path = "./" + path;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = ::dlerror();
        say("The module \"" + libraryPath + "\" failed to load: " + (err ? err : "unknown error"));
        return CO_E_DLLNOTFOUND;
    }
    auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
    if (!fn) {
        say("The module \"" + libraryPath + "\" was loaded but the entry-point " + entry +
            " was not found.");
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    HRESULT hr = fn();
    ::dlclose(handle);
    if (FAILED(hr))
        say(std::string("The call to ") + entry + " in \"" + libraryPath + "\" failed with error " +
            HresultName(hr) + ".");
    else
        say(std::string(entry) + " in \"" + libraryPath + "\" succeeded (registry: " +
            RegistryPath() + ").");
    return hr;
}

}  // namespace automation
