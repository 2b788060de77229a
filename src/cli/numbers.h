// Numbers and sizes as the two Linux tools take them from their command
// lines: plain decimal digits, nothing around them, so that a slip such as
// "12abc" or "1e3" is refused rather than half read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vermix::cli {

enum class Sign : std::uint8_t {
    Refused,  // digits only: "-1" and "+5" are not numbers here
    Allowed,  // one leading "+" or "-"
};

// A whole decimal number within [low, high], and nothing else in the text.
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t low, std::int64_t high,
                                         Sign sign = Sign::Refused);

struct Size {
    int width = 0, height = 0;
};

// "WxH" (or "WXH"): two runs of digits, each from 1 to maxSide.
std::optional<Size> ParseSize(std::string_view text, int maxSide);

}  // namespace vermix::cli
