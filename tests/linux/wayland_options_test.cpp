// What vermix-wayland takes of the shared command line.
#include <gtest/gtest.h>

#include "options.h"

namespace vermix::linux_saver {
namespace {

// The options mix single-dash and double-dash forms. -fps is a flag that takes no value, so -delay
// after it still reads 0.
TEST(WaylandOptions, TakesTheSharedOptionsAndRefusesTheX11Ones) {
    const ParseResult ok =
        ParseOptions({"-black", "--turbo", "-sound", "-seed", "42", "-ticks", "7", "-fps", "-delay", "0"},
                     Program::Wayland);
    ASSERT_EQ(ok.error, "");
    EXPECT_TRUE(ok.options.black && ok.options.turbo && ok.options.sound && ok.options.fps);
    EXPECT_EQ(ok.options.seed, 42u);
    EXPECT_EQ(ok.options.ticks, 7);
    EXPECT_EQ(ok.options.delayMicroseconds, 0);

    // Each option gets a value so that only the option name can be refused. Under X11 the value
    // 0x10 may still be rejected, but not as an unknown option.
    for (const char* x11Only : {"-root", "-window-id", "-geometry", "-fullscreen", "-display"}) {
        EXPECT_EQ(ParseOptions({x11Only, "1"}, Program::Wayland).error,
                  std::string("unknown option \"") + x11Only + "\"");
        EXPECT_EQ(ParseOptions({x11Only, "0x10"}, Program::X11).error.find(std::string("unknown option \"") + x11Only),
                  std::string::npos);
    }
    EXPECT_TRUE(ParseOptions({"-version"}, Program::Wayland).version);
    EXPECT_TRUE(ParseOptions({"--help"}, Program::Wayland).help);
}

// -idle takes whole seconds, from one to a day; -window-mode takes nothing.
// Neither is vermix's.
TEST(WaylandOptions, IdleAndWindowModeAreItsOwn) {
    const ParseResult both = ParseOptions({"-idle", "300", "--window-mode"}, Program::Wayland);
    ASSERT_EQ(both.error, "");
    EXPECT_EQ(both.options.idleSeconds, 300);
    EXPECT_TRUE(both.options.windowMode);
    // With nothing given, -idle stays unset instead of taking a default number.
    const ParseResult none = ParseOptions({}, Program::Wayland);
    EXPECT_FALSE(none.options.idleSeconds.has_value());
    EXPECT_FALSE(none.options.windowMode);

    EXPECT_EQ(ParseOptions({"-idle", "1"}, Program::Wayland).options.idleSeconds, 1);
    EXPECT_EQ(ParseOptions({"-idle", "86400"}, Program::Wayland).options.idleSeconds, 86400);
    // Zero, more than a day, negative, fractional, empty, suffixed and overflowing values all give
    // the same message, which quotes the value and the allowed range.
    for (const char* bad : {"0", "86401", "-5", "1.5", "", "5s", "99999999999999999999"})
        EXPECT_EQ(ParseOptions({"-idle", bad}, Program::Wayland).error,
                  std::string("bad value \"") + bad + "\" for -idle (seconds, 1 to 86400)")
            << bad;
    // A trailing -idle with nothing after it is reported as missing a value, not as a bad value.
    EXPECT_EQ(ParseOptions({"-idle"}, Program::Wayland).error, "option \"-idle\" needs a value");
    EXPECT_EQ(ParseOptions({"-idle", "5"}, Program::X11).error, "unknown option \"-idle\"");
    EXPECT_EQ(ParseOptions({"-window-mode"}, Program::X11).error, "unknown option \"-window-mode\"");
}

TEST(WaylandOptions, UsageListsExactlyTheOptionsTaken) {
    const std::string usage = UsageText("vermix-wayland", Program::Wayland);
    EXPECT_EQ(usage.find("-root"), std::string::npos);
    EXPECT_EQ(usage.find("-geometry"), std::string::npos);
    // "320 pixels" appears only in the X11 -delay help checked below, so this keeps that
    // narrow-window default out of the Wayland text.
    EXPECT_EQ(usage.find("320 pixels"), std::string::npos);
    for (const OptionHelp& line : OptionHelpLines(Program::Wayland)) {
        // The name runs up to the first space: "-delay MICROSECONDS" gives "-delay". A synopsis
        // with no space is taken whole.
        const std::string name = line.synopsis.substr(0, line.synopsis.find(' '));
        // Each synopsis must appear indented by two spaces and followed by a space. Its name must
        // then parse under Wayland without being called unknown.
        EXPECT_NE(usage.find("  " + line.synopsis + " "), std::string::npos) << line.synopsis;
        EXPECT_EQ(ParseOptions({name, "1"}, Program::Wayland).error.find("unknown option \"" + name),
                  std::string::npos);
    }
    const std::string x11 = UsageText("vermix");
    // Called with only the program name, the usage carries the -window-id option that Wayland
    // refuses, and the -delay default that changes under 320 pixels wide.
    EXPECT_NE(x11.find("  -window-id ID       draw into this window"), std::string::npos);
    EXPECT_NE(x11.find("  -delay MICROSECONDS time per tick (default 40000; 70000 under 320 pixels wide)"),
              std::string::npos);
}

// Each manual page lists, in its synopsis and its options, every option its
// program takes and none it refuses, in roff (an option's dash as "\-").
TEST(WaylandOptions, ManualPagesListExactlyTheOptionsTaken) {
    for (const Program program : {Program::X11, Program::Wayland}) {
        const std::string synopsis = ManualSynopsis(program);
        const std::string options = ManualOptions(program);
        for (const char* name : {"black", "turbo", "sound", "delay", "seed", "ticks", "fps", "idle", "window-mode",
                                 "window-id", "root", "geometry", "fullscreen", "display", "version", "help"}) {
            std::string roff = "\\-";
            // Every inner dash is escaped as well, so window-mode becomes \-window\-mode.
            for (const char* c = name; *c; ++c) roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
            const std::string option = std::string("-") + name;
            // An option counts as taken if parsing it with the value 1 gives anything other than
            // the unknown-option error.
            const bool taken = ParseOptions({option, "1"}, program).error.find("unknown option \"" + option + "\"") ==
                               std::string::npos;
            // -version and -help belong in the options section but not in the synopsis of a run.
            const bool run = std::string(name) != "version" && std::string(name) != "help";
            // The options section marks a flag with .B and an option with an argument with .BI, so
            // either form counts as listed.
            EXPECT_EQ(options.find(".B " + roff + "\n") != std::string::npos ||
                          options.find(".BI \"" + roff + " \"") != std::string::npos,
                      taken)
                << name;
            // In the synopsis the option is bracketed, and either ends its line or is closed by ]
            // on the same line.
            EXPECT_EQ(synopsis.find(".RB [ " + roff + "\n") != std::string::npos ||
                          synopsis.find(".RB [ " + roff + " ]") != std::string::npos,
                      taken && run)
                << name;
        }
    }
}

}  // namespace
}  // namespace vermix::linux_saver
