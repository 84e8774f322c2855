#pragma once
// Shared by the capture tests: the component registered into a private registry file, as the
// program folder's set-up step registers it, and the automation apartment of the test thread.

#include "automation/com.h"
#include "automation/registry.h"

#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <dlfcn.h>

#include <cstdint>

// Built before the component exists, the tests that need it skip.
#ifndef GLYPHCODER_LIBRARY
#define GLYPHCODER_LIBRARY ""
#endif
inline bool HaveComponent() { return GLYPHCODER_LIBRARY[0] != '\0'; }

// A registry file of its own for the test program; the component registered in it or not.
class PrivateRegistry {
public:
    explicit PrivateRegistry(bool registerComponent)
    {
        path_ = dir_.filePath(QStringLiteral("automation.reg"));
        Use();
        if (registerComponent)
            Register();
    }
    ~PrivateRegistry() { automation::SetRegistryPath({}); }

    // Points the layer (and any child process) at this file.
    void Use() const
    {
        automation::SetRegistryPath(path_.toStdString());
        qputenv(automation::kRegistryEnvironmentVariable, path_.toLocal8Bit());
    }
    // What the registration tool does: load the library and let it register itself.
    void Register() const
    {
        if (!HaveComponent())
            return;
        void* lib = dlopen(GLYPHCODER_LIBRARY, RTLD_NOW);
        if (lib == nullptr)
            qFatal("cannot load %s: %s", GLYPHCODER_LIBRARY, dlerror());
        using Entry = std::int32_t (*)();
        auto reg = reinterpret_cast<Entry>(dlsym(lib, "DllRegisterServer"));
        if (reg == nullptr || reg() < 0)
            qFatal("DllRegisterServer of %s failed", GLYPHCODER_LIBRARY);
        dlclose(lib);
    }
    QString Path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// CoInitialize for the test thread's lifetime, as the program does at start.
struct Apartment {
    Apartment() { automation::CoInitialize(nullptr); }
    ~Apartment() { automation::CoUninitialize(); }
};
