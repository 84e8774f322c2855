// The library's exported entry points: class objects, unloading and self-registration.
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "automation/automation.h"
#include "pdf417class.h"

using namespace automation;
using namespace glyphcoder;

namespace {

// Standard marshalling classes for automation interfaces, as registered type libraries name them.
constexpr const char* kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";
constexpr const char* kDualProxy = "{00020424-0000-0000-C000-000000000046}";

std::string ThisLibraryPath();

std::string ClassKey() { return "CLSID\\" + GuidToString(CLSID_PDF417); }
std::string TypeLibKey() { return "TypeLib\\" + GuidToString(LIBID_AddIn); }
std::string TypeLibVersionKey() { return TypeLibKey() + "\\" + kTypeLibVersion; }
std::string InterfaceKey(const IID& iid) { return "Interface\\" + GuidToString(iid); }

// Removes what registration wrote; a programmatic identifier that now leads to another class is
// someone else's and stays.
void RemoveRegistration(RegistryData& d)
{
    // The class key can go without a check because its path contains this class's own GUID, while
    // the programmatic identifier is a plain name that another class may have taken over.
    d.DeleteTree(ClassKey());
    std::optional<std::string> progClsid = d.GetValue(std::string(kProgId) + "\\CLSID");
    // A missing CLSID value also leads to deletion, so a half-written programmatic identifier
    // doesn't survive. Only a value that names a different class keeps the tree.
    if (!progClsid || GuidFromString(*progClsid) == CLSID_PDF417) d.DeleteTree(kProgId);
    // Only the subtree of this version is deleted. The library's key above it stays, along with
    // other versions registered under it.
    d.DeleteTree(TypeLibVersionKey());
    d.DeleteTree(InterfaceKey(IID__PDF417));
    d.DeleteTree(InterfaceKey(DIID___PDF417));
}

// Asks the loader which module contains this function's own address, which gives the library's
// file and not the host program's. An empty result means the loader couldn't tell.
std::string ThisLibraryPath()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    // If the path can't be resolved, the name as the loader knows it is used, which may be
    // relative or a symbolic link.
    return ec ? std::string(info.dli_fname) : p.string();
}

}  // namespace

#define GLYPHCODER_EXPORT extern "C" __attribute__((visibility("default")))

GLYPHCODER_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_PDF417) return CLASS_E_CLASSNOTAVAILABLE;
    return GetPdf417ClassFactory(riid, ppv);
}

// S_FALSE is a success code too, so a caller has to compare with S_OK and not merely test for
// failure.
GLYPHCODER_EXPORT HRESULT DllCanUnloadNow() { return OutstandingReferences() == 0 ? S_OK : S_FALSE; }

GLYPHCODER_EXPORT HRESULT DllRegisterServer()
{
    const std::string path = ThisLibraryPath();
    // Checked before RegEdit, so an unknown path leaves an earlier registration as it was.
    if (path.empty()) return SELFREG_E_CLASS;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string clsid = GuidToString(CLSID_PDF417);
    const std::string libid = GuidToString(LIBID_AddIn);
    return RegEdit([&](RegistryData& d) {
        // Registering again (from another folder, say) replaces the earlier entries whole.
        RemoveRegistration(d);

        d.SetValue(TypeLibVersionKey(), "", kTypeLibName);
        d.SetValue(TypeLibVersionKey() + "\\0\\linux64", "", path);
        d.SetValue(TypeLibVersionKey() + "\\FLAGS", "", "0");
        d.SetValue(TypeLibVersionKey() + "\\HELPDIR", "", folder);
        struct Iface {
            // A reference is enough here, since both identifiers are namespace-scope constants
            // that outlive the loop.
            const IID& iid;
            const char* name;
            const char* proxy;
        };
        // The dual interface is marshalled from its type library description, the pure dispatch
        // interface through the IDispatch proxy. Swapping the two would break calls between
        // apartments.
        for (const Iface& i :
             {Iface{IID__PDF417, "_PDF417", kDualProxy}, Iface{DIID___PDF417, "__PDF417", kDispatchProxy}}) {
            d.SetValue(InterfaceKey(i.iid), "", i.name);
            d.SetValue(InterfaceKey(i.iid) + "\\ProxyStubClsid32", "", i.proxy);
            d.SetValue(InterfaceKey(i.iid) + "\\TypeLib", "", libid);
            // Has to match the version in TypeLibVersionKey, under which the library's path is
            // stored.
            d.SetValue(InterfaceKey(i.iid) + "\\TypeLib", "Version", kTypeLibVersion);
        }

        d.SetValue(ClassKey(), "", kClassName);
        d.SetValue(ClassKey() + "\\InprocServer32", "", path);
        d.SetValue(ClassKey() + "\\InprocServer32", "ThreadingModel", "Apartment");
        d.SetValue(ClassKey() + "\\ProgID", "", kProgId);
        d.SetValue(ClassKey() + "\\Version", "", kClassVersion);
        d.SetValue(ClassKey() + "\\TypeLib", "", libid);

        d.SetValue(kProgId, "", kClassName);
        d.SetValue(std::string(kProgId) + "\\CLSID", "", clsid);
        return S_OK;
    });
}

GLYPHCODER_EXPORT HRESULT DllUnregisterServer()
{
    return RegEdit([](RegistryData& d) {
        RemoveRegistration(d);
        return S_OK;
    });
}
