/*
 * Parses the Linux programs' command lines and writes their usage text and manual-page parts, all
 * from the one table kOptions, so a row's name, value name, help and manual paragraph feed every
 * output. ParseOptions finds each argument's row for the program through FindFor and hands its
 * value to Apply, which stores it in Options or returns the tail of an error message. FillFigures
 * writes the code's constants into help and manual text in place of names in braces. A caller
 * parses first, then passes the result to AnswerWithoutRunning, which prints help, version or the
 * error and says whether to run at all.
 */
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/animation.h"
#include "cli/numbers.h"
#include "cli/option_table.h"
#include "cli/printable_text.h"

namespace vermix::linux_saver {
namespace {

// An argument in a message, in double quotes, on one line.
std::string Quoted(const std::string& text) { return QuotedText(text, '"'); }

// Window sizes and places: digits only, small enough that adding two of
// them cannot overflow an int.
constexpr int kMaxDimension = INT_MAX / 4;

// One id may serve several rows: Delay has a row for each program, and Help answers to both "help"
// and "h".
enum class Opt {
    Black, Turbo, Sound, Fps, Root, Fullscreen, WindowMode, Help, Version, Delay, Seed, Ticks, Idle, WindowId, Geometry,
    Display
};

// Which programs take an option.
enum : unsigned { kX11 = 1u, kWayland = 2u, kBoth = kX11 | kWayland };

// A row is shown to a program only when its bit is set in programs.
struct OptionRow {
    cli::OptionEntry<Opt> entry;  // its usage line: the entry's help; null: left out of the usage
    unsigned programs;
    const char* manual;           // the manual page's paragraph, in roff; null: the help line
};

// In the order the usage text and the manual pages list them. An option
// whose help differs between the programs has a row for each.
constexpr OptionRow kOptions[] = {
    {{"black", Opt::Black, nullptr, "crawl over black instead of the screen's picture"}, kBoth, nullptr},
    {{"turbo", Opt::Turbo, nullptr, "four steps per tick"}, kBoth, "Four animation steps per tick."},
    {{"sound", Opt::Sound, nullptr, "play the looping sounds"}, kBoth,
     "The three looping sounds, through PulseAudio (or PipeWire's PulseAudio\n"
     "server); silent, with one message, when there is no sound server or the\n"
     "program was built without PulseAudio."},
    {{"delay", Opt::Delay, "MICROSECONDS",
      "time per tick (default {tick}; {preview-tick} under {preview-width} pixels wide)"},
     kX11, "Time per tick: {tick} by default, {preview-tick} in windows under {preview-width} pixels wide."},
    {{"delay", Opt::Delay, "MICROSECONDS", "time per tick (default {tick})"}, kWayland,
     "Time per tick: {tick} by default."},
    {{"seed", Opt::Seed, "MS", "start from this seed (default: UTC milliseconds of the day)"}, kBoth,
     "A reproducible run: the millisecond of the UTC day, 0 to {last-seed}.\n"
     "For the same seed, size, picture and number of ticks the picture is\n"
     "exactly that of\n"
     ".BR vermix\\-render (1)."},
    {{"ticks", Opt::Ticks, "N", "stop drawing after N ticks and keep the picture"}, kBoth, nullptr},
    {{"fps", Opt::Fps, nullptr, "print frames per second on stderr"}, kBoth,
     "Print frames per second on standard error."},
    {{"idle", Opt::Idle, "SECONDS", "wait until SECONDS without input, cover, and wait again"},
     kWayland,
     "Stay in the background, with nothing on screen, until the session has\n"
     "been idle for\n"
     ".I SECONDS\n"
     "({first-idle} to {last-idle}); then cover the outputs, and after the input that\n"
     "ends the run wait again.\n"
     "The idle time comes from the compositor\n"
     "(\\fBext_idle_notifier_v1\\fR, else \\fBorg_kde_kwin_idle\\fR) or, on GNOME,\n"
     "from Mutter's \\fBorg.gnome.Mutter.IdleMonitor\\fR over D\\-Bus.\n"
     "While an application inhibits idleness (a video playing) it does not start:\n"
     "the compositor withholds its idle notice, and the inhibitors of GNOME's\n"
     "session manager and of KDE Plasma's power management are heeded.\n"
     "Without any idle source it says so and exits with status 1."},
    {{"window-mode", Opt::WindowMode, nullptr, "cover with fullscreen windows even where a layer shell is offered"},
     kWayland,
     "Cover each output with a fullscreen window (\\fBxdg_toplevel\\fR) even\n"
     "where the compositor offers the layer shell, as on compositors without it."},
    {{"window-id", Opt::WindowId, "ID", "draw into this window (default: $XSCREENSAVER_WINDOW)"}, kX11, nullptr},
    {{"root", Opt::Root, nullptr, "draw on the root window"}, kX11, nullptr},
    {{"geometry", Opt::Geometry, "WxH[+X+Y]", "size and place of its own window (default 1024x768)"}, kX11,
     nullptr},
    {{"fullscreen", Opt::Fullscreen, nullptr, "its own window covers the screen"}, kX11, nullptr},
    {{"display", Opt::Display, "NAME", "the X display to use"}, kX11, nullptr},
    {{"version", Opt::Version, nullptr, "print the version"}, kBoth, "Print the version and exit."},
    {{"help", Opt::Help, nullptr, nullptr}, kBoth, "Print the usage and exit."},
    {{"h", Opt::Help, nullptr, nullptr}, kBoth, nullptr},
};

// Any value other than X11 is taken as Wayland.
unsigned ProgramBit(Program program) { return program == Program::X11 ? kX11 : kWayland; }

// The first row that matches name and program wins; the two delay rows never collide because each
// names one program only.
const cli::OptionEntry<Opt>* FindFor(Program program, std::string_view name) {
    for (const OptionRow& row : kOptions)
        if ((row.programs & ProgramBit(program)) && row.entry.name == name) return &row.entry;
    return nullptr;
}

// Applies an option (and its value, for one that takes a value); returns
// what is wrong with the value (after "bad value ... for -opt"), empty when
// it is good.
std::string Apply(Opt id, const std::string& value, Options& o) {
    // Every flag option returns an empty text, which lets ParseOptions ignore their result.
    switch (id) {
        case Opt::Black: o.black = true; return {};
        case Opt::Turbo: o.turbo = true; return {};
        case Opt::Sound: o.sound = true; return {};
        case Opt::Fps: o.fps = true; return {};
        case Opt::Root: o.root = true; return {};
        case Opt::Fullscreen: o.fullscreen = true; return {};
        case Opt::WindowMode: o.windowMode = true; return {};
        case Opt::Help:
        case Opt::Version: return {};  // they end the parse: see ParseOptions
        // The returned text follows the message's "for -delay", as in bad value "x" for -delay
        // (microseconds, 0 to 10000000).
        case Opt::Delay: {
            // Up to ten seconds a tick; 0 runs as fast as the display allows.
            const auto v = cli::ParseDecimal(value, 0, 10'000'000, cli::Sign::Allowed);
            if (!v) return " (microseconds, 0 to 10000000)";
            o.delayMicroseconds = static_cast<int>(*v);
            return {};
        }
        case Opt::Seed: {
            // The clock's range: milliseconds of a day.
            const auto v = cli::ParseDecimal(value, 0, kMillisecondsPerDay - 1, cli::Sign::Allowed);
            // The bound in the message is computed from the same constant as the parse, so the two
            // cannot drift apart.
            if (!v) return " (milliseconds of the day, 0 to " + std::to_string(kMillisecondsPerDay - 1) + ")";
            o.seed = static_cast<std::uint32_t>(*v);
            return {};
        }
        case Opt::Ticks: {
            // Ticks is a count with no upper bound of its own beyond long long.
            const auto v = cli::ParseDecimal(value, 0, LLONG_MAX, cli::Sign::Allowed);
            if (!v) return " (a number of ticks, 0 or more)";
            o.ticks = *v;
            return {};
        }
        case Opt::Idle: {
            // The same constants fill {first-idle} and {last-idle} in the manual page, so the
            // accepted range and the documented one match.
            const auto v = cli::ParseDecimal(value, kFirstIdleSeconds, kLastIdleSeconds, cli::Sign::Allowed);
            if (!v) return " (seconds, " + std::to_string(kFirstIdleSeconds) + " to " +
                           std::to_string(kLastIdleSeconds) + ")";
            o.idleSeconds = static_cast<int>(*v);
            return {};
        }
        case Opt::WindowId: {
            const auto v = ParseWindowId(value);
            if (!v) return " (a window id, hex 0x... or decimal)";
            o.windowId = *v;
            return {};
        }
        case Opt::Geometry: {
            const auto v = ParseGeometry(value);
            if (!v) return " (WIDTHxHEIGHT or WIDTHxHEIGHT+X+Y)";
            o.geometry = *v;
            return {};
        }
        case Opt::Display: o.display = value; return {};
    }
    // Reached only for an id missing from the switch; it counts as a good value.
    return {};
}

}  // namespace

// Decimal unless the text starts with 0x or 0X followed by at least one character; "0x" alone
// stays decimal and then fails the digit check.
std::optional<unsigned long> ParseWindowId(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    // Sixteen digits in either base fit strtoull's 64 bits, which keeps ERANGE out for any text
    // that passes here.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    for (char c : digits) {
        const bool isDigit = c >= '0' && c <= '9';
        const bool isHex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Checking each character first rejects signs, spaces and a second prefix that strtoull
        // would otherwise skip or accept.
        if (!isDigit && !(base == 16 && isHex)) return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    // X resource ids have 29 bits; 0 is None.
    if (errno == ERANGE || *end != '\0' || value == 0 || value > 0x1FFFFFFFull) return std::nullopt;
    return static_cast<unsigned long>(value);
}

// For "800x600+10+20": the x is at 3, the first plus at 7, so "800x600" is the size, the second
// plus is at 10, and "10" and "20" become x and y.
std::optional<Geometry> ParseGeometry(const std::string& text) {
    Geometry g;
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    // Searching for the plus only after the x keeps it out of the width.
    const auto plus = text.find('+', x);
    const auto size = cli::ParseSize(text.substr(0, plus), kMaxDimension);
    if (!size) return std::nullopt;
    g.width = size->width;
    g.height = size->height;
    if (plus != std::string::npos) {
        const auto second = text.find('+', plus + 1);
        // One plus without a second one is refused rather than read as a left edge alone.
        if (second == std::string::npos) return std::nullopt;
        const auto left = cli::ParseDecimal(text.substr(plus + 1, second - plus - 1), 0, kMaxDimension);
        const auto top = cli::ParseDecimal(text.substr(second + 1), 0, kMaxDimension);
        if (!left || !top) return std::nullopt;
        g.x = static_cast<int>(*left);
        g.y = static_cast<int>(*top);
    }
    return g;
}

// Arguments are read in order and a later value overwrites an earlier one; the first unknown
// option, missing or bad value, help or version ends the parse, and nothing after it is looked at.
ParseResult ParseOptions(const std::vector<std::string>& args, Program program) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // "--black" becomes "-black"; "--" alone is too short to strip and then fails the lookup
        // as "-".
        if (name.size() > 2 && name[0] == '-' && name[1] == '-') name = name.substr(1);
        const cli::OptionEntry<Opt>* entry =
            name.size() >= 2 && name[0] == '-' ? FindFor(program, std::string_view(name).substr(1)) : nullptr;
        if (entry == nullptr) {
            result.error = "unknown option " + Quoted(args[i]);
            return result;
        }
        if (entry->id == Opt::Help) {
            result.help = true;
            return result;
        }
        if (entry->id == Opt::Version) {
            result.version = true;
            return result;
        }
        if (!entry->valueName) {
            Apply(entry->id, {}, o);
            continue;
        }
        if (i + 1 >= args.size()) {
            result.error = "option " + Quoted(args[i]) + " needs a value";
            return result;
        }
        // The value is taken even if it starts with a dash, so "-seed -black" reports "-black" as
        // a bad seed.
        const std::string& value = args[++i];
        if (const std::string why = Apply(entry->id, value, o); !why.empty()) {
            // args[i - 1] is the option as typed, so a message names "--seed" when two dashes were
            // used.
            result.error = "bad value " + Quoted(value) + " for " + args[i - 1] + why;
            return result;
        }
    }
    return result;
}

namespace {

// Roff takes a plain "-" as a hyphen; an option's dash is "\-".
std::string RoffDashes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Rows without help (the "h" and "help" rows) are left out; figures are filled in each line, and
// an unknown figure name is left as written.
std::vector<OptionHelp> OptionHelpLines(Program program) {
    std::vector<OptionHelp> lines;
    for (const OptionRow& row : kOptions) {
        if (!(row.programs & ProgramBit(program)) || row.entry.help == nullptr) continue;
        std::string help = row.entry.help;
        FillFigures(help);
        lines.push_back({cli::Synopsis(row.entry, "-"), help});
    }
    return lines;
}

// A row needs help or a manual paragraph to be listed, so "-help" appears (through its paragraph)
// and "-h" does not.
std::string ManualOptions(Program program) {
    std::string roff;
    for (const OptionRow& row : kOptions) {
        if (!(row.programs & ProgramBit(program)) || (row.entry.help == nullptr && row.manual == nullptr)) continue;
        roff += ".TP\n";
        std::string name = "\\-";
        name += RoffDashes(row.entry.name);
        if (row.entry.valueName) {
            // .BI alternates bold and italic, so the dashed name and its trailing space are bold
            // and the value name italic.
            roff += ".BI \"" + name + " \" " + row.entry.valueName + "\n";
        } else {
            roff += ".B " + name + "\n";
        }
        // A manual paragraph is written as given, its own dashes already escaped in roff.
        if (row.manual) {
            roff += std::string(row.manual) + "\n";
        } else {
            // The usage line as a sentence.
            std::string sentence = row.entry.help;
            // Only a lowercase ASCII first letter is raised; the sentence then gets its dashes
            // escaped and a closing full stop.
            if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
                sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
            roff += RoffDashes(sentence) + ".\n";
        }
    }
    // One pass over the whole page fills every figure the paragraphs and help lines name.
    FillFigures(roff);
    return roff;
}

// Lists every option with a help line except help and version, each as bold name in roman
// brackets, a value name in italics on its own line.
std::string ManualSynopsis(Program program) {
    std::string roff;
    for (const OptionRow& row : kOptions) {
        if (!(row.programs & ProgramBit(program)) || row.entry.help == nullptr) continue;
        if (row.entry.id == Opt::Help || row.entry.id == Opt::Version) continue;
        roff += ".RB [ \\-";
        roff += RoffDashes(row.entry.name);
        if (row.entry.valueName) {
            roff += "\n.IR ";
            roff += row.entry.valueName;
        }
        roff += " ]\n";
    }
    return roff;
}

std::string UsageText(const std::string& programName, Program program) {
    std::string text = "usage: " + programName + " [options]\n";
    // Each row's synopsis and filled help pass through cli::UsageLine in table order.
    for (const OptionHelp& line : OptionHelpLines(program)) text += cli::UsageLine(line.synopsis, line.help, 20);
    text += "Every option may also be written with two dashes (--black).\n";
    // The closing line differs by program because X11 ends on input only in its own window.
    text += program == Program::X11 ? "In its own window a key, a button or moving the mouse ends it.\n"
                                    : "A key, a button, a touch or moving the pointer ends it.\n";
    return text;
}

// An explicit delay wins whenever it was given, 0 included, so -delay 0 runs with no wait even in
// a preview; otherwise the preview or full tick applies.
int TickDelayMicroseconds(const Options& options, int fieldWidth) {
    if (options.delayMicroseconds) return *options.delayMicroseconds;
    return TickMilliseconds(IsPreviewWidth(fieldWidth)) * 1000;
}

// A figure is a run of lowercase letters and dashes between braces; each known one is replaced by
// its number, each unknown one stays and makes the result false.
bool FillFigures(std::string& text) {
    struct Figure {
        std::string_view name;
        long long value;
    };
    constexpr Figure kFigures[] = {
        {"{tick}", TickMilliseconds(false) * 1000},
        {"{preview-tick}", TickMilliseconds(true) * 1000},
        {"{preview-width}", kPreviewWidthLimit},
        {"{last-seed}", kMillisecondsPerDay - 1},
        {"{first-idle}", kFirstIdleSeconds},
        {"{last-idle}", kLastIdleSeconds},
    };
    bool allKnown = true;
    // The search restarts one past at, so text that is not a figure is stepped over a brace at a
    // time.
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        const std::size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 1);
        // Empty braces, capitals, digits or an unclosed brace mean no figure name, which is
        // skipped without counting as unknown.
        if (end == std::string::npos || text[end] != '}' || end == at + 1) continue;  // not a figure's name
        const std::string_view name = std::string_view(text).substr(at, end + 1 - at);
        const auto figure = std::find_if(std::begin(kFigures), std::end(kFigures),
                                         [&](const Figure& f) { return f.name == name; });
        if (figure == std::end(kFigures)) {
            allKnown = false;
            continue;
        }
        const std::string value = std::to_string(figure->value);
        text.replace(at, name.size(), value);
        // Leaves at on the value's last character, so the next search starts just past it: a
        // 5-digit value written at 10 fills 10 to 14 and the search resumes at 15.
        at += value.size() - 1;
    }
    return allKnown;
}

// Help goes to stdout with status 0, then version, then an error to stderr followed by the usage
// with status 1; no value means the program should run.
std::optional<int> AnswerWithoutRunning(const ParseResult& parsed, const std::string& programName, Program program,
                                        const std::string& version) {
    if (parsed.help) {
        std::fputs(UsageText(programName, program).c_str(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs((programName + " " + version + "\n").c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", programName.c_str(), parsed.error.c_str(),
                     UsageText(programName, program).c_str());
        return 1;
    }
    return std::nullopt;
}

}  // namespace vermix::linux_saver
