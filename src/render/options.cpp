/*
 * Turns the arguments after the program name into RenderOptions, or into a help, version or error
 * result, and builds the usage text from the same kFlags table that the parser searches.
 * ParseCommandLine scans the whole line for help, then for version, and only then walks the
 * arguments. Each "--name" is looked up in kFlags, a repeat is refused, and the value comes from
 * "=value" or from the next argument before Apply converts and stores it. After the loop it checks
 * the required flags and the animation length. The first problem found ends parsing with a
 * one-line Failure.
 */
#include "options.h"

#include <optional>
#include <set>
#include <string_view>

#include "cli/numbers.h"
#include "cli/run_values.h"
#include "cli/option_table.h"
#include "cli/printable_text.h"

namespace vermix::render {
namespace {

std::string Quoted(std::string_view value) { return QuotedText(value, '\''); }

// Keys of the table entries and of the seen set, so each flag counts once however it was written.
enum class Flag { Size, Seed, Ticks, Turbo, Sound, Background, Out, Texture, State, Animate, Every };

using FlagInfo = cli::OptionEntry<Flag>;

// In the order the usage text lists them.
constexpr FlagInfo kFlags[] = {
    {"size", Flag::Size, "WxH", "field (screen) size, W and H from 1 to 16384"},
    {"seed", Flag::Seed, "MS", "clock value: milliseconds of the UTC time of day,\n0 to 86399999"},
    {"ticks", Flag::Ticks, "N", "timer ticks to run (default 0)"},
    {"turbo", Flag::Turbo, nullptr, "four steps per tick instead of one"},
    {"sound", Flag::Sound, nullptr,
     "draw the sound changes too (they use the same\nrandom source, so the picture changes)"},
    {"background", Flag::Background, "FILE.png", "start from this picture, exactly W x H\n(default: black)"},
    {"out", Flag::Out, "FRAME.png", "the screen after the ticks, an RGB PNG"},
    {"texture", Flag::Texture, "TEX.png", "the relief texture as an 8-bit grey PNG of\npalette indices"},
    {"state", Flag::State, "STATE.json", "the colony, random state and sounds started"},
    {"animate", Flag::Animate, "FILE.webp",
     "the run as an animated, lossless WebP: the first\npaint, then a frame every N ticks, 40 ms a tick;\n"
     "its last frame is the --out picture"},
    {"every", Flag::Every, "N", "ticks from one frame to the next (default 1)"},
};

// --help and --version are read before the table, anywhere on the line.
constexpr std::string_view kHelpLines[][2] = {
    {"--help", "this text"},
    {"--version", "the program's version"},
};

// Where the usage's help column starts.
constexpr std::size_t kUsageColumn = 23;

// The result keeps default options; only kind and message mean anything.
ParsedCommandLine Failure(std::string message) {
    ParsedCommandLine result;
    result.kind = ParsedCommandLine::Kind::Error;
    result.error = std::move(message);
    return result;
}

// Applies one flag's value; returns an error message, empty on success.
std::string Apply(const FlagInfo& info, std::string_view value, RenderOptions& options) {
    const Flag flag = info.id;
    switch (flag) {
        case Flag::Size: {
            cli::Size size;
            // ReadFieldSize fills a local Size, so width and height change only when the whole
            // value is accepted.
            if (std::string error = cli::ReadFieldSize("--size", value, size); !error.empty()) return error;
            options.width = size.width;
            options.height = size.height;
            return {};
        }
        case Flag::Seed: return cli::ReadSeed("--seed", value, options.seed);
        case Flag::Ticks: return cli::ReadTicks("--ticks", value, options.ticks);
        case Flag::Every: {
            const auto every = cli::ParseDecimal(value, 0, kMaxAnimatedTicks);
            // A value of 0 can pass the range given to ParseDecimal, but it fails the "< 1" test,
            // so "--every 0" gets the same "from 1 to" message as a malformed number.
            if (!every || *every < 1)
                return "malformed --every " + Quoted(value) + ": a whole number of ticks from 1 to " +
                       std::to_string(kMaxAnimatedTicks);
            options.every = *every;
            return {};
        }
        case Flag::Background:
        case Flag::Out:
        case Flag::Texture:
        case Flag::State:
        case Flag::Animate: {
            // An empty path means "not written" for the optional outputs, so "--texture=" would
            // otherwise be silently ignored.
            if (value.empty()) return "empty file name for --" + std::string(info.name);
            // Animate is the fallback branch, so a path flag added to the case list must also be
            // added here or its value lands in options.animate.
            std::string& target = flag == Flag::Background ? options.background
                                  : flag == Flag::Out      ? options.out
                                  : flag == Flag::Texture  ? options.texture
                                  : flag == Flag::State    ? options.state
                                                           : options.animate;
            target = value;
            return {};
        }
        case Flag::Turbo: options.turbo = true; return {};
        case Flag::Sound: options.sound = true; return {};
    }
    // Reached only for a value outside the enum, and reports success.
    return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    // Help wins over everything, even over arguments that would fail, so "--size x --help" prints
    // the usage; "-h" is known only here, not in kFlags.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            ParsedCommandLine result;
            result.kind = ParsedCommandLine::Kind::Help;
            return result;
        }
    // Checked after help, so "--version --help" still gives the usage.
    for (const std::string& arg : args)
        if (arg == "--version") {
            ParsedCommandLine result;
            result.kind = ParsedCommandLine::Kind::Version;
            return result;
        }

    RenderOptions options;
    // Besides refusing repeats, this set records which flags were given, which the default values
    // in options cannot show.
    std::set<Flag> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only the first '=' splits, so "--out=a=b.png" names the file "a=b.png".
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        // Anything not starting with "--" finds no entry: "-x" is then an unknown flag and "foo"
        // an unexpected argument.
        const FlagInfo* info = arg.starts_with("--") ? cli::FindOption(kFlags, name.substr(2)) : nullptr;
        if (info == nullptr) {
            if (arg.starts_with("-")) return Failure("unknown flag " + Quoted(name));
            return Failure("unexpected argument " + Quoted(arg));
        }
        // The repeat is refused before its value is read, so "--ticks 5 --ticks 6" fails on the
        // second "--ticks".
        if (!seen.insert(info->id).second) return Failure("repeated flag " + Quoted(name));

        std::string_view value;
        // A null valueName marks a switch such as --turbo, which accepts neither "=value" nor a
        // following argument.
        if (!info->valueName) {
            if (equals != std::string_view::npos) return Failure("flag " + Quoted(name) + " takes no value, got " + Quoted(arg));
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else {
            // A following flag is not taken as the value: "--out --turbo"
            // is a forgotten file name, not a file called "--turbo".
            if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
                return Failure("missing value for " + Quoted(name));
            // A value with a single dash, such as "-5", is consumed here and left to the flag's
            // own reader.
            value = args[++i];
        }
        if (std::string error = Apply(*info, value, options); !error.empty()) return Failure(std::move(error));
    }

    if (!seen.contains(Flag::Size)) return Failure("missing --size WxH");
    if (!seen.contains(Flag::Seed)) return Failure("missing --seed MS");
    if (!seen.contains(Flag::Out)) return Failure("missing --out FRAME.png");
    // The message can quote options.every because Apply has already stored it.
    if (seen.contains(Flag::Every) && !seen.contains(Flag::Animate))
        return Failure("--every " + std::to_string(options.every) + " without --animate FILE.webp");
    // The last frame is held for one more --every period, so ticks plus every must fit; with ticks
    // at the limit, even "--every 1" fails.
    if (seen.contains(Flag::Animate) && options.ticks + options.every > kMaxAnimatedTicks)
        return Failure("--ticks " + std::to_string(options.ticks) + " and --every " + std::to_string(options.every) +
                       " make too long an animation: together at most " + std::to_string(kMaxAnimatedTicks) +
                       " ticks of 40 ms");

    ParsedCommandLine result;
    result.kind = ParsedCommandLine::Kind::Run;
    result.options = std::move(options);
    return result;
}

std::string UsageText() {
    std::string text =
        "usage: vermix-render --size WxH --seed MS [--ticks N] [--turbo] [--sound]\n"
        "                     [--background FILE.png] --out FRAME.png\n"
        "                     [--texture TEX.png] [--state STATE.json]\n"
        "                     [--animate FILE.webp [--every N]]\n"
        "\n"
        "Runs the Vermix2001 animation without a screen and writes what the\n"
        "saver would show after N timer ticks. The same arguments always give\n"
        "the same files.\n"
        "\n";
    // The table order is the listed order, so the usage and the parser cannot drift apart.
    for (const FlagInfo& flag : kFlags) text += cli::UsageLine(cli::Synopsis(flag, "--"), flag.help, kUsageColumn);
    // --help and --version come last in the text, although the parser checks them first.
    for (const auto& [synopsis, help] : kHelpLines) text += cli::UsageLine(synopsis, help, kUsageColumn);
    text +=
        "\n"
        "Errors are reported on one line on stderr with exit code 2; no output\n"
        "file is left behind then.\n";
    return text;
}

}  // namespace vermix::render
