/*
 * Reads the saver's command line the way the platform passes it. SplitArguments breaks the raw
 * line into arguments with the quote rules of NextArgument; ParseSaverCommandLine then looks only
 * at the first 15 characters of the argument after the program name to pick a mode, and reads a
 * window handle from the following argument through ConvertInteger. ConvertInteger picks
 * hexadecimal or decimal from the prefix and rejects anything that does not convert completely.
 */
#include "command_line.h"

#include <array>
#include <limits>

namespace vermix {
namespace {

// Space, tab and every other control code count as separators; code 0 is left out because it ends
// the line.
bool IsSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// Reads one argument starting at `pos` (separators and leading pairs of
// quotes are skipped first). Returns false when the line has ended.
bool NextArgument(std::string_view line, std::size_t& pos, std::string& argument) {
    // Reading past the end gives '\0', so the end of the view and an embedded NUL both stop the
    // scan.
    const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
    for (;;) {
        while (IsSeparator(at(pos))) ++pos;
        // Pairs of quotes in front are dropped, so `""-s` reads as `-s` and a line of only `"" ""`
        // has no further argument.
        if (at(pos) == '"' && at(pos + 1) == '"') {
            pos += 2;
        } else {
            break;
        }
    }
    if (at(pos) == '\0') return false;
    argument.clear();
    // Characters past kMaxArgumentLength are still consumed but dropped, so the next argument
    // starts in the right place.
    const auto keep = [&](char c) {
        if (argument.size() < kMaxArgumentLength) argument.push_back(c);
    };
    while (at(pos) != '\0' && !IsSeparator(at(pos))) {
        // A quoted stretch may hold separators and joins its neighbours: `a"b c"d` gives `ab cd`;
        // an unclosed quote runs to the end of the line.
        if (at(pos) == '"') {
            ++pos;
            while (at(pos) != '\0' && at(pos) != '"') keep(line[pos++]);
            if (at(pos) == '"') ++pos;
        } else {
            keep(line[pos++]);
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading zeros are not significant, so "000000001" converts to 1 while "123456789" has nine
// significant digits and gives nullopt. Eight digits fill 32 bits, and the cast wraps "FFFFFFFF"
// to -1.
std::optional<std::int32_t> ConvertHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        if (significant > 0 || digit != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ConvertDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // A negative number may reach one further than a positive one: "-2147483648" converts,
    // "2147483648" does not.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit stops at the first overflow, so the 64-bit value never exceeds
        // the limit by more than one digit.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// A missing or unconvertible handle argument gives 0.
std::intptr_t HandleFrom(const std::vector<std::string>& arguments, std::size_t index) {
    if (index >= arguments.size()) return 0;
    return ConvertInteger(arguments[index]).value_or(0);
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<std::string> SplitArguments(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    std::string argument;
    while (NextArgument(commandLine, pos, argument)) arguments.push_back(argument);
    return arguments;
}

// Only spaces are skipped; "0x" with no digits after it gives nullopt through the empty check in
// ConvertHex.
std::optional<std::int32_t> ConvertInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // "0x" is tested before the single-character prefixes so that "0x10" is read as hexadecimal,
    // not as a decimal starting with 0.
    if (text.starts_with("0x") || text.starts_with("0X")) return ConvertHex(text.substr(2));
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        return ConvertHex(text.substr(1));
    }
    return ConvertDecimal(text);
}

StartupValues ParseSaverCommandLine(std::string_view commandLine, const ForegroundWindowFn& foregroundWindow) {
    const std::vector<std::string> arguments = SplitArguments(commandLine);

    // Only the first 15 characters of the first argument are looked at.
    std::array<char, kFirstArgumentBuffer> first{};
    // arguments[0] is the program name. At most 15 characters are copied, so the zero-filled
    // buffer always ends with a NUL.
    if (arguments.size() > 1) arguments[1].copy(first.data(), kFirstArgumentBuffer - 1);

    StartupValues values;
    // No argument after the program name means Configure.
    if (first[0] == '\0') {
        values.mode = RunMode::Configure;
        return values;
    }
    // A first argument not starting with '-' or '/' leaves mode None.
    if (first[0] != '-' && first[0] != '/') return values;

    // A lone "-" or "/" has '\0' as its second character and falls to the default, Configure.
    switch (UpperAscii(first[1])) {
        case 'S':
            values.mode = RunMode::Saver;
            break;
        case 'P':
        case 'L':
            values.mode = RunMode::Preview;
            values.parentWindow = HandleFrom(arguments, 2);
            values.preview = true;
            break;
        case 'A':
            values.mode = RunMode::ChangePassword;
            values.parentWindow = HandleFrom(arguments, 2);
            break;
        case 'C':
            values.mode = RunMode::Configure;
            values.parentWindow = HandleFrom(arguments, 2);
            // The foreground window is asked only when no nonzero handle was read, e.g. for "/c"
            // alone.
            if (values.parentWindow == 0 && foregroundWindow) values.parentWindow = foregroundWindow();
            break;
        default:
            values.mode = RunMode::Configure;
            break;
    }
    return values;
}

}  // namespace vermix
