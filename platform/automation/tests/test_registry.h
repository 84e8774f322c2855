// Points the layer at a registry file of the test's own, never the user's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "automation/registry.h"

// Gives one test an empty directory and a registry path inside it, then removes the directory when
// the object goes out of scope.
class TempRegistry {
public:
    TempRegistry()
    {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "x";
        // Process id and full test name together keep tests running in parallel processes out of
        // each other's directories.
        dir_ = fs::temp_directory_path() / ("automation-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "registry.reg").string();
        ::setenv(automation::kRegistryEnvironmentVariable, path_.c_str(), 1);
        automation::SetRegistryPath({});
    }
    ~TempRegistry()
    {
        // Passing an error code selects the overload that reports failure without throwing, which
        // a destructor needs.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};
