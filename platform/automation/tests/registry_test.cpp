// The class registry file and class creation through it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "automation/automation.h"
#include "test_registry.h"

using namespace automation;

// Checks the registry from its in-memory data and text form, through the file that queries and
// edits share, up to creating classes from what is registered. RegistryData tests work on the
// object alone; the others point the layer at a temporary file through TempRegistry or
// SetRegistryPath, change it with RegEdit or by writing it directly, and then query it or ask for
// a class. The layer caches the file, so a test that rewrites it directly waits a few milliseconds
// before asking again. Creation tests stop before any server library is loaded, and the path and
// initialisation state are process or thread wide, so tests put them back.
TEST(RegistryData, KeysAreCaseInsensitiveAndTreesDeleteWhole)
{
    RegistryData d;
    d.SetValue("AddIn.PDF417\\CLSID", "", "{X}");
    d.SetValue("CLSID\\{X}\\InprocServer32", "", "/lib/x.so");
    d.SetValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apartment");
    d.SetValue("CLSID\\{Y}\\InprocServer32", "", "/lib/y.so");
    EXPECT_EQ(d.GetValue("addin.pdf417\\clsid"), "{X}");
    EXPECT_EQ(d.GetValue("CLSID\\{x}\\INPROCSERVER32", "threadingmodel"), "Apartment");
    EXPECT_FALSE(d.GetValue("CLSID\\{X}\\InprocServer32", "Other"));
    // CLSID was never set itself; it exists because keys lie beneath it. Names are compared by
    // whole path component, so the mere prefix "CLSI" is no key.
    EXPECT_TRUE(d.HasKey("CLSID"));
    EXPECT_TRUE(d.HasKey("CLSID\\{X}"));
    EXPECT_FALSE(d.HasKey("CLSI"));
    EXPECT_EQ(d.SubKeys("CLSID"), (std::vector<std::string>{"{X}", "{Y}"}));

    EXPECT_TRUE(d.DeleteTree("clsid\\{x}"));
    EXPECT_FALSE(d.HasKey("CLSID\\{X}"));
    EXPECT_EQ(d.GetValue("CLSID\\{Y}\\InprocServer32"), "/lib/y.so");
    // The first deletion, spelt in lower case, already took the tree, so there is nothing left to
    // delete and the answer is false.
    EXPECT_FALSE(d.DeleteTree("CLSID\\{X}"));
}

TEST(RegistryData, TextFormRoundTripsAndRejectsGarbage)
{
    RegistryData d;
    // Quotes, backslashes and line breaks are the characters that would break the quoted,
    // line-based text form if they were written as they are.
    d.SetValue("A\\B", "", "path with \"quotes\" and \\ backslash");
    d.SetValue("A\\B", "Name", "line1\nline2");
    // A key without values must survive the round trip too, so it needs a line of its own in the
    // text.
    d.CreateKey("Empty\\Key");
    RegistryData back;
    std::string error;
    ASSERT_TRUE(back.Parse(d.Serialize(), &error)) << error;
    EXPECT_EQ(back.Serialize(), d.Serialize());
    EXPECT_EQ(back.GetValue("a\\b"), "path with \"quotes\" and \\ backslash");
    EXPECT_TRUE(back.HasKey("Empty\\Key"));

    // In order: a value before any key, a line that is no value, an unclosed key, an unclosed
    // string, and a name without an equals sign.
    for (const char* bad : {"@=\"x\"\n", "[A]\nvalue\n", "[A\n", "[A]\n@=\"unterminated\n", "[A]\n\"n\"\"x\"\n"}) {
        RegistryData r;
        EXPECT_FALSE(r.Parse(bad, &error)) << bad;
        // A failed parse leaves nothing behind, even where a valid key such as [A] came before the
        // bad line.
        EXPECT_TRUE(r.Empty());
    }
}

TEST(RegistryFile, EditsAreSeenByQueriesAndByOtherWriters)
{
    TempRegistry reg;
    EXPECT_EQ(RegistryPath(), reg.Path());
    EXPECT_FALSE(RegQueryValue("X\\CLSID"));  // no file yet: nothing registered

    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  d.SetValue("X\\CLSID", "", "one");
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(RegQueryValue("x\\clsid"), "one");

    // Another process rewrites the file: the cached copy is refreshed.
    {
        // Written beside the real file and then renamed over it, so a reader finds either the old
        // text or the new, never half of it. The inner scope closes the stream, and so flushes it,
        // before the rename.
        std::ofstream out(reg.Path() + ".tmp");
        out << "[X\\CLSID]\n@=\"two\"\n";
    }
    std::filesystem::rename(reg.Path() + ".tmp", reg.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the layer's recheck interval
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");

    // A failing edit writes nothing.
    EXPECT_EQ(RegEdit([](RegistryData& d) {
                  // The edit has already changed its data when it fails. The query below still
                  // finds "two", so the file is written only after the callback succeeds.
                  d.DeleteTree("X");
                  return E_FAIL;
              }),
              E_FAIL);
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");

    // Concurrent writers each keep their entry.
    std::vector<std::thread> writers;
    // An edit reads, changes and writes the whole file. Unless the four are serialised, two could
    // start from the same text and the later write would drop the earlier one's entry.
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([i] {
            RegEdit([i](RegistryData& d) {
                d.SetValue("W" + std::to_string(i), "", "v");
                return S_OK;
            });
        });
    for (auto& t : writers) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RegQueryValue("W" + std::to_string(i)), "v") << i;

    // A programmatic setting wins over the environment.
    SetRegistryPath((reg.Dir() / "other.reg").string());
    // The other file has no such key, and the first registry does not show through. The empty path
    // below withdraws the setting and the environment counts again.
    EXPECT_FALSE(RegQueryValue("X\\CLSID"));
    SetRegistryPath({});
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");
}

TEST(RegistryFile, MalformedFileIsAReadError)
{
    TempRegistry reg;
    std::ofstream(reg.Path()) << "not a registry\n";
    EXPECT_FALSE(RegQueryValue("X"));
    // The callback does nothing and would succeed; the error comes from reading. An edit refuses a
    // damaged file instead of replacing it with a fresh one, which would lose what it held.
    EXPECT_EQ(RegEdit([](RegistryData&) { return S_OK; }), REGDB_E_READREGDB);
    EXPECT_NE(RegistryEditProblem().find(reg.Path() + " is damaged: line 1"), std::string::npos)
        << RegistryEditProblem();
}

namespace {

// Gives the text of the pending error record, or an empty string when there is none.
std::string Description()
{
    ErrorRecord rec;
    return TakeErrorInfo(rec) ? ToUtf8(rec.description) : std::string();
}

}  // namespace

TEST(RegistryFile, ByteOrderMarkIsAcceptedAndADamagedLineIsNamed)
{
    TempRegistry reg;
    constexpr CLSID known = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    const std::string entry = "[Some.Class\\CLSID]\r\n@=\"" + GuidToString(known) + "\"\r\n";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the lookup below. The entry uses CR LF line ends, which must be accepted along with
    // the byte order mark.
    std::ofstream(reg.Path(), std::ios::binary) << "\xEF\xBB\xBF" << entry;
    CLSID clsid{};
    ClearErrorInfo();
    EXPECT_EQ(CLSIDFromProgID(u"Some.Class", &clsid), S_OK);
    EXPECT_EQ(clsid, known);
    EXPECT_EQ(RegistryProblem(), "");

    // One bad line: the caller hears that the registry is damaged, and where, not that the class
    // is unknown; a missing class in a sound registry is still "class string".
    std::filesystem::remove(reg.Path());
    std::ofstream(reg.Path(), std::ios::binary) << entry << "[Other]\ngarbage\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The entry for Some.Class is intact, yet it is not answered: one bad line makes the whole
    // file unreadable.
    EXPECT_EQ(CLSIDFromProgID(u"Some.Class", &clsid), REGDB_E_READREGDB);
    const std::string why = Description();
    EXPECT_NE(why.find(reg.Path()), std::string::npos) << why;
    EXPECT_NE(why.find("damaged: line 4"), std::string::npos) << why;

    std::filesystem::remove(reg.Path());
    std::ofstream(reg.Path(), std::ios::binary) << entry;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(CLSIDFromProgID(u"Other.Class", &clsid), CO_E_CLASSSTRING);
}

// Only a regular file of sane size is read: a FIFO would block, a device or a huge file would
// fill memory. Each answers at once with a problem naming the file.
TEST(RegistryFile, OnlyRegularFilesOfSaneSizeAreRead)
{
    TempRegistry reg;
    const std::string fifo = (reg.Dir() / "fifo.reg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (reg.Dir() / "huge.reg").string();
    std::ofstream(huge).close();
    // 64 shifted left by 20 is 67,108,864 bytes. Only the reported size has to be over the limit;
    // no data is needed.
    std::filesystem::resize_file(huge, 64u << 20);  // sparse
    struct Case {
        std::string path;
        const char* problem;
    };
    for (const Case& c : {Case{fifo, "is not a regular file"}, Case{"/dev/zero", "is not a regular file"},
                          Case{huge, "is larger than"}}) {
        SetRegistryPath(c.path);
        EXPECT_FALSE(RegQueryValue("X\\CLSID")) << c.path;
        const std::string problem = RegistryProblem();
        EXPECT_NE(problem.find(c.path + " " + c.problem), std::string::npos) << problem;
        // Editing is refused as well, so a device or FIFO is not replaced by a registry file.
        EXPECT_EQ(RegEdit([](RegistryData&) { return S_OK; }), REGDB_E_READREGDB) << c.path;
    }
    SetRegistryPath({});
}

// Without HOME the default is still the user's own folder, from the password database; never a
// folder that others can write to.
TEST(RegistryFile, DefaultLocationWithoutHomeIsTheUsersOwn)
{
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", kRegistryEnvironmentVariable}) {
        const char* v = std::getenv(name);
        // The value is copied because the pointer from getenv need not survive the changes to the
        // environment that follow. Remembering "not set" separately keeps such a variable from
        // coming back as an empty one.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    SetRegistryPath({});
    const struct passwd* pw = ::getpwuid(::geteuid());
    const std::string path = RegistryPath();
    // The password entry counts only if its folder is absolute. Otherwise there is no default
    // location, and the path is empty.
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
        EXPECT_EQ(path, std::string(pw->pw_dir) + "/.config/barlog/automation.reg");
    else
        EXPECT_EQ(path, "");
    // With start position 0, rfind can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(path.rfind("/tmp", 0), std::string::npos) << path;
    ::setenv("HOME", "relative/home", 1);  // a relative HOME is no home either
    EXPECT_EQ(RegistryPath().rfind("relative", 0), std::string::npos) << RegistryPath();
    ::unsetenv("HOME");
    for (const Saved& s : saved)
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
    SetRegistryPath({});
}

// A library named without its folder would be searched for on the library path or from the
// current folder, where anyone may have put one.
TEST(Creation, RelativeServerPathIsRefused)
{
    TempRegistry reg;
    constexpr CLSID bare = MakeGuid("{11111111-2222-3333-4444-888888888888}");
    constexpr CLSID relative = MakeGuid("{11111111-2222-3333-4444-999999999999}");
    ASSERT_EQ(RegEdit([&](RegistryData& d) {
                  // One name has no folder at all, the other a folder relative to the current one.
                  // Both must be refused, since a check for a slash alone would let the second
                  // through.
                  d.SetValue("CLSID\\" + GuidToString(bare) + "\\InprocServer32", "", "libplanted.so");
                  d.SetValue("CLSID\\" + GuidToString(relative) + "\\InprocServer32", "", "sub/libplanted.so");
                  return S_OK;
              }),
              S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const CLSID& c : {bare, relative}) {
        void* p = nullptr;
        // Cleared on each pass, so the description read below belongs to this attempt and not to
        // the previous class.
        ClearErrorInfo();
        EXPECT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), CO_E_DLLNOTFOUND);
        const std::string why = Description();
        EXPECT_NE(why.find("without its full folder"), std::string::npos) << why;
        EXPECT_NE(why.find("libplanted.so"), std::string::npos) << why;
    }
    EXPECT_EQ(LoadedServerLibraryCount(), 0);
    CoUninitialize();
}

TEST(Creation, ApartmentInitialisationCounts)
{
    // Initialisation is counted per thread, so a new thread starts from zero whatever other tests
    // did. S_OK and S_FALSE each need their own CoUninitialize; the refused change of mode does
    // not. After two calls the count is back at zero and the other mode can be chosen.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(Creation, FailuresBeforeAnyLibraryRuns)
{
    TempRegistry reg;
    constexpr CLSID known = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    constexpr CLSID missingLib = MakeGuid("{11111111-2222-3333-4444-666666666666}");
    constexpr CLSID notALib = MakeGuid("{11111111-2222-3333-4444-777777777777}");
    std::string notLibPath = (reg.Dir() / "plain.txt").string();
    std::ofstream(notLibPath) << "text";
    ASSERT_EQ(RegEdit([&](RegistryData& d) {
                  // The program name leads to known, but known has no InprocServer32 key of its
                  // own. Its name therefore resolves while creating it reports an unregistered
                  // class.
                  d.SetValue("Some.Class\\CLSID", "", GuidToString(known));
                  d.SetValue("Bad.Class\\CLSID", "", "not a guid");
                  d.SetValue("CLSID\\" + GuidToString(missingLib) + "\\InprocServer32", "",
                             (reg.Dir() / "missing.so").string());
                  d.SetValue("CLSID\\" + GuidToString(notALib) + "\\InprocServer32", "", notLibPath);
                  return S_OK;
              }),
              S_OK);

    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"some.CLASS", &clsid), S_OK);
    EXPECT_EQ(clsid, known);
    EXPECT_EQ(CLSIDFromProgID(u"Nothing.Here", &clsid), CO_E_CLASSSTRING);
    // The name is registered, but its value is no class id; the caller gets the same answer as for
    // an unknown name.
    EXPECT_EQ(CLSIDFromProgID(u"Bad.Class", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);

    // Starts as a non-null value to show that a failed creation resets the output pointer, even
    // when it fails for want of CoInitialize.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(known, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(known, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), REGDB_E_CLASSNOTREG);
    // The class has only an in-process entry, so asking for a local server finds nothing.
    // CLSCTX_SERVER includes in-process servers, gets as far as loading, and fails there.
    EXPECT_EQ(CoCreateInstance(missingLib, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(missingLib, nullptr, CLSCTX_SERVER, IID_IDispatch, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(notALib, nullptr, CLSCTX_SERVER, IID_IDispatch, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(LoadedServerLibraryCount(), 0);
    CoUninitialize();

    std::string message;
    // Comes after CoUninitialize: a library that cannot be loaded is reported as such even without
    // an initialised thread, and the reason goes into the message.
    EXPECT_EQ(RegisterServerLibrary((reg.Dir() / "missing.so").string(), false, &message), CO_E_DLLNOTFOUND);
    EXPECT_NE(message.find("failed to load"), std::string::npos) << message;
}
