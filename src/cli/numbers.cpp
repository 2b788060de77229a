/*
 * Reads plain decimal numbers and WxH sizes for the command lines. ParseDecimal takes off at most
 * one sign, and only when the caller allows it. It then requires the rest to be digits alone,
 * reads them unsigned with from_chars, and only after that checks the int64 range and the caller's
 * bounds. ParseSize splits the text at the first x or X and hands each side to ParseDecimal, which
 * refuses signs by default.
 */
#include "numbers.h"

#include <charconv>

namespace vermix::cli {

std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t low, std::int64_t high, Sign sign) {
    bool negative = false;
    // With Sign::Refused the sign stays in the text, so "-1" fails the digit check below.
    if (sign == Sign::Allowed && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Empty text, or a lone "+" or "-", ends here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t magnitude = 0;
    // More digits than a uint64 holds make from_chars report an error instead of a value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // Within int64 on either side (-2^63 has no positive twin).
    constexpr std::uint64_t kMaxMagnitude = 9'223'372'036'854'775'807u;
    // One more is allowed on the negative side, e.g. "-9223372036854775808", whose magnitude 2^63
    // exists only as a negative int64.
    if (magnitude > kMaxMagnitude + (negative ? 1u : 0u)) return std::nullopt;
    const std::int64_t value =
        negative ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<Size> ParseSize(std::string_view text, int maxSide) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    // "12x" leaves an empty height and "3x4x5" a height of "4x5"; both fail.
    const auto width = ParseDecimal(text.substr(0, x), 1, maxSide);
    const auto height = ParseDecimal(text.substr(x + 1), 1, maxSide);
    if (!width || !height) return std::nullopt;
    return Size{static_cast<int>(*width), static_cast<int>(*height)};
}

}  // namespace vermix::cli
