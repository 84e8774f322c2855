// Apartments and class creation.
//
// A thread calls CoInitialize before it creates objects and CoUninitialize when done. Classes are
// found through the registry file (registry.h): the programmatic identifier leads to the CLSID,
// the CLSID's InprocServer32 key to the library, which is loaded with dlopen on first use and
// kept loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow allows unloading.
// Objects live on the thread that created them (apartment threading); calls are direct.
#pragma once

#include <string>

#include "interfaces.h"

namespace automation {

enum : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

enum : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER,
};

// S_OK the first time on a thread, S_FALSE when already initialised (each call still needs its
// CoUninitialize); RPC_E_CHANGED_MODE when the thread was initialised in the other mode.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// The last CoUninitialize of a thread also unloads the libraries that allow it.
void CoUninitialize();

// CO_E_CLASSSTRING when the identifier is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the class has no in-process server; CO_E_DLLNOTFOUND when its library
// cannot be loaded; CO_E_ERRORINDLL when it lacks DllGetClassObject; CO_E_NOTINITIALIZED
// outside CoInitialize.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* reserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv);
// Unloads every loaded server library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// How many server libraries the layer holds loaded (for tools and tests).
int LoadedServerLibraryCount();

// Loads a server library, calls its DllRegisterServer (or DllUnregisterServer) and unloads it
// again, as the registration tool does. message receives a sentence for the user.
HRESULT RegisterServerLibrary(const std::string& libraryPath, bool unregister, std::string* message = nullptr);

}  // namespace automation
