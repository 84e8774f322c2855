// The DLL's exported entry points on Windows: class objects, unloading and self-registration.
//
// Registration is machine-wide (HKEY_LOCAL_MACHINE\Software\Classes, what HKEY_CLASSES_ROOT
// shows every user) when the process may write there, else for the current user
// (HKEY_CURRENT_USER\Software\Classes), so that a user without administrator rights can still
// register the component for themself.
#include <string>

#include "module.h"
#include "pdf417class.h"

// The per-user type-library registration of oleaut32 (Windows Vista and later), which the
// mingw-w64 headers do not declare.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* lib, OLECHAR* path, OLECHAR* helpDir);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND sysKind);
}

using namespace glyphcoder;

namespace {

#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif
constexpr LCID kTypeLibLcid = 0x0409;

std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

std::wstring GuidText(const GUID& g)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(g, text, 40);
    return text;
}

std::wstring ClassKey() { return L"CLSID\\" + GuidText(CLSID_PDF417); }

class ClassesRoot {
public:
    explicit ClassesRoot(HKEY hive) : hive_(hive) {}

    // Opens Software\Classes of the hive for writing, creating it when create is set (a new
    // user's hive may lack it).
    LSTATUS Open(bool create)
    {
        const REGSAM access = KEY_READ | KEY_WRITE;
        if (!create) return ::RegOpenKeyExW(hive_, L"Software\\Classes", 0, access, &key_);
        return ::RegCreateKeyExW(hive_, L"Software\\Classes", 0, nullptr, 0, access, nullptr, &key_, nullptr);
    }
    ~ClassesRoot()
    {
        if (key_) ::RegCloseKey(key_);
    }
    ClassesRoot(const ClassesRoot&) = delete;
    ClassesRoot& operator=(const ClassesRoot&) = delete;

    LSTATUS Set(const std::wstring& subKey, const wchar_t* name, const std::wstring& data)
    {
        HKEY k = nullptr;
        LSTATUS s = ::RegCreateKeyExW(key_, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        if (s != ERROR_SUCCESS) return s;
        s = ::RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(k);
        return s;
    }

    std::wstring Get(const std::wstring& subKey) const
    {
        wchar_t data[64] = {};
        DWORD size = sizeof data;
        if (::RegGetValueW(key_, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
            return {};
        return data;
    }

    LSTATUS DeleteTree(const std::wstring& subKey)
    {
        LSTATUS s = ::RegDeleteTreeW(key_, subKey.c_str());
        if (s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND) {
            s = ::RegDeleteKeyW(key_, subKey.c_str());
            if (s == ERROR_FILE_NOT_FOUND) s = ERROR_SUCCESS;
        }
        return s;
    }

    HKEY Hive() const { return hive_; }

private:
    HKEY hive_;
    HKEY key_ = nullptr;
};

// Removes the class and the programmatic identifier from one hive; an identifier that now leads
// to another class is someone else's and stays.
LSTATUS RemoveClass(ClassesRoot& root)
{
    LSTATUS s = root.DeleteTree(ClassKey());
    const std::wstring progId = Wide(kProgId);
    const std::wstring progClsid = root.Get(progId + L"\\CLSID");
    if (progClsid.empty() || ::lstrcmpiW(progClsid.c_str(), GuidText(CLSID_PDF417).c_str()) == 0) {
        const LSTATUS p = root.DeleteTree(progId);
        if (s == ERROR_SUCCESS) s = p;
    }
    return s;
}

HRESULT WriteClass(ClassesRoot& root, const std::wstring& path)
{
    const std::wstring cls = ClassKey();
    const std::wstring progId = Wide(kProgId);
    const struct {
        std::wstring key;
        const wchar_t* name;
        std::wstring data;
    } entries[] = {
        {cls, nullptr, Wide(kClassName)},
        {cls + L"\\InprocServer32", nullptr, path},
        {cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {cls + L"\\ProgID", nullptr, progId},
        {cls + L"\\Version", nullptr, Wide(kClassVersion)},
        {cls + L"\\TypeLib", nullptr, GuidText(LIBID_AddIn)},
        {progId, nullptr, Wide(kClassName)},
        {progId + L"\\CLSID", nullptr, GuidText(CLSID_PDF417)},
    };
    for (const auto& e : entries) {
        const LSTATUS s = root.Set(e.key, e.name, e.data);
        if (s != ERROR_SUCCESS) return HRESULT_FROM_WIN32(s);
    }
    return S_OK;
}

HRESULT RegisterTypeLibrary(const std::wstring& path, bool perUser)
{
    ITypeLib* lib = nullptr;
    HRESULT hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr)) return hr;
    // The folder with its closing separator, as an installer writes a folder, so that a package
    // can carry the same value.
    std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
    std::wstring file = path;
    hr = perUser ? ::RegisterTypeLibForUser(lib, file.data(), folder.data())
                 : ::RegisterTypeLib(lib, file.data(), folder.data());
    lib->Release();
    return hr;
}

void UnregisterTypeLibrary(bool perUser)
{
    if (perUser)
        ::UnRegisterTypeLibForUser(LIBID_AddIn, 1, 0, kTypeLibLcid, kSysKind);
    else
        ::UnRegisterTypeLib(LIBID_AddIn, 1, 0, kTypeLibLcid, kSysKind);
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_PDF417) return CLASS_E_CLASSNOTAVAILABLE;
    return GetPdf417ClassFactory(riid, ppv);
}

STDAPI DllCanUnloadNow() { return OutstandingReferences() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer()
{
    const std::wstring path = ThisModulePath();
    if (path.empty()) return SELFREG_E_CLASS;

    ClassesRoot machine(HKEY_LOCAL_MACHINE);
    const LSTATUS opened = machine.Open(true);
    const bool perUser = opened == ERROR_ACCESS_DENIED;
    if (!perUser && opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
    ClassesRoot user(HKEY_CURRENT_USER);
    if (perUser) {
        const LSTATUS s = user.Open(true);
        if (s != ERROR_SUCCESS) return HRESULT_FROM_WIN32(s);
    }
    ClassesRoot& root = perUser ? user : machine;

    // Registering again (from another folder, say) replaces the earlier entries whole.
    RemoveClass(root);
    HRESULT hr = RegisterTypeLibrary(path, perUser);
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    hr = WriteClass(root, path);
    if (FAILED(hr)) {
        RemoveClass(root);
        UnregisterTypeLibrary(perUser);
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    // Whatever registration wrote, in either hive.
    HRESULT result = S_OK;
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        ClassesRoot root(hive);
        const LSTATUS opened = root.Open(false);
        if (opened == ERROR_ACCESS_DENIED || opened == ERROR_FILE_NOT_FOUND) continue;
        if (opened != ERROR_SUCCESS) {
            result = HRESULT_FROM_WIN32(opened);
            continue;
        }
        const LSTATUS s = RemoveClass(root);
        if (s != ERROR_SUCCESS && SUCCEEDED(result)) result = HRESULT_FROM_WIN32(s);
        UnregisterTypeLibrary(hive == HKEY_CURRENT_USER);
    }
    return result;
}
