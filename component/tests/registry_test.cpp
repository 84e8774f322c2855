// The component as the application and other clients reach it: registered with its own entry
// point, found through the class registry, loaded with dlopen, unloaded when it allows.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include "automation/automation.h"
#include "encodercall.h"
#include "encoder/pdf417.h"
#include "pdf417class.h"
#include "test_registry.h"

using namespace automation;
using namespace bridge;

namespace {

// The canonical path is absolute and free of symbolic links, so it can be compared as text with
// the registered path. It throws if the library does not exist, and that happens during static
// initialisation, before a test runs.
const std::string kModule = std::filesystem::canonical(GLYPHCODER_MODULE).string();

// Expected value from the encoder itself, with level -1 and columns 5; the application's call has
// to produce the same string with the settings it chooses.
std::u16string Encode(std::u16string_view text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return glyphcoder::EncodePdf417(text, level, columns, error);
}

bool ModuleLoaded()
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process, but that handle
    // counts as a reference. Without the dlclose the probe itself would keep the library loaded
    // and spoil the unloading test.
    void* h = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

std::string FileText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Registers the library in the temporary registry and initialises COM before each test. Tests that
// need COM uninitialised, or the registry as it was before registration, use plain TEST instead.
class Registered : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_EQ(RegisterServerLibrary(kModule, false, &message), S_OK) << message;
        EXPECT_NE(message.find("succeeded"), std::string::npos) << message;
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
    TempRegistry registry;
};

}  // namespace

TEST_F(Registered, RegistrationWritesClassIdentifierThreadingVersionAndTypeLibrary)
{
    const std::string cls = "CLSID\\" + GuidToString(glyphcoder::CLSID_PDF417);
    const std::string lib = GuidToString(glyphcoder::LIBID_AddIn);
    EXPECT_EQ(RegQueryValue(cls + "\\InprocServer32"), kModule);
    EXPECT_EQ(RegQueryValue(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(RegQueryValue(cls + "\\ProgID"), "AddIn.PDF417");
    EXPECT_EQ(RegQueryValue(cls + "\\Version"), "1.0");
    EXPECT_EQ(RegQueryValue(cls + "\\TypeLib"), lib);
    EXPECT_EQ(RegQueryValue("AddIn.PDF417\\CLSID"), GuidToString(glyphcoder::CLSID_PDF417));
    EXPECT_EQ(RegQueryValue("TypeLib\\" + lib + "\\1.0"), "AddIn");
    // The path below the library identifier is version, locale and platform. The value is the
    // module itself, so there is no separate type library file to keep in step.
    EXPECT_EQ(RegQueryValue("TypeLib\\" + lib + "\\1.0\\0\\linux64"), kModule);
}

TEST_F(Registered, ApplicationCallReturnsTheEncodersCodeString)
{
    // The literal is split after each \x1d because a hex escape takes in all the hex digits that
    // follow: joined up, the 8005112000 would become part of the escape.
    const std::u16string texts[] = {
        u"010460043993125621JgXJ5.T\x1d"
        u"8005112000\x1d"
        u"93Zjqw",
        u"  12345  ",
        u"Проверка сканера: 0123456789 ABC abc",
        u"",
    };
    for (const std::u16string& text : texts) {
        EncoderCallResult r = CallEncoderComponent(text);
        ASSERT_EQ(r.outcome, EncoderCallOutcome::Ok) << HresultName(r.hr);
        // The call is expected to drop spaces at both ends, so "  12345  " must give the code of
        // "12345". Only the plain space is trimmed here; the \x1d separators stay.
        std::u16string_view trimmed = text;
        while (!trimmed.empty() && trimmed.front() == u' ') trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
        EXPECT_EQ(r.codeString, Encode(trimmed)) << ToUtf8(text);
    }
    // An empty text is a success with an empty code string. A failed call below also leaves the
    // string empty, so only the outcome tells the two apart.
    EXPECT_TRUE(CallEncoderComponent(u"").codeString.empty());

    // A failure inside the component arrives as a failed invocation.
    EncoderCallResult tooLong = CallEncoderComponent(std::u16string(40000, u'x'));
    EXPECT_EQ(tooLong.outcome, EncoderCallOutcome::CallFailed);
    EXPECT_EQ(tooLong.hr, DISP_E_EXCEPTION);
    EXPECT_TRUE(tooLong.codeString.empty());
}

TEST_F(Registered, UnregisteredClassIsNotCreated)
{
    std::string message;
    // The second argument true means unregister; the fixture's SetUp has just registered the same
    // library.
    ASSERT_EQ(RegisterServerLibrary(kModule, true, &message), S_OK) << message;
    EncoderCallResult r = CallEncoderComponent(u"12345");
    EXPECT_EQ(r.outcome, EncoderCallOutcome::NotCreated);
    EXPECT_EQ(r.hr, CO_E_CLASSSTRING);  // the identifier is gone with the class

    // An identifier that still leads to a class whose entries are gone.
    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  // Puts back only the link from identifier to class, so the lookup gets one step
                  // further and fails on the missing class entries instead.
                  d.SetValue("AddIn.PDF417\\CLSID", "", GuidToString(glyphcoder::CLSID_PDF417));
                  return S_OK;
              }),
              S_OK);
    r = CallEncoderComponent(u"12345");
    EXPECT_EQ(r.outcome, EncoderCallOutcome::NotCreated);
    EXPECT_EQ(r.hr, REGDB_E_CLASSNOTREG);

    // A class whose library file has gone.
    ASSERT_EQ(RegEdit([&](RegistryData& d) {
                  // Builds on the link restored above: identifier and class are now found, and
                  // loading the file is the step that fails. The steps of this test must keep
                  // their order.
                  d.SetValue("CLSID\\" + GuidToString(glyphcoder::CLSID_PDF417) + "\\InprocServer32", "",
                             (registry.Dir() / "gone.so").string());
                  return S_OK;
              }),
              S_OK);
    r = CallEncoderComponent(u"12345");
    EXPECT_EQ(r.outcome, EncoderCallOutcome::NotCreated);
    EXPECT_EQ(r.hr, CO_E_DLLNOTFOUND);
}

TEST(Registration, UnregistrationRemovesExactlyWhatRegistrationWrote)
{
    TempRegistry registry;
    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  // These foreign entries sit beside the component's own under CLSID and TypeLib,
                  // so an unregistration that removed a whole branch would change the final text.
                  d.SetValue("Other.Class\\CLSID", "", "{00000000-1111-2222-3333-444444444444}");
                  d.SetValue("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32", "", "/x/other.so");
                  d.SetValue("TypeLib\\{00000000-1111-2222-3333-555555555555}\\1.0", "", "Other");
                  d.SetValue("Interface\\{00000000-1111-2222-3333-666666666666}", "", "IOther");
                  return S_OK;
              }),
              S_OK);
    // Taken after the foreign entries are written, so the later comparisons cover them too.
    // Comparing whole files works only while equal contents are always saved as equal text.
    const std::string before = FileText(registry.Path());

    ASSERT_EQ(RegisterServerLibrary(kModule, false), S_OK);
    const std::string registered = FileText(registry.Path());
    EXPECT_NE(registered, before);
    ASSERT_EQ(RegisterServerLibrary(kModule, false), S_OK);  // again: the same entries
    EXPECT_EQ(FileText(registry.Path()), registered);

    ASSERT_EQ(RegisterServerLibrary(kModule, true), S_OK);
    EXPECT_EQ(FileText(registry.Path()), before);
    ASSERT_EQ(RegisterServerLibrary(kModule, true), S_OK);  // unregistering twice is harmless
    EXPECT_EQ(FileText(registry.Path()), before);
}

TEST(Registration, NeverCreatedWithoutInitialisation)
{
    TempRegistry registry;
    // The class is registered so that the missing CoInitialize is the only reason left for the
    // failure. The Registered fixture would not do here, as its SetUp initialises COM.
    ASSERT_EQ(RegisterServerLibrary(kModule, false), S_OK);
    EncoderCallResult r = CallEncoderComponent(u"12345");
    EXPECT_EQ(r.outcome, EncoderCallOutcome::NotCreated);
    EXPECT_EQ(r.hr, CO_E_NOTINITIALIZED);
}

TEST_F(Registered, LibraryStaysWhileObjectsLiveAndUnloadsWhenItAllows)
{
    // Loading is a matter of the whole process, so this start condition also requires that earlier
    // tests have left the library unloaded.
    ASSERT_FALSE(ModuleLoaded());
    CLSID clsid;
    // The identifier is spelled "Addin" here but registered as "AddIn": the lookup must ignore
    // case.
    ASSERT_EQ(CLSIDFromProgID(u"Addin.PDF417", &clsid), S_OK);
    ComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid()), S_OK);
    EXPECT_EQ(LoadedServerLibraryCount(), 1);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded());  // an object is alive
    EXPECT_EQ(LoadedServerLibraryCount(), 1);

    // A second object comes from the library already loaded.
    ComPtr<IDispatch> second;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, second.OutVoid()), S_OK);
    EXPECT_EQ(LoadedServerLibraryCount(), 1);

    // One of two objects is gone, and the library must stay for the other; only after the second
    // Reset may it be unloaded.
    object.Reset();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded());
    second.Reset();
    CoFreeUnusedLibraries();
    // The two checks look at different things: the COM layer's own count of libraries, and whether
    // the dynamic loader still has the module.
    EXPECT_EQ(LoadedServerLibraryCount(), 0);
    EXPECT_FALSE(ModuleLoaded());

    // The application's call loads it again and leaves it unloadable.
    EXPECT_EQ(CallEncoderComponent(u"12345").outcome, EncoderCallOutcome::Ok);
    // The library remains loaded after the call has finished; it goes only when
    // CoFreeUnusedLibraries asks, which succeeds only if the call left no object alive.
    EXPECT_EQ(LoadedServerLibraryCount(), 1);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded());
}
