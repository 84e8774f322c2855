// The class registry file and class creation through it.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "automation/automation.h"
#include "test_registry.h"

using namespace automation;

TEST(RegistryData, KeysAreCaseInsensitiveAndTreesDeleteWhole) {
    RegistryData d;
    d.SetValue("AddIn.PDF417\\CLSID", "", "{X}");
    d.SetValue("CLSID\\{X}\\InprocServer32", "", "/lib/x.so");
    d.SetValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apartment");
    d.SetValue("CLSID\\{Y}\\InprocServer32", "", "/lib/y.so");
    EXPECT_EQ(d.GetValue("addin.pdf417\\clsid"), "{X}");
    EXPECT_EQ(d.GetValue("CLSID\\{x}\\INPROCSERVER32", "threadingmodel"), "Apartment");
    EXPECT_FALSE(d.GetValue("CLSID\\{X}\\InprocServer32", "Other"));
    EXPECT_TRUE(d.HasKey("CLSID"));
    EXPECT_TRUE(d.HasKey("CLSID\\{X}"));
    EXPECT_FALSE(d.HasKey("CLSI"));
    EXPECT_EQ(d.SubKeys("CLSID"), (std::vector<std::string>{"{X}", "{Y}"}));

    EXPECT_TRUE(d.DeleteTree("clsid\\{x}"));
    EXPECT_FALSE(d.HasKey("CLSID\\{X}"));
    EXPECT_EQ(d.GetValue("CLSID\\{Y}\\InprocServer32"), "/lib/y.so");
    EXPECT_FALSE(d.DeleteTree("CLSID\\{X}"));
}

TEST(RegistryData, TextFormRoundTripsAndRejectsGarbage) {
    RegistryData d;
    d.SetValue("A\\B", "", "path with \"quotes\" and \\ backslash");
    d.SetValue("A\\B", "Name", "line1\nline2");
    d.CreateKey("Empty\\Key");
    RegistryData back;
    std::string error;
    ASSERT_TRUE(back.Parse(d.Serialize(), &error)) << error;
    EXPECT_EQ(back.Serialize(), d.Serialize());
    EXPECT_EQ(back.GetValue("a\\b"), "path with \"quotes\" and \\ backslash");
    EXPECT_TRUE(back.HasKey("Empty\\Key"));

    for (const char* bad : {"@=\"x\"\n", "[A]\nvalue\n", "[A\n", "[A]\n@=\"unterminated\n", "[A]\n\"n\"\"x\"\n"}) {
        RegistryData r;
        EXPECT_FALSE(r.Parse(bad, &error)) << bad;
        EXPECT_TRUE(r.Empty());
    }
}

TEST(RegistryFile, EditsAreSeenByQueriesAndByOtherWriters) {
    TempRegistry reg;
    EXPECT_EQ(RegistryPath(), reg.path());
    EXPECT_FALSE(RegQueryValue("X\\CLSID"));  // no file yet: nothing registered

    ASSERT_EQ(RegEdit([](RegistryData& d) { d.SetValue("X\\CLSID", "", "one"); return S_OK; }), S_OK);
    EXPECT_EQ(RegQueryValue("x\\clsid"), "one");

    // Another process rewrites the file: the cached copy is refreshed.
    {
        std::ofstream out(reg.path() + ".tmp");
        out << "[X\\CLSID]\n@=\"two\"\n";
    }
    std::filesystem::rename(reg.path() + ".tmp", reg.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the layer's recheck interval
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");

    // A failing edit writes nothing.
    EXPECT_EQ(RegEdit([](RegistryData& d) { d.DeleteTree("X"); return E_FAIL; }), E_FAIL);
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");

    // Concurrent writers each keep their entry.
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([i] {
            RegEdit([i](RegistryData& d) { d.SetValue("W" + std::to_string(i), "", "v"); return S_OK; });
        });
    for (auto& t : writers) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RegQueryValue("W" + std::to_string(i)), "v") << i;

    // A programmatic setting wins over the environment.
    SetRegistryPath((reg.dir() / "other.reg").string());
    EXPECT_FALSE(RegQueryValue("X\\CLSID"));
    SetRegistryPath({});
    EXPECT_EQ(RegQueryValue("X\\CLSID"), "two");
}

TEST(RegistryFile, MalformedFileIsAReadError) {
    TempRegistry reg;
    std::ofstream(reg.path()) << "not a registry\n";
    EXPECT_FALSE(RegQueryValue("X"));
    EXPECT_EQ(RegEdit([](RegistryData&) { return S_OK; }), REGDB_E_READREGDB);
}

TEST(Creation, ApartmentInitialisationCounts) {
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

TEST(Creation, FailuresBeforeAnyLibraryRuns) {
    TempRegistry reg;
    constexpr CLSID known = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    constexpr CLSID missingLib = MakeGuid("{11111111-2222-3333-4444-666666666666}");
    constexpr CLSID notALib = MakeGuid("{11111111-2222-3333-4444-777777777777}");
    std::string notLibPath = (reg.dir() / "plain.txt").string();
    std::ofstream(notLibPath) << "text";
    ASSERT_EQ(RegEdit([&](RegistryData& d) {
                  d.SetValue("Some.Class\\CLSID", "", GuidToString(known));
                  d.SetValue("Bad.Class\\CLSID", "", "not a guid");
                  d.SetValue("CLSID\\" + GuidToString(missingLib) + "\\InprocServer32", "",
                             (reg.dir() / "missing.so").string());
                  d.SetValue("CLSID\\" + GuidToString(notALib) + "\\InprocServer32", "", notLibPath);
                  return S_OK;
              }),
              S_OK);

    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"some.CLASS", &clsid), S_OK);
    EXPECT_EQ(clsid, known);
    EXPECT_EQ(CLSIDFromProgID(u"Nothing.Here", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Bad.Class", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(known, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(known, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(missingLib, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(missingLib, nullptr, CLSCTX_SERVER, IID_IDispatch, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(notALib, nullptr, CLSCTX_SERVER, IID_IDispatch, &p), CO_E_DLLNOTFOUND);
    EXPECT_EQ(LoadedServerLibraryCount(), 0);
    CoUninitialize();

    std::string message;
    EXPECT_EQ(RegisterServerLibrary((reg.dir() / "missing.so").string(), false, &message), CO_E_DLLNOTFOUND);
    EXPECT_NE(message.find("failed to load"), std::string::npos) << message;
}
