#include "automation/registry.h"

#include "regularfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <vector>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace automation {

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimKey(std::string_view key)
{
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

std::string NormalizeKey(std::string_view key) { return std::string(TrimKey(key)); }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Quote(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool Unquote(std::string_view s, std::size_t& i, std::string& out)
{
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\') {
            if (i >= s.size()) return false;
            char e = s[i++];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return false;
}

std::mutex g_mutex;
std::string g_pathOverride;
RegistryScope g_overrideScope = RegistryScope::User;

// One registry file as last read.
struct Cache {
    std::string path;
    std::string problem;  // why the file cannot be used; "" when it can
    bool valid = false;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    RegistryData data;
};
constexpr std::chrono::milliseconds kRecheckInterval{1};
// The user's file first, then the machine-wide files in the order they are consulted.
std::vector<Cache> g_layers;
std::chrono::steady_clock::time_point g_checkedAt{};
std::uint64_t g_generation = 1;

void InvalidateLayers()
{
    for (Cache& c : g_layers) c.valid = false;
}
std::string g_editProblem;  // why the last RegEdit could not read or write the file
std::string g_editNote;     // what RegEdit did beyond the edit asked of it, until taken

bool SameFile(const Cache& c, const std::string& path, bool exists, const struct stat& st)
{
    if (!c.valid || c.path != path || c.exists != exists) return false;
    if (!exists) return true;
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// A registry of many thousand classes stays far below this; anything larger is not one.
constexpr std::size_t kMaxRegistrySize = 4u << 20;

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// Whether a machine-wide file may name code for every user: only when no other user than root
// (or the caller) could have written it.
bool TrustedMachineFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && TrustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why the file itself could have been written by another user; "" when it could not (or is
// missing).
std::string FileDistrust(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (!TrustedOwner(st.st_uid)) return "it belongs to user " + std::to_string(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "it has mode " + ModeText(st.st_mode);
    return {};
}

// Why a folder above a machine-wide file could let another user put a file of theirs in its
// place; "" when none can. A sticky folder (/tmp) keeps others from renaming or removing what
// they do not own, so what lies below it stays its owner's. Folders that do not exist yet are
// no danger: the writer checks again after making them. The path is checked as written and as
// resolved, so a link on the way leads only where the same holds.
std::string FoldersDistrust(const std::string& path)
{
    namespace fs = std::filesystem;
    auto walk = [](fs::path folder) -> std::string {
        for (;;) {
            struct stat st {};
            if (::lstat(folder.c_str(), &st) == 0) {
                const std::string name = folder.string();
                if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return name + " is not a folder";
                if (!TrustedOwner(st.st_uid))
                    return "the folder " + name + " belongs to user " + std::to_string(st.st_uid);
                if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
                    return "the folder " + name + " has mode " + ModeText(st.st_mode);
            }
            if (!folder.has_relative_path()) return {};
            folder = folder.parent_path();
        }
    };
    const fs::path parent = fs::path(path).parent_path();
    if (std::string why = walk(parent); !why.empty()) return why;
    std::error_code ec;
    const fs::path resolved = fs::canonical(parent, ec);
    return ec ? std::string() : walk(resolved);
}

// Why a machine-wide registry (the file or a folder above it) could hold another user's
// classes; "" when it cannot.
std::string MachineDistrust(const std::string& path)
{
    std::string why = FoldersDistrust(path);
    return why.empty() ? FileDistrust(path) : why;
}

// Reads the file when it is a regular file of sane size. A missing file is an empty registry
// (exists false); anything else unreadable returns false with the reason in problem.
bool ReadFile(const std::string& path, std::string& out, bool& exists, std::string& problem, bool machine = false)
{
    exists = false;
    out.clear();
    files::ReadOptions options;
    if (machine) {
        // Never reached through a link: its place, not a link's target, is what was checked.
        options.noFollow = true;
        options.accept = TrustedMachineFile;
    }
    files::ReadResult read = files::ReadRegularFile(path, kMaxRegistrySize, options);
    switch (read.status) {
    case files::ReadStatus::Read:
        exists = true;
        out = std::move(read.bytes);
        return true;
    case files::ReadStatus::Missing: return true;
    case files::ReadStatus::Refused:
        problem = "the machine-wide class registry " + path + " is ignored: users other than root may change it";
        return false;
    default: problem = "the class registry " + path + " " + read.Problem(); return false;
    }
}

}  // namespace

// ---- RegistryData ---------------------------------------------------------------------------------

bool RegistryData::Parse(std::string_view text, std::string* error)
{
    keys_.clear();
    Key* current = nullptr;
    std::size_t lineNo = 0;
    // Editors on the other platform start a UTF-8 file with a byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto fail = [&](const char* what) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
        keys_.clear();
        return false;
    };
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string_view::npos || line[i] == ';' || line[i] == '#') continue;
        if (line[i] == '[') {
            std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close <= i) return fail("unterminated key");
            std::string path = NormalizeKey(line.substr(i + 1, close - i - 1));
            if (path.empty()) return fail("empty key");
            CreateKey(path);
            current = &keys_[Lower(path)];
            continue;
        }
        if (!current) return fail("value outside a key");
        std::string name;
        if (line[i] == '@') {
            ++i;
        } else if (!Unquote(line, i, name)) {
            return fail("malformed value name");
        }
        if (i >= line.size() || line[i] != '=') return fail("expected '='");
        ++i;
        std::string data;
        if (!Unquote(line, i, data)) return fail("malformed value");
        current->values[Lower(name)] = Value{name, data};
    }
    return true;
}

std::string RegistryData::Serialize() const
{
    std::string out = "; Class registry of the automation layer (regsvr writes it).\n";
    for (const auto& [lower, key] : keys_) {
        out += "\n[" + key.path + "]\n";
        for (const auto& [lname, v] : key.values)
            out += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" + Quote(v.data) + "\n";
    }
    return out;
}

bool RegistryData::NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool RegistryData::HasOwnKey(std::string_view key) const { return keys_.find(TrimKey(key)) != keys_.end(); }

bool RegistryData::HasKey(std::string_view key) const
{
    std::string lower = Lower(NormalizeKey(key));
    auto it = keys_.lower_bound(lower);
    if (it == keys_.end()) return false;
    return it->first == lower || it->first.compare(0, lower.size() + 1, lower + "\\") == 0;
}

std::optional<std::string> RegistryData::GetValue(std::string_view key, std::string_view name) const
{
    auto k = keys_.find(TrimKey(key));
    if (k == keys_.end()) return std::nullopt;
    auto v = k->second.values.find(name);
    if (v == k->second.values.end()) return std::nullopt;
    return v->second.data;
}

void RegistryData::CreateKey(std::string_view key)
{
    std::string path = NormalizeKey(key);
    auto [it, inserted] = keys_.try_emplace(Lower(path));
    if (inserted) it->second.path = path;
}

void RegistryData::SetValue(std::string_view key, std::string_view name, std::string_view data)
{
    std::string path = NormalizeKey(key);
    CreateKey(path);
    keys_[Lower(path)].values[Lower(name)] = Value{std::string(name), std::string(data)};
}

bool RegistryData::DeleteTree(std::string_view key)
{
    std::string lower = Lower(NormalizeKey(key));
    bool removed = keys_.erase(lower) > 0;
    std::string prefix = lower + "\\";
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        it = keys_.erase(it);
        removed = true;
    }
    return removed;
}

std::vector<std::string> RegistryData::SubKeys(std::string_view key) const
{
    std::string lower = Lower(NormalizeKey(key));
    std::string prefix = lower.empty() ? "" : lower + "\\";
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        std::string rest = it->second.path.substr(prefix.size());
        rest = rest.substr(0, rest.find('\\'));
        if (seen.insert(Lower(rest)).second) out.push_back(rest);
    }
    return out;
}

// ---- The file -------------------------------------------------------------------------------------

namespace {

// The user's own configuration folder. HOME may be unset (services, su -); the password
// database still knows the home folder. A shared folder would let anyone plant classes, so
// without a home there is no default registry ("").
std::string DefaultRegistryPath()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.config";
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
            found->pw_dir[0] != '/')
            return {};
        base = std::string(found->pw_dir) + "/.config";
    }
    return base + "/barlog/automation.reg";
}

std::string NoHomeProblem()
{
    return std::string("no class registry: the user has no home folder (set HOME or ") + kRegistryEnvironmentVariable +
           ")";
}

// The current location; g_mutex held. Without allocation when a setting or the variable names it.
std::string_view CurrentPath(std::string& scratch)
{
    if (!g_pathOverride.empty()) return g_pathOverride;
    if (const char* env = std::getenv(kRegistryEnvironmentVariable); env && *env) return env;
    scratch = DefaultRegistryPath();
    return scratch;
}

}  // namespace

std::string RegistryPath()
{
    std::lock_guard lock(g_mutex);
    std::string scratch;
    return std::string(CurrentPath(scratch));
}

void SetRegistryPath(std::string path, RegistryScope scope)
{
    std::lock_guard lock(g_mutex);
    g_pathOverride = std::move(path);
    g_overrideScope = g_pathOverride.empty() ? RegistryScope::User : scope;
    InvalidateLayers();
    ++g_generation;
}

std::vector<std::string> MachineRegistryPaths()
{
    std::vector<std::string> out;
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        std::string_view dir = list.substr(0, colon);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
        // A relative entry would move with the current folder: the convention says to ignore it.
        if (dir.empty() || dir.front() != '/') continue;
        while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
        out.push_back(std::string(dir) + "/barlog/automation.reg");
    }
    if (out.empty()) out.push_back("/etc/xdg/barlog/automation.reg");
    return out;
}

std::string MachineRegistryPath() { return MachineRegistryPaths().front(); }

namespace {

void RefreshLayer(Cache& c, const std::string& path, bool machine)
{
    struct stat st {};
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    if (SameFile(c, path, exists, st)) return;
    c.data = RegistryData();
    c.problem.clear();
    std::string text;
    bool fileExists = false;
    std::string error;
    // An unreadable or damaged registry knows no class; its problem says why.
    if (path.empty()) {
        c.problem = NoHomeProblem();
    } else if (!exists) {
    } else if (std::string why = machine ? MachineDistrust(path) : std::string(); !why.empty()) {
        c.problem = "the machine-wide class registry " + path + " is ignored: users other than root may change it (" +
                    why + ")";
    } else if (!ReadFile(path, text, fileExists, c.problem, machine)) {
    } else if (fileExists && !c.data.Parse(text, &error)) {
        c.problem = "the class registry " + path + " is damaged: " + error;
        c.data = RegistryData();
    }
    c.path = path;
    c.exists = exists;
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    c.valid = true;
    ++g_generation;
}

// Brings the cached copies up to date; g_mutex held. The files are looked at again when they
// were not looked at within the last millisecond: class creation asks several questions in a
// row, and a registration by another process (which takes longer than that to start) is still
// seen by the next question after it. The layer's own changes invalidate the copies at once.
// A registry named by the program or the variable is the whole registry (tests, private
// installs); the user's default one has the machine-wide files beneath it.
void Refresh()
{
    const auto now = std::chrono::steady_clock::now();
    if (!g_layers.empty() && g_layers.front().valid && now - g_checkedAt < kRecheckInterval) return;
    std::string scratch;
    const std::string_view user = CurrentPath(scratch);
    const char* env = std::getenv(kRegistryEnvironmentVariable);
    const bool alone = !g_pathOverride.empty() || (env && *env);
    std::vector<std::string> machine;
    if (!alone) machine = MachineRegistryPaths();
    if (g_layers.size() != 1 + machine.size()) {
        g_layers.resize(1 + machine.size());
        ++g_generation;
    }
    RefreshLayer(g_layers[0], std::string(user), alone && g_overrideScope == RegistryScope::Machine);
    for (std::size_t i = 0; i < machine.size(); ++i) RefreshLayer(g_layers[i + 1], machine[i], true);
    g_checkedAt = now;
}

}  // namespace

std::string RegistryEditProblem()
{
    std::lock_guard lock(g_mutex);
    return g_editProblem;
}

std::string TakeRegistryEditNote()
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_editNote, {});
}

std::uint64_t RegistryGeneration()
{
    std::lock_guard lock(g_mutex);
    Refresh();
    return g_generation;
}

std::string RegistryProblem()
{
    std::lock_guard lock(g_mutex);
    Refresh();
    for (const Cache& c : g_layers)
        if (!c.problem.empty()) return c.problem;
    return {};
}

std::optional<std::string> RegQueryValue(std::string_view key, std::string_view name)
{
    std::lock_guard lock(g_mutex);
    Refresh();
    // The first file that has the key answers for it, as the merged view of user and machine
    // classes does: a user's registration of a class replaces the machine's whole.
    for (const Cache& c : g_layers)
        if (c.data.HasOwnKey(key)) return c.data.GetValue(key, name);
    return std::nullopt;
}

HRESULT RegEdit(const std::function<HRESULT(RegistryData&)>& edit)
{
    namespace fs = std::filesystem;
    std::string path = RegistryPath();
    bool machine = false;
    {
        std::lock_guard lock(g_mutex);
        machine = !g_pathOverride.empty() && g_overrideScope == RegistryScope::Machine;
    }
    auto fail = [](HRESULT hr, std::string problem) {
        std::lock_guard lock(g_mutex);
        g_editProblem = std::move(problem);
        return hr;
    };
    if (path.empty()) return fail(REGDB_E_WRITEREGDB, NoHomeProblem());
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Writing into a folder that another user may change would hand them what every user loads;
    // only its owner can mend that. Checked after making the folders, which may have raced.
    if (machine) {
        if (std::string why = FoldersDistrust(path); !why.empty())
            return fail(REGDB_E_WRITEREGDB, "the machine-wide class registry " + path +
                                                " is not written: users other than root may change it (" + why +
                                                "); make every folder above it root's and writable by root alone "
                                                "(chown root, chmod go-w), then register again");
    }

    // Registrations from several processes at once must not lose each other's entries.
    std::string lockPath = path + ".lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lockFd < 0)
        return fail(REGDB_E_WRITEREGDB,
                    "the class registry's lock " + lockPath + " cannot be opened: " + std::strerror(errno));
    struct Unlock {
        int fd;
        ~Unlock()
        {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } unlock{lockFd};
    if (::flock(lockFd, LOCK_EX) != 0) return REGDB_E_WRITEREGDB;

    std::string text, problem;
    bool exists = false;
    // A machine-wide file that another user could have written is not carried over into one that
    // every reader trusts: only what this edit writes goes into the clean file that replaces it.
    std::string distrust = machine ? FileDistrust(path) : std::string();
    if (distrust.empty() && !ReadFile(path, text, exists, problem, machine)) return fail(REGDB_E_READREGDB, problem);
    RegistryData data;
    // A damaged file is left for its owner to mend: rewriting it would drop what was not read.
    if (exists && !data.Parse(text, &problem))
        return fail(REGDB_E_READREGDB, "the class registry " + path + " is damaged: " + problem);

    fail(S_OK, {});
    HRESULT hr = edit(data);
    if (FAILED(hr)) return hr;

    std::string tmp = path + ".new." + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << data.Serialize();
        out.flush();
        if (!out) {
            fs::remove(tmp, ec);
            return fail(REGDB_E_WRITEREGDB, "the class registry " + path + " cannot be written");
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        fs::remove(tmp, ec);
        return fail(REGDB_E_WRITEREGDB, "the class registry " + path + " cannot be replaced: " + std::strerror(errno));
    }
    std::lock_guard lock(g_mutex);
    if (!distrust.empty()) {
        if (!g_editNote.empty()) g_editNote += "\n";
        g_editNote += "the machine-wide class registry " + path +
                      " could have been changed by users other than root (" + distrust +
                      "): it was replaced by a clean file holding only this registration";
    }
    InvalidateLayers();
    ++g_generation;
    return hr;
}

}  // namespace automation
