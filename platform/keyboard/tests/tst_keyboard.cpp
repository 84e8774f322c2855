// The keyboard-layout service: the mapping between XKB names and layout handles, the recording
// fake, and the XKB service against a real X server (a private Xvfb).

#include "keyboardlayout.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>
#include <memory>
// Last: Xlib's macros (None, Bool, ...) clash with names in other headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace keyboard;

TEST(LayoutNames, HandlesOfXkbLayouts)
{
    struct Case {
        const char* layout;
        const char* variant;
        std::uint32_t handle;
    };
    // A variant adds 0x0400 to the language id to form the high word: for "ru", 0x0419 + 0x0400 =
    // 0x0819, giving 0x08190419. Unknown and empty layouts give 0.
    const Case cases[] = {
        {"ru", "", kRussianLayout},
        {"ru", "phonetic", 0x08190419},  // Russian, but not the standard layout
        {"us", "", kUsEnglishLayout},
        {"us", "dvorak", 0x08090409},
        {"de", "", 0x04070407},
        {"xx", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandleOfXkbLayout(c.layout, c.variant), c.handle) << c.layout << "(" << c.variant << ")";
}

TEST(LayoutNames, LayoutOfEightDigitName)
{
    EXPECT_EQ(XkbLayoutOfName("00000409"), "us");
    EXPECT_EQ(XkbLayoutOfName("00000419"), "ru");
    EXPECT_EQ(XkbLayoutOfName("00000407"), "de");
    // The value 0x10419 is above 0xFFFF, so it is turned down before the language table is
    // searched.
    EXPECT_EQ(XkbLayoutOfName("00010419"), "");  // another keyboard of Russian
    // Seven digits fail the length check; in the next name parsing stops at "z", short of the end,
    // which is refused too.
    EXPECT_EQ(XkbLayoutOfName("0000041"), "");
    EXPECT_EQ(XkbLayoutOfName("0000041z"), "");
    EXPECT_EQ(XkbLayoutOfName("00000000"), "");
}

TEST(LayoutNames, GroupsFromRulesNames)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded NULs; a plain literal would end after "evdev". The variants
    // field "," splits into two empty entries, one for each layout.
    EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0us,ru\0,\0grp:alt_shift_toggle\0"sv),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", ""}}));
    EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0us,ru\0,phonetic\0\0"sv),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", "phonetic"}}));
    EXPECT_EQ(ParseXkbRulesNames("base\0pc105\0ru\0"sv), (std::vector<XkbGroup>{{"ru", ""}}));
    // An empty layouts field gives no groups, and neither does an empty property, which splits
    // into fewer than three fields.
    EXPECT_TRUE(ParseXkbRulesNames("evdev\0pc105\0\0"sv).empty());
    EXPECT_TRUE(ParseXkbRulesNames(""sv).empty());
}

TEST(LayoutNames, GroupsFromSymbolsName)
{
    // "us" has no number and so takes group 1, while ":2" puts "ru" second. "pc" is excluded by
    // name, "inet" and "group" by being longer than three letters.
    EXPECT_EQ(ParseXkbSymbolsName("pc+us+ru:2+inet(evdev)+group(alt_shift_toggle)"),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", ""}}));
    EXPECT_EQ(ParseXkbSymbolsName("pc+ru(phonetic)+us:2"),
              (std::vector<XkbGroup>{{"ru", "phonetic"}, {"us", ""}}));
    EXPECT_TRUE(ParseXkbSymbolsName("pc+inet(evdev)").empty());
}

TEST(RecordingFake, RecordsTestsAndSwitches)
{
    RecordingKeyboardLayout fake(kRussianLayout);
    EXPECT_TRUE(fake.IsRussianActive());
    fake.LoadLayout(kUsEnglishLayoutName);
    EXPECT_EQ(fake.ActiveLayout(), kUsEnglishLayout);
    fake.LoadLayout(kRussianLayoutName);
    fake.LoadLayout("0000zzzz");  // unknown: recorded, nothing activated
    EXPECT_EQ(fake.ActiveLayout(), kRussianLayout);
    // IsRussianActive goes through ActiveLayout, so it counts as one test beside the two direct
    // calls.
    EXPECT_EQ(fake.tests, 3);
    EXPECT_EQ(fake.loads, (std::vector<std::string>{"00000409", "00000419", "0000zzzz"}));
}

TEST(Inactive, ReportsNothingAndSwitchesNothing)
{
    const auto layout = CreateInactiveKeyboardLayout();
    layout->LoadLayout(kRussianLayoutName);
    EXPECT_EQ(layout->ActiveLayout(), 0u);
    EXPECT_FALSE(layout->IsRussianActive());
}

TEST(X11, NoServerGivesNoService)
{
    // Relies on no X server answering at display 65000.
    EXPECT_EQ(CreateX11KeyboardLayout(":65000"), nullptr);
}

// Runs the service against a server of the test's own, over two connections: layout_ is the
// service under test, and probe_ acts as a separate client that sets and reads the locked group
// independently.
class X11Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once with probe_ still null; TearDown runs all the same, which is
        // why it checks the pointer.
        if (!server_.Running())
            GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(server_.SetLayouts("us,ru"));
        layout_ = CreateX11KeyboardLayout(server_.DisplayName().c_str());
        ASSERT_NE(layout_, nullptr);
        probe_ = XOpenDisplay(server_.DisplayName().c_str());
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override
    {
        if (probe_ != nullptr)
            XCloseDisplay(probe_);
    }

    // The locked group as another client of the server sees it.
    unsigned int LockedGroup()
    {
        XkbStateRec state{};
        XkbGetState(probe_, XkbUseCoreKbd, &state);
        return state.locked_group;
    }
    void LockGroup(unsigned int group)
    {
        XkbLockGroup(probe_, XkbUseCoreKbd, group);
        // Waits until the server has handled the lock. The service asks over another connection,
        // so a request still buffered here could be overtaken by its query.
        XSync(probe_, False);
    }

    // Declared before layout_ and so destroyed after it: the service closes its X connection while
    // the server object still exists.
    testx::XvfbServer server_;
    std::unique_ptr<KeyboardLayout> layout_;
    Display* probe_ = nullptr;
};

TEST_F(X11Layout, SwitchesBetweenUsAndRussianGroups)
{
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
    layout_->LoadLayout(kRussianLayoutName);
    // Groups count from 0, so "ru" in "us,ru" is 1. LoadLayout syncs before it returns, which lets
    // probe_ see the switch at once.
    EXPECT_EQ(LockedGroup(), 1u);
    EXPECT_TRUE(layout_->IsRussianActive());
    layout_->LoadLayout(kUsEnglishLayoutName);
    EXPECT_EQ(LockedGroup(), 0u);
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
}

TEST_F(X11Layout, SeesGroupLockedByAnotherClient)
{
    LockGroup(1);
    EXPECT_EQ(layout_->ActiveLayout(), kRussianLayout);
}

TEST_F(X11Layout, RussianVariantIsNotTheRussianLayout)
{
    // The service is already open here; it notices the new layouts because it reads the group
    // names again on each call.
    ASSERT_TRUE(server_.SetLayouts("us,ru", ",phonetic"));
    LockGroup(1);
    EXPECT_EQ(layout_->ActiveLayout(), 0x08190419u);
    EXPECT_FALSE(layout_->IsRussianActive());
    // Nor is it the group that "00000419" switches to; with no plain "ru" group nothing moves.
    LockGroup(0);
    layout_->LoadLayout(kRussianLayoutName);
    EXPECT_EQ(LockedGroup(), 0u);
}

TEST_F(X11Layout, SwitchToAnUnconfiguredLayoutDoesNothing)
{
    ASSERT_TRUE(server_.SetLayouts("us"));
    layout_->LoadLayout(kRussianLayoutName);
    EXPECT_EQ(LockedGroup(), 0u);
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
    layout_->LoadLayout("00000407");  // German is known but not configured either
    EXPECT_EQ(LockedGroup(), 0u);
}

TEST_F(X11Layout, RussianFirstGroup)
{
    // The locked number follows the configured order, not the language: with "ru,us" the Russian
    // layout is group 0 and switching to US English must lock group 1.
    ASSERT_TRUE(server_.SetLayouts("ru,us"));
    EXPECT_TRUE(layout_->IsRussianActive());
    layout_->LoadLayout(kUsEnglishLayoutName);
    EXPECT_EQ(LockedGroup(), 1u);
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
}
