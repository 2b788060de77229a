/*
 * Tests DecideClose, which answers whether the saver may close, by running it against fakes of the
 * system, the registry and the password library. All the fakes append to one shared call log, so
 * the tests check both the answer and the order of opens, queries, prompts and releases. With its
 * first argument true, DecideClose touches nothing but PostClose. Otherwise it reads
 * ScreenSaveUsePassword from Control Panel\Desktop and, when the value is non-zero, asks the
 * library's verifier with the cursor shown.
 */
#include "saver/close_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vermix {
namespace {

// A registry holding only "Control Panel\Desktop" values, as raw bytes.
struct FakeKey final : RegistryKey {
    // Query behaves like a sized read. A missing value, or one longer than the caller's buffer,
    // gives nullopt; otherwise the bytes are copied and their count returned. The destructor logs
    // RegCloseKey, so the log shows when the key is released.
    explicit FakeKey(std::map<std::string, std::vector<std::uint8_t>> v, std::vector<std::string>& log)
        : values(std::move(v)), calls(log) {}
    ~FakeKey() override { calls.push_back("RegCloseKey"); }
    std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
        calls.push_back(std::string("Query ") + name);
        const auto it = values.find(name);
        if (it == values.end() || it->second.size() > capacity) return std::nullopt;
        std::copy(it->second.begin(), it->second.end(), buffer);
        return it->second.size();
    }
    // The close check may only read, so any write is reported as a test failure.
    bool SetDword(const char*, std::uint32_t) override {
        ADD_FAILURE() << "the close check writes nothing";
        return false;
    }
    std::map<std::string, std::vector<std::uint8_t>> values;
    std::vector<std::string>& calls;
};

struct FakeRegistry final : Registry {
    // When keyExists is false, opening returns null. Each opened key gets its own copy of the
    // values but shares the log.
    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override {
        calls.push_back(std::string("Open ") + path);
        if (!keyExists) return nullptr;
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
    // Logging on destruction shows in the log when DecideClose releases the library.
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
    // calls is declared before registry, so it is constructed first; registry keeps a reference to
    // it.
    FakeSystem() : registry(calls) {}
    Registry& CurrentUser() override { return registry; }
    std::unique_ptr<PasswordLibrary> LoadPasswordLibrary() override {
        calls.push_back("LoadLibrary");
        if (!libraryPresent) return nullptr;
        return std::make_unique<FakeLibrary>(hasVerifier, answer, calls);
    }
    void ShowCursor(bool show) override { calls.push_back(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)"); }
    void ResetMouse() override { calls.push_back("ResetMouse"); }
    void PostClose() override { calls.push_back("PostClose"); }

    std::vector<std::string> calls;
    FakeRegistry registry;
    bool libraryPresent = true, hasVerifier = true, answer = true;
};

using Calls = std::vector<std::string>;

TEST(DecideCloseTest, NtClosesWithoutLookingAtTheRegistry) {
    FakeSystem system;
    system.registry.values["ScreenSaveUsePassword"] = {1, 0, 0, 0};
    EXPECT_TRUE(DecideClose(true, system));
    // With true, the log is PostClose alone: neither the registry nor the library is touched.
    EXPECT_EQ(system.calls, Calls{"PostClose"});
}

TEST(DecideCloseTest, AsksThePasswordLibraryInOrder) {
    for (const bool answer : {false, true}) {
        FakeSystem system;
        system.registry.values["ScreenSaveUsePassword"] = {1, 0, 0, 0};
        system.answer = answer;
        EXPECT_EQ(DecideClose(false, system), answer);
        // The key is opened and queried, the library loaded and the verifier found, the cursor
        // shown for the prompt and hidden after it, and the mouse reset. Then the library and the
        // key are released in reverse order of acquisition; PostClose follows only a yes.
        Calls expected{"Open Control Panel\\Desktop", "Query ScreenSaveUsePassword", "LoadLibrary", "GetProcAddress",
                       "ShowCursor(TRUE)", "VerifyScreenSavePwd", "ShowCursor(FALSE)", "ResetMouse", "FreeLibrary",
                       "RegCloseKey"};
        if (answer) expected.push_back("PostClose");
        EXPECT_EQ(system.calls, expected) << "answer " << answer;
    }
}

// Each case breaks one step before the verifier could answer. stored as nullopt leaves the value
// absent.
struct ClosingCase {
    const char* what;
    bool keyExists;
    std::optional<std::vector<std::uint8_t>> stored;
    bool libraryPresent, hasVerifier;
    bool prompts;  // whether the cursor is shown and the mouse reset
};

class DecideCloseClosesTest : public ::testing::TestWithParam<ClosingCase> {};

// Every failure errs towards closing; only an explicit "wrong" keeps it open.
TEST_P(DecideCloseClosesTest, Closes) {
    const ClosingCase& c = GetParam();
    FakeSystem system;
    system.registry.keyExists = c.keyExists;
    if (c.stored) system.registry.values["ScreenSaveUsePassword"] = *c.stored;
    system.libraryPresent = c.libraryPresent;
    system.hasVerifier = c.hasVerifier;
    // The verifier would say no, so a true result shows the failure itself led to closing. The
    // zero count of VerifyScreenSavePwd confirms the verifier was never asked.
    system.answer = false;
    EXPECT_TRUE(DecideClose(false, system)) << c.what;
    ASSERT_FALSE(system.calls.empty());
    EXPECT_EQ(system.calls.back(), "PostClose") << c.what;
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "ResetMouse"), c.prompts ? 1 : 0) << c.what;
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "VerifyScreenSavePwd"), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DecideCloseClosesTest,
    ::testing::Values(ClosingCase{"no key", false, std::vector<std::uint8_t>{1, 0, 0, 0}, true, true, false},
                      ClosingCase{"no value", true, std::nullopt, true, true, false},
                      ClosingCase{"value 0", true, std::vector<std::uint8_t>{0, 0, 0, 0}, true, true, false},
                      ClosingCase{"value too long", true, std::vector<std::uint8_t>{1, 0, 0, 0, 0}, true, true, false},
                      ClosingCase{"no library", true, std::vector<std::uint8_t>{1, 0, 0, 0}, false, true, false},
                      ClosingCase{"no entry point", true, std::vector<std::uint8_t>{1, 0, 0, 0}, true, false, true}));

TEST(DecideCloseTest, AnyNonZeroWordOfUpToFourBytesRequiresThePassword) {
    // Short values and a lone high byte still count as set: {1}, {0,0,0,0x80} and {'1',0} each
    // reach the verifier, whose no keeps the saver open.
    for (const std::vector<std::uint8_t>& stored : {std::vector<std::uint8_t>{1}, std::vector<std::uint8_t>{0, 0, 0, 0x80},
                                                    std::vector<std::uint8_t>{'1', 0}}) {
        FakeSystem system;
        system.registry.values["ScreenSaveUsePassword"] = stored;
        system.answer = false;
        EXPECT_FALSE(DecideClose(false, system)) << stored.size() << " bytes";
    }
}

}  // namespace
}  // namespace vermix
