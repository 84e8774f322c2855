// The machine-wide class registries beneath the user's: who answers for a key, where they are
// looked for, and which files are not trusted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "automation/registry.h"
#include "test_registry.h"

using namespace automation;

namespace {

// The user's default registry in a temporary home, two machine folders, and the environment
// restored afterwards.
class MachineRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", kRegistryEnvironmentVariable}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        ::unsetenv(kRegistryEnvironmentVariable);
        ::setenv("XDG_CONFIG_HOME", (reg_.Dir() / "user").c_str(), 1);
        // A relative entry and a trailing slash, as careless settings have them.
        const std::string dirs = "etc/relative:" + (reg_.Dir() / "m1").string() + "/:" + (reg_.Dir() / "m2").string();
        ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
        SetRegistryPath({});
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        SetRegistryPath({});
    }
    std::string File(const char* layer) const { return (reg_.Dir() / layer / "barlog" / "automation.reg").string(); }
    void Write(const char* layer, const std::string& text)
    {
        std::filesystem::create_directories(reg_.Dir() / layer / "barlog");
        std::ofstream(File(layer), std::ios::trunc) << text;
        ::chmod(File(layer).c_str(), 0644);
        SetRegistryPath({});  // read again now, not after the recheck interval
    }

    TempRegistry reg_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(MachineRegistry, PathsFollowTheConfigDirs)
{
    EXPECT_EQ(MachineRegistryPaths(), (std::vector<std::string>{File("m1"), File("m2")}));
    EXPECT_EQ(MachineRegistryPath(), File("m1"));
    for (const char* unset : {"", "relative:also/relative"}) {
        ::setenv("XDG_CONFIG_DIRS", unset, 1);
        EXPECT_EQ(MachineRegistryPaths(), std::vector<std::string>{"/etc/xdg/barlog/automation.reg"}) << unset;
    }
    EXPECT_EQ(RegistryPath(), File("user"));
}

TEST_F(MachineRegistry, UserThenMachineFilesInOrderEachKeyFromTheFirstThatHasIt)
{
    Write("m2", "[A.Prog\\CLSID]\n@=\"{machine2}\"\n[Only.Two\\CLSID]\n@=\"{two}\"\n"
                "[Software\\glyphcoder]\n\"CodePage\"=\"866\"\n");
    Write("m1", "[A.Prog\\CLSID]\n@=\"{machine1}\"\n[Software\\glyphcoder]\n\"Other\"=\"x\"\n");
    EXPECT_EQ(RegQueryValue("a.prog\\clsid"), "{machine1}");  // the first machine folder wins
    EXPECT_EQ(RegQueryValue("Only.Two\\CLSID"), "{two}");
    // A key answers whole: m1's key has no CodePage, and m2's value beneath is not mixed in.
    EXPECT_FALSE(RegQueryValue("Software\\glyphcoder", "CodePage"));

    // Registering for oneself writes the user's file only, and wins.
    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  d.SetValue("A.Prog\\CLSID", "", "{user}");
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(RegQueryValue("A.Prog\\CLSID"), "{user}");
    std::ifstream m1(File("m1"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(m1), {}).find("{user}"), std::string::npos);
    // Unregistering for oneself uncovers the machine's registration again.
    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  d.DeleteTree("A.Prog");
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(RegQueryValue("A.Prog\\CLSID"), "{machine1}");
    EXPECT_EQ(RegistryProblem(), "");
}

TEST_F(MachineRegistry, ANamedRegistryIsReadAlone)
{
    Write("m1", "[A.Prog\\CLSID]\n@=\"{machine1}\"\n");
    ASSERT_EQ(RegQueryValue("A.Prog\\CLSID"), "{machine1}");
    ::setenv(kRegistryEnvironmentVariable, (reg_.Dir() / "alone.reg").c_str(), 1);
    SetRegistryPath({});
    EXPECT_FALSE(RegQueryValue("A.Prog\\CLSID"));
    ::unsetenv(kRegistryEnvironmentVariable);
    SetRegistryPath((reg_.Dir() / "alone.reg").string());
    EXPECT_FALSE(RegQueryValue("A.Prog\\CLSID"));
}

// A machine-wide file names code that every user loads: one that others may change is not read;
// a damaged one is reported and does not hide the other files.
TEST_F(MachineRegistry, UntrustedOrDamagedMachineFiles)
{
    Write("m1", "[A.Prog\\CLSID]\n@=\"{machine1}\"\n");
    Write("m2", "[B.Prog\\CLSID]\n@=\"{machine2}\"\n");
    for (mode_t mode : {0664, 0646}) {
        ::chmod(File("m1").c_str(), mode);
        SetRegistryPath({});
        EXPECT_FALSE(RegQueryValue("A.Prog\\CLSID")) << std::oct << mode;
        EXPECT_EQ(RegQueryValue("B.Prog\\CLSID"), "{machine2}");
        EXPECT_NE(RegistryProblem().find(File("m1") + " is ignored"), std::string::npos) << RegistryProblem();
    }
    Write("m1", "[A.Prog\\CLSID]\n@=\"unterminated\n");
    EXPECT_EQ(RegQueryValue("B.Prog\\CLSID"), "{machine2}");
    EXPECT_NE(RegistryProblem().find(File("m1") + " is damaged: line 2"), std::string::npos) << RegistryProblem();
}

// Whoever may change a folder above the file can put a file of theirs in its place, and a link in
// the file's place leads wherever its maker chose: neither is read. A sticky folder (as /tmp is)
// lets no one replace what is not theirs.
TEST_F(MachineRegistry, FoldersAboveAndLinksCountToo)
{
    namespace fs = std::filesystem;
    Write("m1", "[A.Prog\\CLSID]\n@=\"{machine1}\"\n");
    const std::string folder = (reg_.Dir() / "m1" / "barlog").string();
    struct Row {
        const std::string path;
        mode_t mode;
        bool read;
    };
    for (const Row& row : {Row{folder, 0777, false}, Row{folder, 0775, false},
                           Row{(reg_.Dir() / "m1").string(), 0757, false},  // one level further up
                           Row{folder, 01777, true}, Row{folder, 0755, true}}) {
        ::chmod(row.path.c_str(), row.mode);
        SetRegistryPath({});
        EXPECT_EQ(RegQueryValue("A.Prog\\CLSID").has_value(), row.read) << row.path << " " << std::oct << row.mode;
        if (!row.read)
            EXPECT_NE(RegistryProblem().find("is ignored: users other than root may change it (the folder " + row.path),
                      std::string::npos)
                << RegistryProblem();
        ::chmod(row.path.c_str(), 0755);
    }
    const fs::path real = reg_.Dir() / "elsewhere.reg";
    fs::rename(File("m1"), real);
    fs::create_symlink(real, File("m1"));
    SetRegistryPath({});
    EXPECT_FALSE(RegQueryValue("A.Prog\\CLSID"));
    EXPECT_NE(RegistryProblem().find("(it is a symbolic link)"), std::string::npos) << RegistryProblem();
}
