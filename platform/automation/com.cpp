/*
 * Provides the COM entry points that turn a ProgID into a CLSID, a CLSID into a class factory and
 * a factory into an object, with servers being shared libraries opened by dlopen. CoCreateInstance
 * goes through CoGetClassObject, which reads the library path from the registry and has LoadServer
 * find or open it. Initialization counts and the two lookup memos belong to a thread, while the
 * library list is shared by the process under a mutex. A thread must call CoInitializeEx before it
 * asks for a class.
 */
#include "automation/com.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <vector>

#include "automation/errorinfo.h"
#include "automation/registry.h"

namespace automation {

namespace {

// One per thread. The mode has meaning while initCount is above zero; the first initialization
// sets it anew.
struct Apartment {
    int initCount = 0;
    DWORD mode = COINIT_APARTMENTTHREADED;
};
thread_local Apartment t_apartment;

// An entry owns one dlopen reference, given back by CoFreeUnusedLibraries. A null canUnloadNow
// means the library lacks that export and stays loaded.
struct ServerLibrary {
    std::string path;
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Loaded server libraries are shared by every apartment of the process.
std::mutex g_librariesMutex;
std::vector<ServerLibrary> g_libraries;

// Answers remembered per thread while the registry stays the same, as the platform keeps a
// class cache: the application creates the same class for every call.
struct ProgIdMemo {
    std::u16string progId;
    CLSID clsid;
    std::uint64_t generation = 0;
};
// Valid while both the registry generation and the unload count equal the current ones; an unload
// may have left getClassObject pointing into unmapped code. A null getClassObject marks an empty
// memo.
struct ClassMemo {
    CLSID clsid;
    DllGetClassObjectFn getClassObject = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t unloads = 0;
};
thread_local ProgIdMemo t_progIdMemo;
thread_local ClassMemo t_classMemo;
std::atomic<std::uint64_t> g_unloads{0};

// Compares without regard to case for A to Z; other letters must match exactly. The final test
// refuses a b that merely starts with a.
bool SameProgId(std::u16string_view a, LPCOLESTR b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (!y) return false;
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return b[i] == 0;
}

std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

// A lookup that found nothing: "not registered" only when the registry could be read; else the
// registry's own problem, recorded for the caller to show.
HRESULT NotFound(HRESULT notRegistered)
{
    std::string problem = RegistryProblem();
    if (problem.empty()) return notRegistered;
    return RaiseError(REGDB_E_READREGDB, u"automation", FromUtf8(problem));
}

// Finds or loads the library; its DllGetClassObject, or an error.
HRESULT LoadServer(const std::string& path, DllGetClassObjectFn& fn)
{
    std::lock_guard lock(g_librariesMutex);
    // Paths are compared as text, and a library already listed is not opened again, which keeps
    // one dlopen to one later dlclose.
    for (const ServerLibrary& lib : g_libraries)
        if (lib.path == path) {
            fn = lib.getClassObject;
            return S_OK;
        }
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call, and RTLD_LOCAL
    // keeps the equally named exports of different servers apart.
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

HRESULT CoInitializeEx(void*, DWORD coinit)
{
    DWORD mode = (coinit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    Apartment& a = t_apartment;
    // A refused change of mode is not counted, so it must not be paired with CoUninitialize. A
    // repeated call in the same mode returns S_FALSE and is counted.
    if (a.initCount > 0 && a.mode != mode) return RPC_E_CHANGED_MODE;
    a.mode = mode;
    return a.initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    Apartment& a = t_apartment;
    if (a.initCount == 0) return;
    // The count is this thread's, but the sweep covers the libraries of the whole process.
    if (--a.initCount == 0) CoFreeUnusedLibraries();
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    // Read before the lookup: if the registry changes meanwhile, the memo carries the old number
    // and is not used again.
    const std::uint64_t generation = RegistryGeneration();
    ProgIdMemo& memo = t_progIdMemo;
    if (memo.generation == generation && SameProgId(memo.progId, progId)) {
        *clsid = memo.clsid;
        return S_OK;
    }
    std::string name = ToUtf8(progId);
    // The name becomes part of a registry key path, where a backslash would lead into another key.
    if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    std::optional<std::string> value = RegQueryValue(name + "\\CLSID");
    if (!value) return NotFound(CO_E_CLASSSTRING);
    std::optional<GUID> g = GuidFromString(*value);
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    memo = ProgIdMemo{progId, *g, generation};
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void*, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (t_apartment.initCount == 0) return CO_E_NOTINITIALIZED;
    // Only in-process servers exist on this platform; a class asked for elsewhere is not found.
    if (!(clsctx & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const std::uint64_t generation = RegistryGeneration();
    // Taken before the library is looked up, so an unload that happens in between leaves the new
    // memo already out of date.
    const std::uint64_t unloads = g_unloads.load();
    ClassMemo& memo = t_classMemo;
    if (memo.getClassObject && memo.generation == generation && memo.unloads == unloads && memo.clsid == clsid)
        return memo.getClassObject(clsid, riid, ppv);
    std::optional<std::string> path = RegQueryValue(ClassKey(clsid) + "\\InprocServer32");
    if (!path || path->empty()) return NotFound(REGDB_E_CLASSNOTREG);
    // dlopen would search a folder-less name on the library path, and a relative one from the
    // current folder: whoever controls those would choose the code. Registration writes
    // absolute paths.
    if ((*path)[0] != '/')
        return RaiseError(CO_E_DLLNOTFOUND, u"automation",
                          u"The class registry names the server library \"" + FromUtf8(*path) +
                              u"\" without its full folder (" + FromUtf8(RegistryPath()) +
                              u"); register the library again with regsvr.");
    DllGetClassObjectFn get = nullptr;
    HRESULT hr = LoadServer(*path, get);
    if (FAILED(hr)) return hr;
    memo = ClassMemo{clsid, get, generation, unloads};
    return get(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory was needed for this one call, so its reference is dropped whether or not the
    // creation worked.
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries()
{
    std::vector<void*> unload;
    {
        std::lock_guard lock(g_librariesMutex);
        for (auto it = g_libraries.begin(); it != g_libraries.end();) {
            // The library itself decides: S_OK from its DllCanUnloadNow means it is no longer in
            // use.
            if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
                // Outdates the class memos of all threads, which this thread cannot reach to
                // clear.
                ++g_unloads;
                unload.push_back(it->handle);
                it = g_libraries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // dlclose runs the library's own termination code. With the lock still held, a call from there
    // into a function that takes this mutex would deadlock.
    for (void* h : unload) ::dlclose(h);
}

int LoadedServerLibraryCount()
{
    std::lock_guard lock(g_librariesMutex);
    return static_cast<int>(g_libraries.size());
}

// Opens the library for this one call and does not enter it in the shared list, so the dlclose on
// each path balances the dlopen. The message is optional and is written on success as well as on
// failure.
HRESULT RegisterServerLibrary(const std::string& libraryPath, bool unregister, std::string* message)
{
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
        say("The module \"" + libraryPath + "\" was loaded but the entry-point " + entry + " was not found.");
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    HRESULT hr = fn();
    ::dlclose(handle);
    if (FAILED(hr)) {
        // The registry's own explanation is added just for the two registry error codes; for
        // others it would have nothing to do with the failure.
        std::string why = hr == REGDB_E_READREGDB || hr == REGDB_E_WRITEREGDB ? RegistryEditProblem() : "";
        say(std::string("The call to ") + entry + " in \"" + libraryPath + "\" failed with error " + HresultName(hr) +
            (why.empty() ? "." : ": " + why + "."));
    } else
        say(std::string(entry) + " in \"" + libraryPath + "\" succeeded (registry: " + RegistryPath() + ").");
    return hr;
}

}  // namespace automation
