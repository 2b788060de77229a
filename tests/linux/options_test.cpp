/*
 * Checks ParseOptions against a table of argument lists, each holding either a predicate over the
 * parsed Options or the expectation of an error. Further tests cover help and version handling,
 * error texts, the default tick delay and the filling of figures into the usage and manual texts.
 * Options take one or two dashes, and numbers must be whole and in range. Geometry is width x
 * height with an optional +x+y place.
 */
#include "options.h"

#include <gtest/gtest.h>

#include "core/random.h"

#include "test_names.h"

#include <functional>

namespace vermix::linux_saver {
namespace {

struct OptionCase {
    const char* label;
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;  // null: the parse must fail
};

// The first row pins the defaults: every flag off, every optional value empty and no display.
const OptionCase kOptionCases[] = {
    {"nothing gives the defaults", {},
     [](const Options& o) {
         return !o.black && !o.turbo && !o.sound && !o.fps && !o.root && !o.fullscreen && !o.windowId &&
                !o.delayMicroseconds && !o.seed && !o.ticks && !o.geometry && o.display.empty();
     }},
    {"flags with one dash", {"-black", "-turbo", "-sound", "-fps"},
     [](const Options& o) { return o.black && o.turbo && o.sound && o.fps; }},
    {"flags with two dashes", {"--root", "--fullscreen", "--turbo"},
     [](const Options& o) { return o.root && o.fullscreen && o.turbo && !o.black; }},
    {"numbers", {"-delay", "70000", "--seed", "86399999", "-ticks", "0"},
     [](const Options& o) { return o.delayMicroseconds == 70000 && o.seed == 86399999u && o.ticks == 0; }},
    {"hex window id", {"-window-id", "0x1a00007"}, [](const Options& o) { return o.windowId == 0x1a00007ul; }},
    {"decimal window id", {"--window-id", "4194311"}, [](const Options& o) { return o.windowId == 4194311ul; }},
    {"geometry with a place", {"-geometry", "640x480+10+20"},
     [](const Options& o) {
         return o.geometry && o.geometry->width == 640 && o.geometry->height == 480 && o.geometry->x == 10 &&
                o.geometry->y == 20;
     }},
    {"geometry without a place", {"-geometry", "300X200"},
     [](const Options& o) { return o.geometry && o.geometry->width == 300 && o.geometry->x == 0; }},
    {"display", {"-display", ":7"}, [](const Options& o) { return o.display == ":7"; }},
    {"unknown option", {"-bogus"}, nullptr},
    {"unknown with two dashes", {"--blacks"}, nullptr},
    {"not an option", {"black"}, nullptr},
    {"a lone dash", {"-"}, nullptr},
    {"three dashes", {"---black"}, nullptr},
    {"missing value", {"-delay"}, nullptr},
    {"delay not a number", {"-delay", "fast"}, nullptr},
    {"negative delay", {"-delay", "-5"}, nullptr},
    {"delay with trailing text", {"-delay", "40000us"}, nullptr},
    {"seed past the day", {"-seed", "86400000"}, nullptr},
    {"negative ticks", {"-ticks", "-1"}, nullptr},
    {"huge ticks", {"-ticks", "99999999999999999999999"}, nullptr},
    {"window id zero", {"-window-id", "0"}, nullptr},
    {"window id not hex", {"-window-id", "0xzz"}, nullptr},
    {"window id with junk", {"-window-id", "12ab"}, nullptr},
    {"geometry of zero width", {"-geometry", "0x480"}, nullptr},
    {"geometry without height", {"-geometry", "640x"}, nullptr},
    {"geometry with half a place", {"-geometry", "640x480+10"}, nullptr},
    {"geometry with a sign in the size", {"-geometry", "+640x480"}, nullptr},
};

// Lets googletest print a case by its label instead of its raw bytes.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.label; }

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, Parses) {
    const OptionCase& c = GetParam();
    const ParseResult result = ParseOptions(c.args);
    // No row asks for help, so the flag must stay false whatever the outcome.
    EXPECT_FALSE(result.help);
    if (c.holds) {
        EXPECT_EQ(result.error, "");
        EXPECT_TRUE(c.holds(result.options));
    } else {
        // A failing parse must report a non-empty error; its wording is checked separately below.
        EXPECT_NE(result.error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsTest, ::testing::ValuesIn(kOptionCases), testing::LabelName<OptionCase>);

TEST(Options, HelpAndVersionStopParsing) {
    // Parsing stops at --help, so the unknown option after it raises no error.
    const ParseResult help = ParseOptions({"--help", "-bogus"});
    EXPECT_TRUE(help.help);
    EXPECT_EQ(help.error, "");
    for (const char* spelling : {"-version", "--version"}) {
        // -version stops parsing the same way, in either spelling, even after an earlier valid
        // flag.
        const ParseResult version = ParseOptions({"-turbo", spelling, "-bogus"});
        EXPECT_TRUE(version.version) << spelling;
        EXPECT_EQ(version.error, "") << spelling;
    }
}

TEST(Options, TheErrorNamesTheOffendingArgument) {
    EXPECT_NE(ParseOptions({"-turbo", "--wobble"}).error.find("--wobble"), std::string::npos);
}

TEST(Options, ControlCharactersInTheErrorAreEscaped) {
    // Control characters in a quoted argument are written as escapes: the newline becomes \n and
    // ESC becomes \x1b.
    EXPECT_EQ(ParseOptions({"-seed", "1\n2"}).error, "bad value \"1\\n2\" for -seed (milliseconds of the day, 0 to 86399999)");
    EXPECT_EQ(ParseOptions({"--\x1b[2J"}).error, "unknown option \"--\\x1b[2J\"");
    EXPECT_EQ(ParseOptions({"-geometry"}).error, "option \"-geometry\" needs a value");
}

TEST(Options, DelayDefaultsByWindowWidth) {
    Options o;
    // With no delay given, a window 319 pixels wide takes 70000 microseconds per tick, and one 320
    // or wider takes 40000.
    EXPECT_EQ(TickDelayMicroseconds(o, 319), 70000);
    EXPECT_EQ(TickDelayMicroseconds(o, 320), 40000);
    o.delayMicroseconds = 0;
    // An explicit delay, even zero, overrides the width rule.
    EXPECT_EQ(TickDelayMicroseconds(o, 100), 0);
}

// The texts for people take their figures from the rules the program runs by.
TEST(Options, FiguresInTheTextsAreTheOnesTheProgramRunsBy) {
    const Options none;
    // tick is the default delay at kPreviewWidthLimit and preview the one just under it, so the
    // texts are checked against TickDelayMicroseconds itself rather than against fixed numbers.
    const std::string tick = std::to_string(TickDelayMicroseconds(none, kPreviewWidthLimit));
    const std::string preview = std::to_string(TickDelayMicroseconds(none, kPreviewWidthLimit - 1));
    const std::string width = std::to_string(kPreviewWidthLimit);
    EXPECT_NE(UsageText("vermix").find("(default " + tick + "; " + preview + " under " + width + " pixels wide)"),
              std::string::npos);
    EXPECT_NE(ManualOptions(Program::Wayland).find("Time per tick: " + tick + " by default."), std::string::npos);
    EXPECT_NE(ManualOptions(Program::X11).find("UTC day, 0 to " + std::to_string(kMillisecondsPerDay - 1) + ".\n"),
              std::string::npos);
    for (const Program program : {Program::X11, Program::Wayland}) {
        // Any '{' left in a generated text means a placeholder went unfilled.
        EXPECT_EQ(UsageText("vermix", program).find('{'), std::string::npos) << "a figure left unwritten";
        EXPECT_EQ(ManualOptions(program).find('{'), std::string::npos) << "a figure left unwritten";
    }

    struct Case {
        std::string text;
        std::string want;
        bool known;
    };
    // FillFigures replaces every known placeholder in place, even repeated or adjacent ones. It
    // returns false when a braced name such as {speed} is unknown and leaves that name as written.
    // Empty, capitalised, spaced or unclosed braces are not placeholders and leave the result
    // true.
    const Case cases[] = {
        {"default=\"{tick}\"", "default=\"" + tick + "\"", true},
        {"{tick}/{tick}{preview-width}", tick + "/" + tick + width, true},
        {"{preview-tick} and {speed}", preview + " and {speed}", false},
        // Braces that name nothing are the text's own (roff, JSON).
        {".if t \\{ x {} {A} { tick} {tick", ".if t \\{ x {} {A} { tick} {tick", true},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(FillFigures(text), c.known) << c.text;
        EXPECT_EQ(text, c.want) << c.text;
    }
}

}  // namespace
}  // namespace vermix::linux_saver
