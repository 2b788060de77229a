/*
 * Checks two input rules. MouseTracker's rule closes the saver only once the pointer strays five
 * or more pixels on either axis from where it started, and the first move after a reset is
 * ignored. VerifyClose's rule checks for a screen saver password before closing. The fake
 * registry, password library and system all append to one shared call log, so each test can
 * compare the exact order of opens, queries, library calls, cursor changes and releases. The
 * failure cases expect each failure on the way to close; only a verifier that refuses keeps the
 * saver open.
 */
#include "core/input_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vermix {
namespace {

// One parameter row: the pointer position after the ignored first move, and whether
// PointerMoveAsksClose should then answer true.
struct MoveCase {
    std::int32_t x, y;
    bool closes;
};

class MouseMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MouseMoveTest, ToleratesFourPixelsFromTheStart) {
    MouseTracker tracker;
    ResetMouseTracker(tracker, 500, 300);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 500, 300));  // the first move
    // With the start at (500, 300), (504, 296) is four pixels off on both axes and stays open,
    // while (505, 300) or (500, 295) is five off on one axis and closes.
    EXPECT_EQ(PointerMoveAsksClose(tracker, GetParam().x, GetParam().y), GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MouseMoveTest,
    ::testing::Values(MoveCase{500, 300, false}, MoveCase{504, 304, false}, MoveCase{496, 296, false},
                      MoveCase{504, 296, false}, MoveCase{505, 300, true}, MoveCase{495, 300, true},
                      MoveCase{500, 305, true}, MoveCase{500, 295, true}, MoveCase{0, 0, true},
                      MoveCase{-500, 300, true}));

TEST(MouseMoveTest, FirstMoveIsIgnoredHoweverFar) {
    MouseTracker tracker;
    ResetMouseTracker(tracker, 10, 10);
    // The first move after a reset answers false even 890 pixels away; repeating it then closes,
    // so it was compared with (10, 10) and did not become the start.
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 900, 700));
    EXPECT_TRUE(PointerMoveAsksClose(tracker, 900, 700));
}

TEST(MouseMoveTest, SmallMovesDoNotMoveTheStart) {
    // Drifting 3 pixels at a time adds up: the start position stays put.
    MouseTracker tracker;
    ResetMouseTracker(tracker, 100, 100);
    // Uses up the ignored first move.
    PointerMoveAsksClose(tracker, 100, 100);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 103, 100));
    // 106 is six from the start at 100 though only three from the previous move, so distance is
    // measured from the reset position, not from the last move.
    EXPECT_TRUE(PointerMoveAsksClose(tracker, 106, 100));
}

TEST(MouseMoveTest, NegativePositionsCompareAsNumbers) {
    // A monitor left of the primary lies at negative screen coordinates.
    MouseTracker tracker;
    ResetMouseTracker(tracker, -3, 0);
    PointerMoveAsksClose(tracker, 0, 0);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 0, 0));
    EXPECT_FALSE(PointerMoveAsksClose(tracker, -7, 4));
    // The start is (-3, 0): (-7, 4) is four off on each axis and stays open, (-8, 0) is five off
    // and closes, so signed differences are compared.
    EXPECT_TRUE(PointerMoveAsksClose(tracker, -8, 0));
}

// A registry holding only "Control Panel\Desktop" values, as raw bytes.
struct FakeKey final : RegistryKey {
    // Takes its own copy of the values map and a reference to the shared log, which must outlive
    // the key.
    explicit FakeKey(std::map<std::string, std::vector<std::uint8_t>> v, std::vector<std::string>& log)
        : values(std::move(v)), calls(log) {}
    // Logging the close in the destructor shows when VerifyClose releases the key, which the
    // expected order puts after freeing the library.
    ~FakeKey() override { calls.push_back("RegCloseKey"); }
    std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
        calls.push_back(std::string("Query ") + name);
        const auto it = values.find(name);
        // A value larger than the caller's buffer answers nullopt just as a missing one does; this
        // is how the "value too long" row reaches the closing path.
        if (it == values.end() || it->second.size() > capacity) return std::nullopt;
        std::copy(it->second.begin(), it->second.end(), buffer);
        return it->second.size();
    }
    void SetDword(const char*, std::uint32_t) override { ADD_FAILURE() << "the close check writes nothing"; }
    std::map<std::string, std::vector<std::uint8_t>> values;
    std::vector<std::string>& calls;
};

struct FakeRegistry final : Registry {
    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override {
        calls.push_back(std::string("Open ") + path);
        // With keyExists false the open is still logged but nullptr is returned, as for a missing
        // key.
        if (!keyExists) return nullptr;
        // Each open hands the new key a copy of values as they are at that moment, so later
        // changes to values do not reach a key already open.
        return std::make_unique<FakeKey>(values, calls);
    }
    std::unique_ptr<RegistryKey> CreateForWrite(const char*) override {
        ADD_FAILURE() << "the close check creates no key";
        return nullptr;
    }
    bool keyExists = true;
    std::map<std::string, std::vector<std::uint8_t>> values;
    std::vector<std::string>& calls;
    explicit FakeRegistry(std::vector<std::string>& log) : calls(log) {}
};

struct FakeLibrary final : PasswordLibrary {
    FakeLibrary(bool hasVerifier, bool answer, std::vector<std::string>& log)
        : has(hasVerifier), reply(answer), calls(log) {}
    ~FakeLibrary() override { calls.push_back("FreeLibrary"); }
    bool FindVerifier() override {
        calls.push_back("GetProcAddress");
        return has;
    }
    bool Verify() override {
        calls.push_back("VerifyScreenSavePwd");
        return reply;
    }
    bool has, reply;
    std::vector<std::string>& calls;
};

struct FakeSystem final : CloseSystem {
    FakeSystem() : registry(calls) {}
    Registry& CurrentUser() override { return registry; }
    std::unique_ptr<PasswordLibrary> LoadPasswordLibrary() override {
        calls.push_back("LoadLibrary");
        // With libraryPresent false the load is logged and then fails.
        if (!libraryPresent) return nullptr;
        return std::make_unique<FakeLibrary>(hasVerifier, answer, calls);
    }
    void ShowCursor(bool show) override { calls.push_back(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)"); }
    void ResetMouse() override { calls.push_back("ResetMouse"); }
    void PostClose() override { calls.push_back("PostClose"); }

    // Declared before registry so it is constructed first: members are initialised in declaration
    // order, and registry's constructor binds its reference to this log.
    std::vector<std::string> calls;
    FakeRegistry registry;
    bool libraryPresent = true, hasVerifier = true, answer = true;
};

using Calls = std::vector<std::string>;

TEST(VerifyCloseTest, NtClosesWithoutLookingAtTheRegistry) {
    FakeSystem system;
    system.registry.values["ScreenSaveUsePassword"] = {1, 0, 0, 0};
    // Passing true skips the registry entirely even with a password set, so the log holds only
    // PostClose.
    EXPECT_TRUE(VerifyClose(true, system));
    EXPECT_EQ(system.calls, Calls{"PostClose"});
}

TEST(VerifyCloseTest, AsksThePasswordLibraryInOrder) {
    for (const bool answer : {false, true}) {
        FakeSystem system;
        system.registry.values["ScreenSaveUsePassword"] = {1, 0, 0, 0};
        system.answer = answer;
        EXPECT_EQ(VerifyClose(false, system), answer);
        // Open and query the key, load the library and find the verifier, show the cursor around
        // the verification, reset the mouse, then free the library before the key closes;
        // PostClose follows only when the verifier answers true.
        Calls expected{"Open Control Panel\\Desktop", "Query ScreenSaveUsePassword", "LoadLibrary", "GetProcAddress",
                       "ShowCursor(TRUE)", "VerifyScreenSavePwd", "ShowCursor(FALSE)", "ResetMouse", "FreeLibrary",
                       "RegCloseKey"};
        if (answer) expected.push_back("PostClose");
        EXPECT_EQ(system.calls, expected) << "answer " << answer;
    }
}

struct ClosingCase {
    const char* what;
    bool keyExists;
    std::optional<std::vector<std::uint8_t>> stored;
    bool libraryPresent, hasVerifier;
    bool prompts;  // whether the cursor is shown and the mouse reset
};

class VerifyCloseClosesTest : public ::testing::TestWithParam<ClosingCase> {};

// Every failure errs towards closing; only an explicit "wrong" keeps it open.
TEST_P(VerifyCloseClosesTest, Closes) {
    const ClosingCase& c = GetParam();
    FakeSystem system;
    system.registry.keyExists = c.keyExists;
    if (c.stored) system.registry.values["ScreenSaveUsePassword"] = *c.stored;
    system.libraryPresent = c.libraryPresent;
    system.hasVerifier = c.hasVerifier;
    // The verifier would refuse, so a close here can only come from the failure on the way, and
    // the verifier must never be called.
    system.answer = false;
    EXPECT_TRUE(VerifyClose(false, system)) << c.what;
    ASSERT_FALSE(system.calls.empty());
    EXPECT_EQ(system.calls.back(), "PostClose") << c.what;
    // Only the "no entry point" row expects a mouse reset: the library loaded but GetProcAddress
    // failed, while earlier failures never reach the cursor and mouse steps.
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "ResetMouse"), c.prompts ? 1 : 0) << c.what;
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "VerifyScreenSavePwd"), 0) << c.what;
}

// In "value too long", five stored bytes exceed the buffer VerifyClose queries with, so the value
// reads as missing and the saver closes.
INSTANTIATE_TEST_SUITE_P(
    Failures, VerifyCloseClosesTest,
    ::testing::Values(ClosingCase{"no key", false, std::vector<std::uint8_t>{1, 0, 0, 0}, true, true, false},
                      ClosingCase{"no value", true, std::nullopt, true, true, false},
                      ClosingCase{"value 0", true, std::vector<std::uint8_t>{0, 0, 0, 0}, true, true, false},
                      ClosingCase{"value too long", true, std::vector<std::uint8_t>{1, 0, 0, 0, 0}, true, true, false},
                      ClosingCase{"no library", true, std::vector<std::uint8_t>{1, 0, 0, 0}, false, true, false},
                      ClosingCase{"no entry point", true, std::vector<std::uint8_t>{1, 0, 0, 0}, true, false, true}));

TEST(VerifyCloseTest, AnyNonZeroWordOfUpToFourBytesRequiresThePassword) {
    // One byte, a set high byte among four, and the character '1' in two bytes all count as
    // non-zero, so each reaches the verifier, which refuses, and VerifyClose answers false.
    for (const std::vector<std::uint8_t>& stored : {std::vector<std::uint8_t>{1}, std::vector<std::uint8_t>{0, 0, 0, 0x80},
                                                    std::vector<std::uint8_t>{'1', 0}}) {
        FakeSystem system;
        system.registry.values["ScreenSaveUsePassword"] = stored;
        system.answer = false;
        EXPECT_FALSE(VerifyClose(false, system)) << stored.size() << " bytes";
    }
}

}  // namespace
}  // namespace vermix
