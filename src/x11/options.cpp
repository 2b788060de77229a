/*
 * Turns the command line into Options for the X11 front end. ParseOptions reads the arguments left
 * to right and accepts flags and value-taking options written with one or two dashes. It stops at
 * the first error, -help or -version, and returns what it has set up to that point. Numeric values
 * go through strict parsers that accept only digits, plus a sign where allowed, and check the
 * range. TickDelayMicroseconds resolves the tick delay, whose default depends on the field's
 * width.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/printable_text.h"

namespace vermix::x11 {
namespace {

// Whole decimal number in [low, high], nothing else in the text.
std::optional<long long> ParseInteger(const std::string& text, long long low, long long high) {
    // A long long needs at most 19 digits plus a sign, hence the 20-character cap; the digit check
    // below lets strtoll consume the whole text.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == text.size()) return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') return std::nullopt;
    }
    // errno is cleared so that any ERANGE comes from this call; an overflowing value comes back
    // clamped and is refused here.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// An argument in a message, in double quotes, on one line.
std::string Quoted(const std::string& text) { return QuotedText(text, '"'); }

// Digits only, into an int of at least `low`.
std::optional<int> ParseDimension(const std::string& text, int low) {
    // A leading digit is required, so signs are refused here even though ParseInteger would accept
    // them; values are capped at INT_MAX / 4.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    const auto value = ParseInteger(text, low, INT_MAX / 4);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

std::optional<unsigned long> ParseWindowId(const std::string& text) {
    std::string digits = text;
    int base = 10;
    // A 0x or 0X prefix switches to base 16; "0x" alone is too short to count as a prefix and then
    // fails the digit check.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    // Texts longer than 16 digits are refused before conversion, even when they are made of
    // leading zeros.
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

// Example: "800x600+10+20" is split at the x and at the first plus, giving width 800, height 600,
// left 10 and top 20. "800x600" leaves x and y at their Geometry defaults. "800x600+10" has no
// second plus and fails.
std::optional<Geometry> ParseGeometry(const std::string& text) {
    Geometry g;
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto plus = text.find('+', x);
    const std::string size = text.substr(0, plus);
    const auto width = ParseDimension(size.substr(0, x), 1);
    const auto height = ParseDimension(size.substr(x + 1), 1);
    if (!width || !height) return std::nullopt;
    g.width = *width;
    g.height = *height;
    if (plus != std::string::npos) {
        const auto second = text.find('+', plus + 1);
        if (second == std::string::npos) return std::nullopt;
        const auto left = ParseDimension(text.substr(plus + 1, second - plus - 1), 0);
        const auto top = ParseDimension(text.substr(second + 1), 0);
        if (!left || !top) return std::nullopt;
        g.x = *left;
        g.y = *top;
    }
    return g;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // Removes one dash from a double-dash name, so --turbo and -turbo match alike; a bare "-"
        // or "--" fails the name checks and is reported as unknown.
        if (name.size() > 2 && name[0] == '-' && name[1] == '-') name = name.substr(1);
        if (name.size() < 2 || name[0] != '-') {
            result.error = "unknown option " + Quoted(args[i]);
            return result;
        }
        name = name.substr(1);

        if (name == "black") { o.black = true; continue; }
        if (name == "turbo") { o.turbo = true; continue; }
        if (name == "sound") { o.sound = true; continue; }
        if (name == "fps") { o.fps = true; continue; }
        if (name == "root") { o.root = true; continue; }
        if (name == "fullscreen") { o.fullscreen = true; continue; }
        // Help and version end parsing at once, so any later arguments, even bad ones, are never
        // examined.
        if (name == "help" || name == "h") { result.help = true; return result; }
        if (name == "version") { result.version = true; return result; }

        const bool takesValue = name == "delay" || name == "seed" || name == "ticks" ||
                                name == "window-id" || name == "geometry" || name == "display";
        if (!takesValue) {
            result.error = "unknown option " + Quoted(args[i]);
            return result;
        }
        if (i + 1 >= args.size()) {
            result.error = "option " + Quoted(args[i]) + " needs a value";
            return result;
        }
        // The next argument is taken as the value even when it starts with a dash, so "-display
        // -black" sets the display to "-black".
        const std::string& value = args[++i];
        // The message names the option exactly as the user typed it, dashes included.
        const std::string bad = "bad value " + Quoted(value) + " for " + args[i - 1];
        if (name == "delay") {
            // Up to ten seconds a tick; 0 runs as fast as the display allows.
            const auto v = ParseInteger(value, 0, 10'000'000);
            if (!v) { result.error = bad + " (microseconds, 0 to 10000000)"; return result; }
            o.delayMicroseconds = static_cast<int>(*v);
        } else if (name == "seed") {
            // The clock's range: milliseconds of a day.
            const auto v = ParseInteger(value, 0, 86'399'999);
            if (!v) { result.error = bad + " (milliseconds of the day, 0 to 86399999)"; return result; }
            o.seed = static_cast<std::uint32_t>(*v);
        } else if (name == "ticks") {
            const auto v = ParseInteger(value, 0, LLONG_MAX);
            if (!v) { result.error = bad + " (a number of ticks, 0 or more)"; return result; }
            o.ticks = *v;
        } else if (name == "window-id") {
            const auto v = ParseWindowId(value);
            if (!v) { result.error = bad + " (a window id, hex 0x... or decimal)"; return result; }
            o.windowId = *v;
        } else if (name == "geometry") {
            const auto v = ParseGeometry(value);
            if (!v) { result.error = bad + " (WIDTHxHEIGHT or WIDTHxHEIGHT+X+Y)"; return result; }
            o.geometry = *v;
        } else {
            // Only -display remains among the value-taking options; its text is kept as given,
            // even when empty.
            o.display = value;
        }
    }
    return result;
}

std::string UsageText(const std::string& programName) {
    return "usage: " + programName + " [options]\n"
           "  -black              crawl over black instead of the screen's picture\n"
           "  -turbo              four steps per tick\n"
           "  -sound              play the looping sounds\n"
           "  -delay MICROSECONDS time per tick (default 40000; 70000 under 320 pixels wide)\n"
           "  -seed MS            start from this seed (default: UTC milliseconds of the day)\n"
           "  -ticks N            stop drawing after N ticks and keep the picture\n"
           "  -fps                print frames per second on stderr\n"
           "  -window-id ID       draw into this window (default: $XSCREENSAVER_WINDOW)\n"
           "  -root               draw on the root window\n"
           "  -geometry WxH[+X+Y] size of its own window (default 1024x768)\n"
           "  -fullscreen         its own window covers the screen\n"
           "  -display NAME       the X display to use\n"
           "  -version            print the version\n"
           "Every option may also be written with two dashes (--black).\n"
           "In its own window a key, a button or moving the mouse ends it.\n";
}

// An explicit -delay wins, even 0, because the optional is tested for presence rather than value;
// otherwise a field narrower than kPreviewWidthLimit gets the preview delay.
int TickDelayMicroseconds(const Options& options, int fieldWidth) {
    if (options.delayMicroseconds) return *options.delayMicroseconds;
    return fieldWidth < kPreviewWidthLimit ? kPreviewDelayMicroseconds : kNormalDelayMicroseconds;
}

}  // namespace vermix::x11
