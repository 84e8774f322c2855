// codestr, the road to the component: what comes back for each kind of text, which message each
// failure shows, and that no component object outlives a call.

#include "encoder/pdf417.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "capture_test_support.h"

namespace {

QString Encoded(const QString& text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return QString::fromStdU16String(glyphcoder::EncodePdf417(text.toStdU16String(), level, columns, error));
}

// Whether the loaded component would let itself be unloaded: no object and no lock left.
bool ComponentIdle()
{
    void* lib = dlopen(GLYPHCODER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return true;  // not loaded at all
    using Entry = std::int32_t (*)();
    auto canUnload = reinterpret_cast<Entry>(dlsym(lib, "DllCanUnloadNow"));
    const bool idle = canUnload != nullptr && canUnload() == 0;
    dlclose(lib);
    return idle;
}

}  // namespace

class TstBridge : public QObject {
    Q_OBJECT

    std::unique_ptr<Apartment> apartment_;
    std::unique_ptr<PrivateRegistry> registry_;
    std::unique_ptr<ScopedCurrentDir> cwd_;
    std::unique_ptr<QTemporaryDir> bin_;
    RecordingDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

private slots:
    void initTestCase()
    {
        apartment_ = std::make_unique<Apartment>();
        registry_ = std::make_unique<PrivateRegistry>(true);
        cwd_ = std::make_unique<ScopedCurrentDir>();
        bin_ = std::make_unique<QTemporaryDir>();
        form_ = std::make_unique<TForm1>(&dialogs_, CreateLocalDatabase(bin_->path()));
    }
    void cleanupTestCase()
    {
        form_.reset();
        registry_.reset();
        apartment_.reset();
    }
    void init() { dialogs_.Clear(); }

    void codeStringOfEachKindOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("empty: the encoder refuses, silently") << QString() << QString() << none;
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString() << none;
        QTest::newRow("ASCII") << QStringLiteral("PDF417") << Encoded(QStringLiteral("PDF417")) << none;
        // The same characters arrive in UTF-16 and are read in the encoder's code page.
        QTest::newRow("Cyrillic") << QStringLiteral("Молоко №5, ёж") << Encoded(QStringLiteral("Молоко №5, ёж"))
                                  << none;
        QTest::newRow("blanks around do not reach the encoder")
            << QStringLiteral("  ABC-123  ") << Encoded(QStringLiteral("ABC-123")) << none;
        // More than a symbol holds: the encoder's error, the empty string, no message.
        QTest::newRow("too much data") << QString(1900, u'Ж') << QString() << none;
        // Beyond the encoder's 16-bit counts the component fails the call.
        QTest::newRow("call fails") << QString(40000, u'a') << QString()
                                    << QStringList{QStringLiteral("Error converting data to PDF417!")};
    }
    void codeStringOfEachKindOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, messages);
        QCOMPARE(form_->codestr(text), expected);
        QCOMPARE(dialogs_.Messages(), messages);
        QVERIFY(dialogs_.Errors().isEmpty());
        QVERIFY2(ComponentIdle(), "a component object or lock outlived the call");
    }

    void codeStringIsTheFontTextOfTheSymbol()
    {
        const QString code = form_->codestr(QStringLiteral("PDF417"));
        QVERIFY(code.endsWith(QStringLiteral("-\r\n")));
        for (const QString& line : code.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            QVERIFY(line.startsWith(QStringLiteral("+*")));
            QCOMPARE(line.size(), 31);  // five columns
        }
    }

    void unregisteredComponentAlertsOncePerCall()
    {
        {
            PrivateRegistry empty(false);
            QCOMPARE(form_->codestr(QStringLiteral("PDF417")), QString());
            QCOMPARE(dialogs_.Messages(), QStringList{QStringLiteral("Ole not loaded! Alert!")});
        }
        registry_->Use();
        dialogs_.Clear();
        QCOMPARE(form_->codestr(QStringLiteral("PDF417")), Encoded(QStringLiteral("PDF417")));
        QVERIFY(dialogs_.entries.empty());
    }
};

QTEST_MAIN(TstBridge)
#include "bridge_test.moc"
