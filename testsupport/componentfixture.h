#pragma once
// The encoding component as the program meets it: the automation layer initialised on the test's
// thread and a class registry file of the test's own (never the user's), with the component
// registered in it as the program folder's set-up step registers it, or not registered at all.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The component library the build made; a test that needs it fails when it is missing.
QString ComponentLibrary();

// CoInitialize for the fixture's lifetime, as the program does at start.
class Apartment {
public:
    Apartment();
    ~Apartment();
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

// A registry file of its own; the component registered in it or not.
class PrivateRegistry {
public:
    explicit PrivateRegistry(bool registerComponent);
    ~PrivateRegistry();
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

    // Points the layer (and any child process) at this file.
    void Use() const;
    // What the registration tool does: load the library and let it register itself.
    void Register() const;
    QString Path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    QByteArray previousEnvironment_;
};

// Both: the apartment, then the registry with the component registered.
struct ComponentFixture {
    Apartment apartment;
    PrivateRegistry registry{true};
};
