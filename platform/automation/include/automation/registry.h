// The class registry: small files (one per user, and machine-wide ones beneath) of keys and
// values in the layout the platform's class registration uses (CLSID\{...}\InprocServer32, the
// programmatic identifier's CLSID key, TypeLib\{...}). Key paths use "\" and are compared
// without regard to ASCII letter case; the value name "" is a key's default value.
//
// The file's location is a setting of the layer: SetRegistryPath() if called, else the
// environment variable BARLOG_AUTOMATION_REGISTRY, else $XDG_CONFIG_HOME/barlog/automation.reg
// (~/.config/barlog/automation.reg, the home folder taken from the password database when HOME
// is unset). Only a regular file of sane size is read; a byte order mark is allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hresult.h"

namespace automation {

inline constexpr const char* kRegistryEnvironmentVariable = "BARLOG_AUTOMATION_REGISTRY";

// Empty when there is no location: no setting, no variable and no home folder.
std::string RegistryPath();
// The machine-wide registries: barlog/automation.reg in each folder of $XDG_CONFIG_DIRS (default
// /etc/xdg), in that order. Lookups read them after the user's default registry, and the first
// file that has a key answers for it, so a user's own registration of a class wins. A registry
// named by SetRegistryPath() or the variable is read alone. A machine-wide file that users other
// than root could change (its owner or mode, a link in its place, or a folder above it) is
// ignored.
std::vector<std::string> MachineRegistryPaths();
// Where a registration for every user goes: the first of them.
std::string MachineRegistryPath();
// Whose registry a named path is. A machine-wide one is trusted only when no other user than root
// (or the caller) could have written the file or changed a folder above it; its writer refuses
// such a folder and replaces such a file by a clean one (TakeRegistryEditNote says so).
enum class RegistryScope { User, Machine };
// An empty path returns to the environment variable / per-user default.
void SetRegistryPath(std::string path, RegistryScope scope = RegistryScope::User);

// The contents of one registry file, in memory.
class RegistryData {
public:
    // Reads the text form; false (and a message) on a malformed file.
    bool Parse(std::string_view text, std::string* error = nullptr);
    std::string Serialize() const;

    // The key itself, or (HasKey) the key or any key below it.
    bool HasOwnKey(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    std::optional<std::string> GetValue(std::string_view key, std::string_view name = {}) const;
    // Creates the key and its parents as needed.
    void SetValue(std::string_view key, std::string_view name, std::string_view data);
    void CreateKey(std::string_view key);
    // Removes the key, its values and every key below it; false when it did not exist.
    bool DeleteTree(std::string_view key);
    // Keys directly below key (their last path component, as written).
    std::vector<std::string> SubKeys(std::string_view key) const;
    bool Empty() const { return keys_.empty(); }

private:
    // Orders as the lower-cased strings do, so that lookups need no lower-cased copy.
    struct NoCaseLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    struct Value {
        std::string name;
        std::string data;
    };
    struct Key {
        std::string path;                                 // as first written
        std::map<std::string, Value, NoCaseLess> values;  // by lower-cased name
    };
    std::map<std::string, Key, NoCaseLess> keys_;  // by lower-cased path
};

// A number that changes whenever the registry's contents (or location) may have changed: callers
// that keep answers derived from the registry keep them while it stays the same.
std::uint64_t RegistryGeneration();

// Reads a value from the registry file. The layer keeps a parsed copy: its own changes (RegEdit)
// are seen at once, another process's changes from the first query more than a millisecond after
// the previous one.
std::optional<std::string> RegQueryValue(std::string_view key, std::string_view name = {});

// Why lookups find nothing although classes may be registered: no location, a file that is not
// a regular file or too large, or a damaged file (with its line). "" when the file is usable or
// simply absent.
std::string RegistryProblem();

// Changes the registry file under an exclusive lock: reads it, lets edit change it and, when
// edit succeeds, writes it back atomically (a new file renamed over the old one). Returns edit's
// failure, REGDB_E_READREGDB when the file cannot be read or REGDB_E_WRITEREGDB when it cannot
// be written.
HRESULT RegEdit(const std::function<HRESULT(RegistryData&)>& edit);
// Why the last RegEdit of the process could not read or write the file ("" when it could).
std::string RegistryEditProblem();
// What RegEdit did beyond the edits asked of it since the last call (an untrusted machine-wide
// file replaced), one line each; "" when nothing.
std::string TakeRegistryEditNote();

}  // namespace automation
