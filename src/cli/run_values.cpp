/*
 * Checks the three run values and words their refusals. Each reader parses the value with
 * ParseDecimal or ParseSize. On success it writes its out-parameter and returns an empty string.
 * On failure it leaves the out-parameter as it was and quotes the raw value in single quotes, with
 * control characters escaped.
 */
#include "run_values.h"

#include "core/random.h"
#include "printable_text.h"

namespace vermix::cli {
namespace {

std::string Quoted(std::string_view value) { return QuotedText(value, '\''); }

}  // namespace

std::string ReadFieldSize(std::string_view name, std::string_view value, Size& size) {
    const std::string shown(name);
    // Text without an x gets the format hint. Text with one but bad numbers, such as "0x768" or
    // "99999x1", gets the range message instead.
    if (value.find_first_of("xX") == std::string_view::npos)
        return "malformed " + shown + " " + Quoted(value) + ": expected WxH, e.g. 1024x768";
    const auto parsed = ParseSize(value, kMaxFieldSide);
    if (!parsed)
        return "malformed " + shown + " " + Quoted(value) + ": W and H must be whole numbers from 1 to " +
               std::to_string(kMaxFieldSide);
    size = *parsed;
    return {};
}

std::string ReadSeed(std::string_view name, std::string_view value, std::uint32_t& seed) {
    // Signs are refused by the default Sign, so "+5" is out of range too. The largest seed
    // accepted is one below kMillisecondsPerDay.
    const auto parsed = ParseDecimal(value, 0, kMillisecondsPerDay - 1);
    if (!parsed)
        return std::string(name) + " out of range " + Quoted(value) + ": milliseconds of the day, 0 to " +
               std::to_string(kMillisecondsPerDay - 1);
    seed = static_cast<std::uint32_t>(*parsed);
    return {};
}

std::string ReadTicks(std::string_view name, std::string_view value, std::int64_t& ticks) {
    // The upper bound kMaxTicks is the largest int32.
    const auto parsed = ParseDecimal(value, 0, kMaxTicks);
    if (!parsed)
        return "malformed " + std::string(name) + " " + Quoted(value) + ": a whole number from 0 to " +
               std::to_string(kMaxTicks);
    ticks = *parsed;
    return {};
}

}  // namespace vermix::cli
