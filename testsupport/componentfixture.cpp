/*
 * Prepares the automation layer for a test: initialises it, points it at a registry file in a
 * temporary folder and, on request, registers the component there. The file's path goes both to
 * the layer and into the environment.
 */
#include "componentfixture.h"

#include "automation/com.h"
#include "automation/registry.h"

#include <QtGlobal>

#include <string>

QString ComponentLibrary() { return QStringLiteral(GLYPHCODER_LIBRARY); }

Apartment::Apartment() { automation::CoInitialize(nullptr); }

Apartment::~Apartment() { automation::CoUninitialize(); }

// The environment value is saved in the initialiser list because Use() in the body overwrites it.
// Registration follows Use(), so it lands in this file.
PrivateRegistry::PrivateRegistry(bool registerComponent)
    : path_(dir_.filePath(QStringLiteral("automation.reg"))),
      previousEnvironment_(qgetenv(automation::kRegistryEnvironmentVariable))
{
    Use();
    if (registerComponent) Register();
}

PrivateRegistry::~PrivateRegistry()
{
    // Back to the file the test program was given, never the user's.
    automation::SetRegistryPath({});
    qputenv(automation::kRegistryEnvironmentVariable, previousEnvironment_);
}

void PrivateRegistry::Use() const
{
    automation::SetRegistryPath(path_.toStdString());
    qputenv(automation::kRegistryEnvironmentVariable, path_.toLocal8Bit());
}

void PrivateRegistry::Register() const
{
    std::string message;
    // Negative HRESULT values mean failure.
    const automation::HRESULT hr = automation::RegisterServerLibrary(ComponentLibrary().toStdString(), false, &message);
    if (hr < 0) qFatal("registering %s failed: %s", GLYPHCODER_LIBRARY, message.c_str());
}
