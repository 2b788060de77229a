/*
 * These tests cover three steps of the screen saver's command-line handling. SplitArguments breaks
 * a raw line into arguments using its quote rules. ConvertInteger turns a text into a 32-bit
 * integer completely or not at all. ParseSaverCommandLine uses both to choose the run mode, the
 * parent window handle and the preview flag. It takes a callback for the foreground window, and
 * the last test counts that callback's calls. The parameterized tables state each rule as a line
 * and the exact result it must give.
 */
#include "saver/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace vermix {
namespace {

// The expected arguments include the program name as the first element.
struct SplitCase {
    const char* line;
    std::vector<std::string> arguments;
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};

// Whole vectors are compared, so the count must match as well as each text; the "" case shows that
// an empty line gives no arguments, not one empty argument.
TEST_P(SplitArgumentsTest, SplitsLikeTheRunTime) {
    EXPECT_EQ(SplitArguments(GetParam().line), GetParam().arguments);
}

// The literal is split after \x01 so the hex escape does not swallow the digits 1234; that case
// shows leading blanks are skipped and that \t, \x01 and \x1f separate arguments just as a blank
// does.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitArgumentsTest,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"saver.scr", {"saver.scr"}},
        SplitCase{"saver.scr /s", {"saver.scr", "/s"}},
        SplitCase{"  saver.scr \t/p\x01" "1234\x1f", {"saver.scr", "/p", "1234"}},
        SplitCase{"\"C:\\Program Files\\saver.scr\" /c", {"C:\\Program Files\\saver.scr", "/c"}},
        // A quoted stretch joins what is around it; its quotes go.
        SplitCase{"s /p\" 12\"3", {"s", "/p 123"}},
        // An unclosed quote runs to the end of the line.
        SplitCase{"s \"/p 12", {"s", "/p 12"}},
        // Pairs of quotes in front of an argument are skipped, even repeated.
        SplitCase{"s \"\"\"\"/s", {"s", "/s"}},
        SplitCase{"s \"\" /s", {"s", "/s"}},
        // Skipping pairs stops at a single quote.
        SplitCase{"s \"\"\"/s x\"", {"s", "/s x"}},
        // Characters above 127 are ordinary characters.
        SplitCase{"s \xe9t\xe9", {"s", "\xe9t\xe9"}}));

// The 5000-character argument is cut to kMaxArgumentLength characters and its remainder is dropped
// instead of becoming a new argument, so "/s" still comes out third, giving exactly three
// arguments.
TEST(SplitArgumentsTest, CutsLongArgumentsAndGoesOn) {
    const std::string longArgument(5000, 'a');
    const std::vector<std::string> arguments = SplitArguments("s " + longArgument + " /s");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], std::string(kMaxArgumentLength, 'a'));
    EXPECT_EQ(arguments[2], "/s");
}

// The view's length of 7 includes the NUL and "/p"; nothing after the NUL may become an argument.
TEST(SplitArgumentsTest, EmbeddedNulEndsTheLine) {
    EXPECT_EQ(SplitArguments(std::string_view("s /s\0/p", 7)), (std::vector<std::string>{"s", "/s"}));
}

// A value of nullopt means the text must be refused as a whole.
struct ConvertCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class ConvertIntegerTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertIntegerTest, ConvertsCompletelyOrNotAtAll) {
    // The quoted text is streamed so a failure names the case.
    EXPECT_EQ(ConvertInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Only leading spaces are allowed ("\t42" and "42 " fail). Decimal is limited to the int32 range
// exactly. Hex takes up to eight significant digits as 32 raw bits, so $FFFFFFFF gives -1 and
// $80000000 gives INT32_MIN. Leading zeros do not count toward those eight digits. A sign never
// combines with a hex prefix.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertIntegerTest,
    ::testing::Values(
        ConvertCase{"1234", 1234}, ConvertCase{"0", 0}, ConvertCase{"007", 7},
        ConvertCase{"   42", 42},  // blanks in front only
        ConvertCase{"42 ", std::nullopt}, ConvertCase{"\t42", std::nullopt},
        ConvertCase{"+17", 17}, ConvertCase{"-17", -17}, ConvertCase{"  -5", -5},
        ConvertCase{"2147483647", 2147483647}, ConvertCase{"2147483648", std::nullopt},
        ConvertCase{"-2147483648", INT32_MIN}, ConvertCase{"-2147483649", std::nullopt},
        ConvertCase{"99999999999999999999", std::nullopt},
        ConvertCase{"12ab", std::nullopt},  // partly numeric
        ConvertCase{"", std::nullopt}, ConvertCase{"   ", std::nullopt}, ConvertCase{"-", std::nullopt},
        ConvertCase{"+", std::nullopt}, ConvertCase{"1 2", std::nullopt},
        // Hexadecimal after $, x, X, 0x, 0X; never signed.
        ConvertCase{"$1F", 31}, ConvertCase{"x1f", 31}, ConvertCase{"X1F", 31}, ConvertCase{"0x1F", 31},
        ConvertCase{"0Xff", 255}, ConvertCase{"  $10", 16}, ConvertCase{"$7FFFFFFF", 0x7FFFFFFF},
        ConvertCase{"$FFFFFFFF", -1}, ConvertCase{"$80000000", INT32_MIN},
        ConvertCase{"$00000000FFFFFFFF", -1},  // leading zeros are not significant
        ConvertCase{"$100000000", std::nullopt},  // nine significant digits
        ConvertCase{"$", std::nullopt}, ConvertCase{"0x", std::nullopt}, ConvertCase{"$1G", std::nullopt},
        ConvertCase{"-$10", std::nullopt}, ConvertCase{"+0x10", std::nullopt}, ConvertCase{"0x-1", std::nullopt},
        ConvertCase{"1x10", std::nullopt}));

// These are the three outputs ParseSaverCommandLine must produce for one line.
struct ParseCase {
    const char* line;
    RunMode mode;
    std::intptr_t parent;
    bool preview;
};

// The callback's answer is distinct from every parsed handle, so a result equal to it shows the
// callback was used.
constexpr std::intptr_t kForeground = 0x5150;

class ParseSaverCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSaverCommandLineTest, ChoosesModeParentAndPreview) {
    const ParseCase& c = GetParam();
    // The lambda stands in for the foreground-window query.
    const StartupValues values = ParseSaverCommandLine(c.line, [] { return kForeground; });
    EXPECT_EQ(values.mode, c.mode) << c.line;
    EXPECT_EQ(values.parentWindow, c.parent) << c.line;
    EXPECT_EQ(values.preview, c.preview) << c.line;
}

// The program name alone, or an empty first argument, gives Configure with parent 0. The switch
// starts with / or - in either case, and only its next letter counts, so "/Sfoo 99" is Saver. The
// handle is the whole second argument through ConvertInteger, so "/p:1234" gives 0. /c without a
// convertible handle takes the foreground window. An unknown letter or a bare switch gives
// Configure with 0. A first argument without a switch gives None.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseSaverCommandLineTest,
    ::testing::Values(
        ParseCase{"v.scr", RunMode::Configure, 0, false},
        ParseCase{"\"C:\\x y\\v.scr\"", RunMode::Configure, 0, false},
        ParseCase{"v.scr \"\"", RunMode::Configure, 0, false},  // an empty first argument
        ParseCase{"v.scr /s", RunMode::Saver, 0, false},
        ParseCase{"v.scr -S", RunMode::Saver, 0, false},
        ParseCase{"v.scr /Sfoo 99", RunMode::Saver, 0, false},
        ParseCase{"v.scr /p 1234", RunMode::Preview, 1234, true},
        ParseCase{"v.scr /l 1234", RunMode::Preview, 1234, true},
        ParseCase{"v.scr -P $4D2", RunMode::Preview, 1234, true},
        ParseCase{"v.scr /p \" 0x4d2\"", RunMode::Preview, 1234, true},
        ParseCase{"v.scr /p", RunMode::Preview, 0, true},
        ParseCase{"v.scr /p 12ab", RunMode::Preview, 0, true},
        ParseCase{"v.scr /p -2", RunMode::Preview, -2, true},  // a sign-extended handle
        ParseCase{"v.scr /p:1234", RunMode::Preview, 0, true},  // only the second argument counts
        ParseCase{"v.scr /a 77", RunMode::ChangePassword, 77, false},
        ParseCase{"v.scr /a", RunMode::ChangePassword, 0, false},
        ParseCase{"v.scr /c 66", RunMode::Configure, 66, false},
        ParseCase{"v.scr /c", RunMode::Configure, kForeground, false},
        ParseCase{"v.scr /c:1234", RunMode::Configure, kForeground, false},
        ParseCase{"v.scr /c junk", RunMode::Configure, kForeground, false},
        ParseCase{"v.scr /x", RunMode::Configure, 0, false},
        ParseCase{"v.scr /x 66", RunMode::Configure, 0, false},
        ParseCase{"v.scr /", RunMode::Configure, 0, false},
        ParseCase{"v.scr -", RunMode::Configure, 0, false},
        ParseCase{"v.scr s", RunMode::None, 0, false},
        ParseCase{"v.scr abc /s", RunMode::None, 0, false},
        // Only 15 characters of the first argument are seen; the mode letter is the second.
        ParseCase{"v.scr /sssssssssssssssssssssssssssssss", RunMode::Saver, 0, false},
        ParseCase{"v.scr \"\"\"\"/p 5", RunMode::Preview, 5, true}));

// The callback may have a cost or side effect, so it must run only when its answer is used.
TEST(ParseSaverCommandLineTest, AsksForTheForegroundWindowOnlyForConfigureWithoutHandle) {
    int asked = 0;
    const ForegroundWindowFn foreground = [&] {
        ++asked;
        return kForeground;
    };
    // None of these lines asks: /c 5 already carries a handle, and the other modes never use the
    // foreground window.
    for (const char* line : {"v /s", "v /p 0", "v /a", "v /x", "v", "v /c 5"}) ParseSaverCommandLine(line, foreground);
    EXPECT_EQ(asked, 0);
    // A zero handle after /c counts as no handle, so here the callback runs exactly once.
    ParseSaverCommandLine("v /c 0", foreground);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace vermix
