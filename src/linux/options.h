// The command line of vermix and vermix-wayland, taken the way XScreenSaver hacks take theirs:
// every option in both "-opt" and "--opt" form. Parsing is a pure function of
// the arguments so that every rule is tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vermix::linux_saver {

struct Geometry {
    int width = 1024;
    int height = 768;
    int x = 0;
    int y = 0;
};

struct Options {
    bool black = false;   // no desktop picture: crawl over black
    bool turbo = false;   // four steps per tick
    bool sound = false;   // the looping sounds
    bool fps = false;     // report frames per second on stderr
    bool root = false;    // draw on the root window
    bool fullscreen = false;
    bool windowMode = false;  // cover with fullscreen windows even where a layer shell is offered
    std::optional<unsigned long> windowId;     // draw into this window
    std::optional<int> delayMicroseconds;      // unset: the default for the window's width
    std::optional<std::uint32_t> seed;         // unset: the clock's milliseconds of the day
    std::optional<long long> ticks;            // unset: draw for ever
    std::optional<Geometry> geometry;          // own window's size and place
    std::optional<int> idleSeconds;            // set: wait in the background for this much idle time
    std::string display;                       // empty: $DISPLAY
};

struct ParseResult {
    Options options;
    bool help = false;   // -help: print the usage on stdout and exit 0
    bool version = false;  // -version: print the version on stdout and exit 0
    std::string error;   // non-empty: print it and the usage on stderr, exit 1
};

// The two programs that read this command line: vermix (X11) takes every
// option; vermix-wayland those that mean something without an X display.
enum class Program { X11, Wayland };

// Parses argv[1..] (the program name not included). An option the program
// does not take is unknown to it.
ParseResult ParseOptions(const std::vector<std::string>& args, Program program = Program::X11);

// The usage text, for stdout after -help or stderr after a bad option: the
// options the program takes, each with its value's name and what it does.
std::string UsageText(const std::string& programName, Program program = Program::X11);

// What a command line that does not start a run asks for, answered the way
// both programs answer it: -help (the usage on stdout, 0), -version (the
// program and `version` on stdout, 0) or a bad option (the fault and the
// usage on stderr, 1). Nothing: the options start a run.
std::optional<int> AnswerWithoutRunning(const ParseResult& parsed, const std::string& programName, Program program,
                                        const std::string& version);

// One line per option the program takes: the option as written with its
// value's name ("-seed MS"), and what it does. The usage text and the
// manual pages' option lists are made from these.
struct OptionHelp {
    std::string synopsis;
    std::string help;
};
std::vector<OptionHelp> OptionHelpLines(Program program);

// The same options as a manual page's list (roff .TP paragraphs), with the
// longer text a manual page gives some of them.
std::string ManualOptions(Program program);

// The options of a run (not -help and -version) as a manual page's
// synopsis: one bracketed roff item each.
std::string ManualSynopsis(Program program);

// A window id as XScreenSaver hands it over: "0x" hex or decimal.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// "WxH" or "WxH+X+Y", width and height at least 1.
std::optional<Geometry> ParseGeometry(const std::string& text);

// XScreenSaver does not say that a window is its settings dialog's preview;
// below this width vermix takes it for one: the whole screen is shrunk into
// it and the animation ticks at the preview's pace.
constexpr int kPreviewWidthLimit = 320;
constexpr bool IsPreviewWidth(int fieldWidth) { return fieldWidth < kPreviewWidthLimit; }

// -idle's range: a second to a day.
constexpr int kFirstIdleSeconds = 1;
constexpr int kLastIdleSeconds = 86'400;

// The tick period for a field of the given width: the -delay given, else
// the saver's period for a preview or a full field.
int TickDelayMicroseconds(const Options& options, int fieldWidth);

// Writes the figures of the rules above into a text meant for people (the
// usage, the manual pages, XScreenSaver's settings file), so that none is
// typed twice: {tick} and {preview-tick} become the tick periods in
// microseconds, {preview-width} the width under which a window is taken
// for a preview, {last-seed} the last millisecond of the day -seed takes,
// {first-idle} and {last-idle} the range of -idle's seconds.
// False when the text names a figure not known here; that one is left as
// it is.
bool FillFigures(std::string& text);

}  // namespace vermix::linux_saver
