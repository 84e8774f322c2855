#pragma once
// What a capture test on a private Xvfb sets up once: the apartment, the component registered in
// a registry of its own, and the code font.

#include "capture_test_support.h"
#include "codefont.h"

#include <QGuiApplication>
#include <QtTest>

#include <memory>

// Start in initTestCase, Stop in cleanupTestCase.
class XvfbCaptureSession {
public:
    void Start()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        apartment_ = std::make_unique<Apartment>();
        registry_ = std::make_unique<PrivateRegistry>(true);
        capture::EnsureCodeFont(QStringLiteral(BARLOG_FONT_DIR "/"));
    }
    // The registry goes before the apartment it was used in.
    void Stop()
    {
        registry_.reset();
        apartment_.reset();
    }

private:
    std::unique_ptr<Apartment> apartment_;
    std::unique_ptr<PrivateRegistry> registry_;
};
