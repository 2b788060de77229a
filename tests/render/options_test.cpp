/*
 * Tests the renderer's command-line parser on word lists made by splitting a line on whitespace.
 * ParseGood runs each GoodCase and compares every field of the returned RenderOptions. ParseBad
 * runs each BadCase and requires an Error whose single-line message contains the expected text
 * with the offending value. Further tests check that control characters in values are escaped, and
 * that --help and --version take precedence over other arguments, valid or not.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vermix::render {
namespace {

// Splitting drops all whitespace, so a case line such as "--out= " yields the single word
// "--out=", whose value after the equals sign is empty.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

struct GoodCase {
    const char* line;
    RenderOptions expected;
};

// Arguments follow the order of the RenderOptions members, for brace initialisation. animate and
// every default to an empty name and 1, which is what a line without --animate or --every must
// produce.
RenderOptions Options(int w, int h, std::uint32_t seed, std::int64_t ticks, bool turbo, bool sound, std::string background,
                      std::string out, std::string texture, std::string state, std::string animate = "",
                      std::int64_t every = 1) {
    return {w,
            h,
            seed,
            ticks,
            turbo,
            sound,
            std::move(background),
            std::move(out),
            std::move(texture),
            std::move(state),
            std::move(animate),
            every};
}

// Lets googletest show a failing parameter as its command line instead of as the struct's bytes.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.line; }

class ParseGood : public testing::TestWithParam<GoodCase> {};

// Fields are compared one at a time so that a failure names the field that differs.
TEST_P(ParseGood, GivesTheOptions) {
    const ParsedCommandLine parsed = ParseCommandLine(Split(GetParam().line));
    ASSERT_EQ(parsed.kind, ParsedCommandLine::Kind::Run) << parsed.error;
    const RenderOptions& got = parsed.options;
    const RenderOptions& want = GetParam().expected;
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.seed, want.seed);
    EXPECT_EQ(got.ticks, want.ticks);
    EXPECT_EQ(got.turbo, want.turbo);
    EXPECT_EQ(got.sound, want.sound);
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.texture, want.texture);
    EXPECT_EQ(got.state, want.state);
    EXPECT_EQ(got.animate, want.animate);
    EXPECT_EQ(got.every, want.every);
}

// Flags may come in any order and in --flag=value form. The x in a size may be upper case, a seed
// may have leading zeros, and a value starting with a single dash is taken as a value. A value
// starting with two dashes is not; see the missing --out value among the bad cases.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseGood,
    testing::Values(
        GoodCase{"--size 64x48 --seed 0 --out a.png", Options(64, 48, 0, 0, false, false, "", "a.png", "", "")},
        // The last millisecond of the day, the smallest field, the largest side.
        GoodCase{"--seed 86399999 --size 1x1 --out a.png", Options(1, 1, 86399999, 0, false, false, "", "a.png", "", "")},
        GoodCase{"--size 16384x16384 --seed 7 --out a.png",
                 Options(16384, 16384, 7, 0, false, false, "", "a.png", "", "")},
        GoodCase{"--out f.png --ticks 300 --turbo --sound --background bg.png --texture t.png --state s.json "
                 "--size 1024X768 --seed 45296789",
                 Options(1024, 768, 45296789, 300, true, true, "bg.png", "f.png", "t.png", "s.json")},
        GoodCase{"--size=800x600 --seed=007 --ticks=0 --out=x.png",
                 Options(800, 600, 7, 0, false, false, "", "x.png", "", "")},
        // A value may begin with a single dash: it is a file name here.
        GoodCase{"--size 2x3 --seed 1 --out -frame.png", Options(2, 3, 1, 0, false, false, "", "-frame.png", "", "")},
        GoodCase{"--size 2x3 --seed 1 --out f.png --animate a.webp",
                 Options(2, 3, 1, 0, false, false, "", "f.png", "", "", "a.webp", 1)},
        // The longest animation: its run and the last frame's hold fill the
        // 32-bit millisecond range.
        GoodCase{"--size 2x3 --seed 1 --out f.png --every=3 --animate=a.webp --ticks 53687088",
                 Options(2, 3, 1, 53687088, false, false, "", "f.png", "", "", "a.webp", 3)}));

struct BadCase {
    const char* line;
    const char* message;  // must appear in the error, with the offending value
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.line; }

class ParseBad : public testing::TestWithParam<BadCase> {};

// The message must contain the expected text and have no line break.
TEST_P(ParseBad, NamesTheProblemAndTheValue) {
    const ParsedCommandLine parsed = ParseCommandLine(Split(GetParam().line));
    ASSERT_EQ(parsed.kind, ParsedCommandLine::Kind::Error);
    EXPECT_NE(parsed.error.find(GetParam().message), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line: " << parsed.error;
}

// Each side of the size must be 1 to 16384, so 16385 and an overflowing width fail. The seed must
// be 0 to 86399999, and ticks must be non-negative and below 2147483648. A sign or a missing side
// makes the size malformed. A flag counts as repeated even when its second use has the = form.
// --every needs --animate, and ticks combined with every must stay within a limit.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseBad,
    testing::Values(
        BadCase{"--size 64x48 --seed 1 --out a.png --fast", "unknown flag '--fast'"},
        BadCase{"--size 64x48 --seed 1 --out a.png -t", "unknown flag '-t'"},
        BadCase{"--size 64x48 --seed 1 --out a.png extra", "unexpected argument 'extra'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --seed 2", "repeated flag '--seed'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --turbo --turbo", "repeated flag '--turbo'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --size=64x48", "repeated flag '--size'"},
        BadCase{"--size 64 --seed 1 --out a.png", "malformed --size '64'"},
        BadCase{"--size 0x48 --seed 1 --out a.png", "malformed --size '0x48'"},
        BadCase{"--size 64x0 --seed 1 --out a.png", "malformed --size '64x0'"},
        BadCase{"--size -64x48 --seed 1 --out a.png", "malformed --size '-64x48'"},
        BadCase{"--size 64x48x2 --seed 1 --out a.png", "malformed --size '64x48x2'"},
        BadCase{"--size 64x --seed 1 --out a.png", "malformed --size '64x'"},
        BadCase{"--size x48 --seed 1 --out a.png", "malformed --size 'x48'"},
        BadCase{"--size +64x48 --seed 1 --out a.png", "malformed --size '+64x48'"},
        BadCase{"--size 16385x16 --seed 1 --out a.png", "malformed --size '16385x16'"},
        BadCase{"--size 99999999999999999999x1 --seed 1 --out a.png", "malformed --size '99999999999999999999x1'"},
        BadCase{"--size 64x48 --seed 86400000 --out a.png", "--seed out of range '86400000'"},
        BadCase{"--size 64x48 --seed -1 --out a.png", "--seed out of range '-1'"},
        BadCase{"--size 64x48 --seed 12ms --out a.png", "--seed out of range '12ms'"},
        BadCase{"--size 64x48 --seed 4294967296 --out a.png", "--seed out of range '4294967296'"},
        BadCase{"--size 64x48 --seed 1 --ticks -5 --out a.png", "malformed --ticks '-5'"},
        BadCase{"--size 64x48 --seed 1 --ticks 2147483648 --out a.png", "malformed --ticks '2147483648'"},
        BadCase{"--size 64x48 --seed 1", "missing --out"},
        BadCase{"--seed 1 --out a.png", "missing --size"},
        BadCase{"--size 64x48 --out a.png", "missing --seed"},
        BadCase{"--size 64x48 --seed 1 --out", "missing value for '--out'"},
        BadCase{"--size 64x48 --seed 1 --out --turbo", "missing value for '--out'"},
        BadCase{"--size 64x48 --seed 1 --out= ", "empty file name for --out"},
        BadCase{"--size 64x48 --seed 1 --out a.png --turbo=yes", "'--turbo' takes no value"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate a.webp --every 0", "malformed --every '0'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate a.webp --every 2x", "malformed --every '2x'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate a.webp --every 53687092", "malformed --every '53687092'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --every 5", "--every 5 without --animate"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate", "missing value for '--animate'"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate= ", "empty file name for --animate"},
        BadCase{"--size 64x48 --seed 1 --out a.png --animate a.webp --ticks 53687091",
                "--ticks 53687091 and --every 1 make too long an animation"}));

// A value with a line break or a terminal escape in it must not break the
// one line of the message: it is quoted with escapes.
TEST(ParseBadBytes, EscapesControlCharactersInTheValue) {
    // Line feed, carriage return and tab are shown as \n, \r and \t. Other control bytes, such as
    // escape and delete, are shown as \x followed by two hex digits.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--size", "6\n4x48", "--seed", "1", "--out", "a.png"}, "malformed --size '6\\n4x48'"},
        {{"--size", "64x48", "--seed", "1\r", "--out", "a.png"}, "--seed out of range '1\\r'"},
        {{"\x1b[2J\tx"}, "unexpected argument '\\x1b[2J\\tx'"},
        {{"--bogus\x7f=1"}, "unknown flag '--bogus\\x7f'"},
    };
    // In the last case the flag name is cut at the equals sign, so only --bogus and its escaped
    // delete byte are quoted.
    for (const auto& [args, message] : cases) {
        const ParsedCommandLine parsed = ParseCommandLine(args);
        ASSERT_EQ(parsed.kind, ParsedCommandLine::Kind::Error) << message;
        EXPECT_NE(parsed.error.find(message), std::string::npos) << parsed.error;
    }
}

// --help wins over an invalid size, an unknown flag and --version, whichever comes first.
TEST(ParseHelp, WinsOverEverythingElse) {
    for (const char* line : {"--help", "-h", "--size 0x0 --help", "--bogus --help", "--version --help"})
        EXPECT_EQ(ParseCommandLine(Split(line)).kind, ParsedCommandLine::Kind::Help) << line;
    EXPECT_NE(UsageText().find("--size WxH"), std::string::npos);
    // --version wins over bad sizes and unknown flags, but loses to --help.
    for (const char* line : {"--version", "--size 0x0 --version", "--version --bogus"})
        EXPECT_EQ(ParseCommandLine(Split(line)).kind, ParsedCommandLine::Kind::Version) << line;
}

}  // namespace
}  // namespace vermix::render
