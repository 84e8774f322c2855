// The keyboard-layout service: the mapping between XKB names and layout handles, the recording
// fake, and the XKB service against a real X server (a private Xvfb).

#include "keyboardlayout.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>
#include <memory>
// Last: Xlib's macros (None, Bool, ...) clash with names in other headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace keyboard;

TEST(LayoutNames, HandlesOfXkbLayouts)
{
    struct Case {
        const char* layout;
        const char* variant;
        std::uint32_t handle;
    };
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
    EXPECT_EQ(XkbLayoutOfName("00010419"), "");  // another keyboard of Russian
    EXPECT_EQ(XkbLayoutOfName("0000041"), "");
    EXPECT_EQ(XkbLayoutOfName("0000041z"), "");
    EXPECT_EQ(XkbLayoutOfName("00000000"), "");
}

TEST(LayoutNames, GroupsFromRulesNames)
{
    using namespace std::string_view_literals;
    EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0us,ru\0,\0grp:alt_shift_toggle\0"sv),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", ""}}));
    EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0us,ru\0,phonetic\0\0"sv),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", "phonetic"}}));
    EXPECT_EQ(ParseXkbRulesNames("base\0pc105\0ru\0"sv), (std::vector<XkbGroup>{{"ru", ""}}));
    EXPECT_TRUE(ParseXkbRulesNames("evdev\0pc105\0\0"sv).empty());
    EXPECT_TRUE(ParseXkbRulesNames(""sv).empty());
}

TEST(LayoutNames, GroupsFromSymbolsName)
{
    EXPECT_EQ(ParseXkbSymbolsName("pc+us+ru:2+inet(evdev)+group(alt_shift_toggle)"),
              (std::vector<XkbGroup>{{"us", ""}, {"ru", ""}}));
    EXPECT_EQ(ParseXkbSymbolsName("pc+ru(phonetic)+us:2"), (std::vector<XkbGroup>{{"ru", "phonetic"}, {"us", ""}}));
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

TEST(X11, NoServerGivesNoService) { EXPECT_EQ(CreateX11KeyboardLayout(":65000"), nullptr); }

class X11Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server_.Running()) GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(server_.SetLayouts("us,ru"));
        layout_ = CreateX11KeyboardLayout(server_.DisplayName().c_str());
        ASSERT_NE(layout_, nullptr);
        probe_ = XOpenDisplay(server_.DisplayName().c_str());
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override
    {
        if (probe_ != nullptr) XCloseDisplay(probe_);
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
        XSync(probe_, False);
    }

    testx::XvfbServer server_;
    std::unique_ptr<KeyboardLayout> layout_;
    Display* probe_ = nullptr;
};

TEST_F(X11Layout, SwitchesBetweenUsAndRussianGroups)
{
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
    layout_->LoadLayout(kRussianLayoutName);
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
    ASSERT_TRUE(server_.SetLayouts("ru,us"));
    EXPECT_TRUE(layout_->IsRussianActive());
    layout_->LoadLayout(kUsEnglishLayoutName);
    EXPECT_EQ(LockedGroup(), 1u);
    EXPECT_EQ(layout_->ActiveLayout(), kUsEnglishLayout);
}

// A keyboard-wedge scanner presses the keys of the US layout; what they mean must not depend on
// the group that happens to be locked, nor on where the US group stands in the list.
TEST_F(X11Layout, KeysReadThroughTheUsGroupWhateverIsLocked)
{
    struct Case {
        KeySym key;
        unsigned int state;
        char32_t expected;
    };
    const Case cases[] = {
        {XK_p, 0, U'p'},
        {XK_p, ShiftMask, U'P'},
        {XK_p, LockMask, U'P'},      // Caps Lock as the US layout applies it
        {XK_p, ControlMask, U'p'},   // Control is the caller's to apply
        {XK_bracketright, 0, U']'},  // "ъ" in the Russian group
        {XK_6, ShiftMask, U'^'},     // "," in the Russian group
        {XK_bracketleft, ShiftMask, U'{'},
        {XK_grave, ShiftMask, U'~'},
        {XK_slash, 0, U'/'},  // "." in the Russian group
        {XK_Return, 0, 0},
        {XK_F1, 0, 0},
    };
    for (const char* layouts : {"us,ru", "ru,us"}) {
        ASSERT_TRUE(server_.SetLayouts(layouts));
        for (unsigned int locked : {0u, 1u}) {
            LockGroup(locked);
            for (const Case& c : cases) {
                const KeyCode code = XKeysymToKeycode(probe_, c.key);
                ASSERT_NE(code, 0);
                EXPECT_EQ(static_cast<std::uint32_t>(layout_->UsCharacter(code, c.state | (locked << 13))),
                          static_cast<std::uint32_t>(c.expected))
                    << layouts << " group " << locked << " key " << XKeysymToString(c.key) << " state " << c.state;
            }
        }
    }
}

TEST_F(X11Layout, NoUsGroupNoCharacter)
{
    ASSERT_TRUE(server_.SetLayouts("ru"));
    EXPECT_EQ(static_cast<std::uint32_t>(layout_->UsCharacter(XKeysymToKeycode(probe_, XK_p), 0)), 0u);
}

TEST(LayoutNames, AsciiOfKeysyms)
{
    const auto ascii = [](std::uint32_t keysym) { return static_cast<std::uint32_t>(AsciiOfKeysym(keysym)); };
    EXPECT_EQ(ascii(0x20), std::uint32_t{' '});
    EXPECT_EQ(ascii(0x7E), std::uint32_t{'~'});
    EXPECT_EQ(ascii(0x7F), 0u);                    // Delete types nothing
    EXPECT_EQ(ascii(0xFFB7), std::uint32_t{'7'});  // keypad 7
    EXPECT_EQ(ascii(0xFFAB), std::uint32_t{'+'});
    EXPECT_EQ(ascii(0x6C1), 0u);  // Cyrillic_a: not ASCII
}
