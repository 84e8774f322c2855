// A 1C:Enterprise host emulator: it loads the component the way the host does (create the class,
// IInitDone::Init with its connection object, GetInfo, ILanguageExtender, RegisterExtensionAs,
// FindMethod, GetNParams, HasRetVal, CallAsFunc, Done) and records what it was told.
#include <gtest/gtest.h>

#include <thread>

#include "addin.h"
#include "calls.h"
#include "encoder/pdf417.h"
#include "pdf417class.h"
#include "test_registry.h"

using namespace automation;
using namespace glyphcoder;
using calls::ParamArray;

#ifndef HOST_TEST_THROUGH_REGISTRY
// Only the direct build declares this: there Create() calls the component's class entry point
// itself, while the registry build reaches the class through CoCreateInstance.
extern "C" automation::HRESULT DllGetClassObject(automation::REFCLSID, automation::REFIID, void**);
#endif

namespace {

// Release returns the count left after the matching AddRef is undone, so the result is the number
// of references held before the call: 1 for a host that only the test's ComPtr keeps. The pointer
// must not be null.
ULONG Refs(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// The host's connection object: it offers RegisterProfileAs (or not, or fails in it).
enum class HostKind { Registers, LacksRegisterProfileAs, FailsInRegisterProfileAs };

// The builder keeps profiles as a raw pointer, so the vector must outlive the host. Only the
// Registers handler dereferences it, which is why the failing kinds can be made with nullptr. The
// callers take the returned reference over with ComPtr::Attach; an extra AddRef there would upset
// every count checked with Refs.
IDispatch* MakeHost(HostKind kind, std::vector<std::u16string>* profiles)
{
    SimpleDispatchBuilder b;
    if (kind == HostKind::Registers)
        b.Method(u"RegisterProfileAs", [profiles](std::span<VARIANT* const> args, VARIANT*) {
            // Anything but exactly one string is refused, so a component that calls with the wrong
            // arguments gets an error back and nothing is recorded in profiles.
            if (args.size() != 1 || args[0]->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            profiles->emplace_back(BstrView(args[0]->bstrVal));
            return S_OK;
        });
    if (kind == HostKind::FailsInRegisterProfileAs)
        b.Method(u"RegisterProfileAs", [](std::span<VARIANT* const>, VARIANT*) {
            return RaiseError(E_ACCESSDENIED, u"Host", u"Profiles are read-only");
        });
    // Every kind offers Message, so a host that lacks RegisterProfileAs is still a working object
    // with a method of its own.
    b.Method(u"Message", [](std::span<VARIANT* const>, VARIANT*) { return S_OK; });
    return b.Create();
}

// The starting values are ones the successful session does not expect: E_FAIL for the results and
// -2 for the numbers, where 0, 3 and -1 are looked for. A step that was never reached therefore
// fails the caller's checks instead of passing by accident.
struct Session {
    HRESULT initHr = E_FAIL;
    ErrorRecord initError;
    std::u16string info;
    std::u16string extensionName;
    LONG methodNumber = -2;
    LONG paramCount = -2;
    LONG hasResult = -2;
    HRESULT callHr = E_FAIL;
    Variant result;
};

// One session of the host with the component, step by step as the host goes.
void RunSession(IUnknown* component, IDispatch* host, std::u16string_view text, Session& s)
{
    // A failed ASSERT leaves only this function, not the test that called it; the caller then goes
    // on with whatever has been stored in s so far.
    ComPtr<IInitDone> initDone;
    ASSERT_EQ(component->QueryInterface(IID_IInitDone, initDone.OutVoid()), S_OK);
    // Clearing first makes sure that whatever initError receives was raised by Init and not left
    // on the thread by an earlier call.
    ClearErrorInfo();
    // The result is recorded, not asserted, so the session goes on after a failed Init and the
    // caller judges the code.
    s.initHr = initDone->Init(host);
    TakeErrorInfo(s.initError);

    // The array starts at index 0 and has one element, which GetInfo fills with the version
    // string.
    ParamArray info(0, 1);
    ASSERT_EQ(initDone->GetInfo(info.Ref()), S_OK);
    s.info = BstrView(info.At(0).bstrVal);

    ComPtr<ILanguageExtender> ext;
    ASSERT_EQ(component->QueryInterface(IID_ILanguageExtender, ext.OutVoid()), S_OK);
    Bstr name;
    ASSERT_EQ(ext->RegisterExtensionAs(name.Out()), S_OK);
    s.extensionName = name.View();
    Bstr method(u"Создать");
    // The number found here is passed to the next three calls, so they describe and run the method
    // that was looked up by name, not a fixed index.
    ASSERT_EQ(ext->FindMethod(method.Get(), &s.methodNumber), S_OK);
    ASSERT_EQ(ext->GetNParams(s.methodNumber, &s.paramCount), S_OK);
    ASSERT_EQ(ext->HasRetVal(s.methodNumber, &s.hasResult), S_OK);

    // The host passes its values as VARIANTs: a string and two numbers.
    ParamArray params(0, static_cast<ULONG>(s.paramCount));
    // The numbers -1 and 5 are the level and columns that Encode uses; change them in both places
    // or the result will no longer match the expected string.
    params.Text(0, text).I4(1, -1).I4(2, 5);
    s.callHr = ext->CallAsFunc(s.methodNumber, &s.result, params.Ref());

    ASSERT_EQ(initDone->Done(), S_OK);
}

// Gives the expected string by calling the encoder directly, past all the COM layers. The error
// value is not looked at, so a failure here would show only in the returned text.
std::u16string Encode(std::u16string_view text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return EncodePdf417(text, level, columns, error);
}

// The same tests run in two builds: with HOST_TEST_THROUGH_REGISTRY the component is a registered
// library, otherwise its entry point is called directly. Only setup, teardown, Create and the
// extra thread's initialisation differ, so the expectations must hold for both.
class HostEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef HOST_TEST_THROUGH_REGISTRY
        std::string message;
        ASSERT_EQ(RegisterServerLibrary(GLYPHCODER_MODULE, false, &message), S_OK) << message;
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
#endif
    }
    void TearDown() override
    {
#ifdef HOST_TEST_THROUGH_REGISTRY
        // The test body's ComPtr locals are already released when TearDown runs, so no object is
        // left in them at this point.
        CoUninitialize();
#endif
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed
    // creation is reported here and leaves the pointer empty, so callers may still need to check
    // it.
    ComPtr<IUnknown> Create()
    {
        ComPtr<IUnknown> object;
#ifdef HOST_TEST_THROUGH_REGISTRY
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID(u"AddIn.PDF417", &clsid), S_OK);
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()), S_OK);
#else
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(DllGetClassObject(CLSID_PDF417, IID_IClassFactory, factory.OutVoid()), S_OK);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.OutVoid()), S_OK);
#endif
        return object;
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so it is in place
    // for the registration and for the whole test.
    TempRegistry registry;
};

}  // namespace

TEST_F(HostEmulator, SessionWithAHostThatRegistersTheProfile)
{
    std::vector<std::u16string> profiles;
    ComPtr<IDispatch> host = ComPtr<IDispatch>::Attach(MakeHost(HostKind::Registers, &profiles));
    ComPtr<IUnknown> component = Create();
    ASSERT_TRUE(component);
    Session s;
    RunSession(component.Get(), host.Get(), u"Привет, 1С! 0123456789", s);

    EXPECT_EQ(s.initHr, S_OK);
    // Comparing the whole vector also proves that the profile was registered once: a second call
    // would add another element.
    EXPECT_EQ(profiles, std::vector<std::u16string>{u"PDF417"});
    EXPECT_EQ(s.info, u"2000");
    EXPECT_EQ(s.extensionName, u"PDF417");
    EXPECT_EQ(s.methodNumber, 0);
    EXPECT_EQ(s.paramCount, 3);
    // True is -1 here, all bits set as in VARIANT_TRUE, not 1.
    EXPECT_EQ(s.hasResult, -1);
    EXPECT_EQ(s.callHr, S_OK);
    ASSERT_EQ(s.result.vt, VT_BSTR);
    EXPECT_EQ(BstrView(s.result.bstrVal), Encode(u"Привет, 1С! 0123456789"));
    EXPECT_EQ(Refs(host.Get()), 1u);  // Done let go of the connection
}

TEST_F(HostEmulator, InitFailsWithTheErrorOfRegisterProfileAsAndKeepsTheHost)
{
    // The two cases fail at different points: in one the method name is not found, in the other
    // the method runs and raises its own error. Init must hand on the code and the text in both.
    struct Case {
        HostKind kind;
        SCODE scode;
        std::u16string description;
    };
    for (const Case& c : {Case{HostKind::LacksRegisterProfileAs, CTL_E_OBJECTDOESNTSUPPORT,
                               u"Object doesn't support this property or method"},
                          Case{HostKind::FailsInRegisterProfileAs, E_ACCESSDENIED, u"Profiles are read-only"}}) {
        ComPtr<IDispatch> host = ComPtr<IDispatch>::Attach(MakeHost(c.kind, nullptr));
        ComPtr<IUnknown> component = Create();
        ComPtr<IInitDone> initDone;
        ASSERT_EQ(component->QueryInterface(IID_IInitDone, initDone.OutVoid()), S_OK);
        EXPECT_EQ(initDone->Init(host.Get()), c.scode);
        ErrorRecord rec;
        ASSERT_TRUE(TakeErrorInfo(rec));
        EXPECT_EQ(rec.scode, c.scode);
        EXPECT_EQ(rec.description, c.description);
        EXPECT_EQ(Refs(host.Get()), 2u);  // HostObject holds the new reference all the same

        // The same through IDispatch: DISP_E_EXCEPTION with the code and the text.
        ComPtr<IDispatch> disp;
        ASSERT_EQ(component->QueryInterface(IID_IDispatch, disp.OutVoid()), S_OK);
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_DISPATCH;
        // The argument borrows the host: there is no AddRef here and no VariantClear later. Adding
        // just one of them would unbalance the final count.
        arg.pdispVal = host.Get();
        calls::Outcome o;
        calls::CallByName(disp.Get(), u"IInitDone_Init", {arg}, o);
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(o.scode, c.scode);
        EXPECT_EQ(o.description, c.description);

        // Done is needed even after a failed Init, because the host is still held; without it the
        // count below would stay at 2.
        ASSERT_EQ(initDone->Done(), S_OK);
        EXPECT_EQ(Refs(host.Get()), 1u);
    }

    // Init with no object at all.
    ComPtr<IUnknown> component = Create();
    ComPtr<IInitDone> initDone;
    ASSERT_EQ(component->QueryInterface(IID_IInitDone, initDone.OutVoid()), S_OK);
    EXPECT_EQ(initDone->Init(nullptr), CTL_E_OBJECTNOTSET);
    // Drops the error that the failed Init may have left on this thread, so later code does not
    // pick it up.
    ClearErrorInfo();
}

TEST_F(HostEmulator, HostObjectIsOnePerThreadAndSharedByInstances)
{
    std::vector<std::u16string> profiles;
    ComPtr<IDispatch> a = ComPtr<IDispatch>::Attach(MakeHost(HostKind::Registers, &profiles));
    ComPtr<IDispatch> b = ComPtr<IDispatch>::Attach(MakeHost(HostKind::Registers, &profiles));
    ComPtr<IUnknown> first = Create(), second = Create();
    ComPtr<IInitDone> one, two;
    ASSERT_EQ(first->QueryInterface(IID_IInitDone, one.OutVoid()), S_OK);
    ASSERT_EQ(second->QueryInterface(IID_IInitDone, two.OutVoid()), S_OK);

    ASSERT_EQ(one->Init(a.Get()), S_OK);
    EXPECT_EQ(Refs(a.Get()), 2u);
    ASSERT_EQ(two->Init(b.Get()), S_OK);  // Init on any instance replaces it
    EXPECT_EQ(Refs(a.Get()), 1u);
    EXPECT_EQ(Refs(b.Get()), 2u);

    // Another thread has its own (empty) HostObject: its Done leaves this thread's alone.
    std::thread([&] {
#ifdef HOST_TEST_THROUGH_REGISTRY
        CoInitialize(nullptr);
#endif
        // Done on an empty HostObject still succeeds. The interface pointer is used directly from
        // this thread, so the calling thread, not the instance, decides which HostObject is meant.
        EXPECT_EQ(one->Done(), S_OK);
        EXPECT_EQ(one->Init(a.Get()), S_OK);
        EXPECT_EQ(one->Done(), S_OK);
#ifdef HOST_TEST_THROUGH_REGISTRY
        CoUninitialize();
#endif
    }).join();
    // The thread has been joined, so its Init and Done are complete: a went up to 2 and back to 1
    // there, while b kept its reference from this thread.
    EXPECT_EQ(Refs(b.Get()), 2u);
    EXPECT_EQ(Refs(a.Get()), 1u);

    ASSERT_EQ(one->Done(), S_OK);  // Done on any instance empties it
    EXPECT_EQ(Refs(b.Get()), 1u);
    // Both hosts write to the same vector: one entry for a, one for b, and one for a again from
    // the other thread.
    EXPECT_EQ(profiles.size(), 3u);
}
