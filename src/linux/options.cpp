#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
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

enum class Opt { Black, Turbo, Sound, Fps, Root, Fullscreen, Help, Version, Delay, Seed, Ticks, WindowId, Geometry, Display };

// Which programs take an option.
enum : unsigned { kX11 = 1u, kWayland = 2u, kBoth = kX11 | kWayland };

struct OptionRow {
    cli::OptionEntry<Opt> entry;
    unsigned programs;
    const char* valueName;  // null: no value follows
    const char* help;       // one line of the usage text; null: left out of it
    const char* manual;     // the manual page's paragraph, in roff; null: the help line
};

// In the order the usage text and the manual pages list them. An option
// whose help differs between the programs has a row for each.
constexpr OptionRow kOptions[] = {
    {{"black", Opt::Black, false}, kBoth, nullptr, "crawl over black instead of the screen's picture", nullptr},
    {{"turbo", Opt::Turbo, false}, kBoth, nullptr, "four steps per tick", "Four animation steps per tick."},
    {{"sound", Opt::Sound, false}, kBoth, nullptr, "play the looping sounds",
     "The three looping sounds, through PulseAudio (or PipeWire's PulseAudio\n"
     "server); silent, with one message, when there is no sound server or the\n"
     "program was built without PulseAudio."},
    {{"delay", Opt::Delay, true}, kX11, "MICROSECONDS", "time per tick (default 40000; 70000 under 320 pixels wide)",
     "Time per tick: 40000 by default, 70000 in windows under 320 pixels wide."},
    {{"delay", Opt::Delay, true}, kWayland, "MICROSECONDS", "time per tick (default 40000)",
     "Time per tick: 40000 by default."},
    {{"seed", Opt::Seed, true}, kBoth, "MS", "start from this seed (default: UTC milliseconds of the day)",
     "A reproducible run: the millisecond of the UTC day, 0 to 86399999.\n"
     "For the same seed, size, picture and number of ticks the picture is\n"
     "exactly that of\n"
     ".BR vermix\\-render (1)."},
    {{"ticks", Opt::Ticks, true}, kBoth, "N", "stop drawing after N ticks and keep the picture", nullptr},
    {{"fps", Opt::Fps, false}, kBoth, nullptr, "print frames per second on stderr",
     "Print frames per second on standard error."},
    {{"window-id", Opt::WindowId, true}, kX11, "ID", "draw into this window (default: $XSCREENSAVER_WINDOW)", nullptr},
    {{"root", Opt::Root, false}, kX11, nullptr, "draw on the root window", nullptr},
    {{"geometry", Opt::Geometry, true}, kX11, "WxH[+X+Y]", "size of its own window (default 1024x768)", nullptr},
    {{"fullscreen", Opt::Fullscreen, false}, kX11, nullptr, "its own window covers the screen", nullptr},
    {{"display", Opt::Display, true}, kX11, "NAME", "the X display to use", nullptr},
    {{"version", Opt::Version, false}, kBoth, nullptr, "print the version", nullptr},
    {{"help", Opt::Help, false}, kBoth, nullptr, nullptr, "Print the usage and exit."},
    {{"h", Opt::Help, false}, kBoth, nullptr, nullptr, nullptr},
};

unsigned ProgramBit(Program program) { return program == Program::X11 ? kX11 : kWayland; }

const cli::OptionEntry<Opt>* FindFor(Program program, std::string_view name) {
    for (const OptionRow& row : kOptions)
        if ((row.programs & ProgramBit(program)) && row.entry.name == name) return &row.entry;
    return nullptr;
}

// Applies an option's value; returns what is wrong with it (after "bad
// value ... for -opt"), empty when it is good.
std::string ApplyValue(Opt id, const std::string& value, Options& o) {
    switch (id) {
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
            if (!v) return " (milliseconds of the day, 0 to " + std::to_string(kMillisecondsPerDay - 1) + ")";
            o.seed = static_cast<std::uint32_t>(*v);
            return {};
        }
        case Opt::Ticks: {
            const auto v = cli::ParseDecimal(value, 0, LLONG_MAX, cli::Sign::Allowed);
            if (!v) return " (a number of ticks, 0 or more)";
            o.ticks = *v;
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
        default: return {};
    }
}

}  // namespace

std::optional<unsigned long> ParseWindowId(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    for (char c : digits) {
        const bool isDigit = c >= '0' && c <= '9';
        const bool isHex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isDigit && !(base == 16 && isHex)) return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    // X resource ids have 29 bits; 0 is None.
    if (errno == ERANGE || *end != '\0' || value == 0 || value > 0x1FFFFFFFull) return std::nullopt;
    return static_cast<unsigned long>(value);
}

std::optional<Geometry> ParseGeometry(const std::string& text) {
    Geometry g;
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto plus = text.find('+', x);
    const auto size = cli::ParseSize(text.substr(0, plus), kMaxDimension);
    if (!size) return std::nullopt;
    g.width = size->width;
    g.height = size->height;
    if (plus != std::string::npos) {
        const auto second = text.find('+', plus + 1);
        if (second == std::string::npos) return std::nullopt;
        const auto left = cli::ParseDecimal(text.substr(plus + 1, second - plus - 1), 0, kMaxDimension);
        const auto top = cli::ParseDecimal(text.substr(second + 1), 0, kMaxDimension);
        if (!left || !top) return std::nullopt;
        g.x = static_cast<int>(*left);
        g.y = static_cast<int>(*top);
    }
    return g;
}

ParseResult ParseOptions(const std::vector<std::string>& args, Program program) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name.size() > 2 && name[0] == '-' && name[1] == '-') name = name.substr(1);
        const cli::OptionEntry<Opt>* entry =
            name.size() >= 2 && name[0] == '-' ? FindFor(program, std::string_view(name).substr(1)) : nullptr;
        if (entry == nullptr) {
            result.error = "unknown option " + Quoted(args[i]);
            return result;
        }
        switch (entry->id) {
            case Opt::Black: o.black = true; continue;
            case Opt::Turbo: o.turbo = true; continue;
            case Opt::Sound: o.sound = true; continue;
            case Opt::Fps: o.fps = true; continue;
            case Opt::Root: o.root = true; continue;
            case Opt::Fullscreen: o.fullscreen = true; continue;
            case Opt::Help: result.help = true; return result;
            case Opt::Version: result.version = true; return result;
            default: break;
        }
        if (i + 1 >= args.size()) {
            result.error = "option " + Quoted(args[i]) + " needs a value";
            return result;
        }
        const std::string& value = args[++i];
        if (const std::string why = ApplyValue(entry->id, value, o); !why.empty()) {
            result.error = "bad value " + Quoted(value) + " for " + args[i - 1] + why;
            return result;
        }
    }
    return result;
}

namespace {

std::string Synopsis(const OptionRow& row) {
    std::string synopsis(1, '-');
    synopsis += row.entry.name;
    if (row.valueName) {
        synopsis += ' ';
        synopsis += row.valueName;
    }
    return synopsis;
}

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

std::vector<OptionHelp> OptionHelpLines(Program program) {
    std::vector<OptionHelp> lines;
    for (const OptionRow& row : kOptions) {
        if (!(row.programs & ProgramBit(program)) || row.help == nullptr) continue;
        lines.push_back({Synopsis(row), row.help});
    }
    return lines;
}

std::string ManualOptions(Program program) {
    std::string roff;
    for (const OptionRow& row : kOptions) {
        if (!(row.programs & ProgramBit(program)) || (row.help == nullptr && row.manual == nullptr)) continue;
        roff += ".TP\n";
        const std::string name = RoffDashes(Synopsis(row).substr(0, row.entry.name.size() + 1));
        if (row.valueName) {
            roff += ".BI \"" + name + " \" " + row.valueName + "\n";
        } else {
            roff += ".B " + name + "\n";
        }
        if (row.manual) {
            roff += std::string(row.manual) + "\n";
        } else {
            // The usage line as a sentence.
            std::string sentence = row.help;
            if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
                sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
            roff += RoffDashes(sentence) + ".\n";
        }
    }
    return roff;
}

std::string UsageText(const std::string& programName, Program program) {
    std::string text = "usage: " + programName + " [options]\n";
    for (const OptionHelp& line : OptionHelpLines(program)) {
        std::string synopsis = line.synopsis;
        synopsis.resize(std::max<std::size_t>(synopsis.size() + 1, 20), ' ');
        text += "  " + synopsis + line.help + "\n";
    }
    text += "Every option may also be written with two dashes (--black).\n";
    text += program == Program::X11 ? "In its own window a key, a button or moving the mouse ends it.\n"
                                    : "A key, a button, a touch or moving the pointer ends it.\n";
    return text;
}

int TickDelayMicroseconds(const Options& options, int fieldWidth) {
    if (options.delayMicroseconds) return *options.delayMicroseconds;
    return TickMilliseconds(IsPreviewWidth(fieldWidth)) * 1000;
}

}  // namespace vermix::linux_saver
