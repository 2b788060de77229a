// The web page's address: any query text. A good one gives values in the
// documented ranges that read back the same when written out again; a bad
// one is one line naming it; the field planned from it is in range or said
// to have no room.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/run_values.h"
#include "core/random.h"
#include "require.h"
#include "web/page_address.h"

using namespace vermix::web;
using vermix::fuzz::IsOneLine;
using vermix::fuzz::Require;

namespace {

// Every byte but letters and digits escaped, so that any picture address
// (with "&", "=", "+" or "%" in it) stays one value.
std::string Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string Flag(const char* name, const std::optional<bool>& value) {
    if (!value) return "";
    return std::string("&") + name + (*value ? "=1" : "=0");
}

std::string Canonical(const PageAddress& a) {
    std::string query = "?";
    if (a.seed) query += "&seed=" + std::to_string(*a.seed);
    if (a.size) query += "&size=" + std::to_string(a.size->width) + "x" + std::to_string(a.size->height);
    if (a.ticks) query += "&ticks=" + std::to_string(*a.ticks);
    query += Flag("turbo", a.turbo) + Flag("black", a.black) + Flag("sound", a.sound);
    if (a.show) query += "&show";
    if (!a.picture.empty()) query += "&picture=" + Escaped(a.picture);
    return query;
}

bool Same(const PageAddress& a, const PageAddress& b) {
    const auto sameSize = [](const auto& x, const auto& y) {
        return x.has_value() == y.has_value() && (!x || (x->width == y->width && x->height == y->height));
    };
    return a.seed == b.seed && sameSize(a.size, b.size) && a.ticks == b.ticks && a.turbo == b.turbo &&
           a.black == b.black && a.sound == b.sound && a.show == b.show && a.picture == b.picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const AddressReading reading = ReadAddress(query);
    if (!reading.error.empty()) {
        Require(IsOneLine(reading.error), "an error is one line of text");
        return 0;
    }
    const PageAddress& a = reading.address;
    Require(!a.seed || *a.seed < vermix::kMillisecondsPerDay, "the seed is a millisecond of the day");
    Require(!a.ticks || (*a.ticks >= 0 && *a.ticks <= vermix::cli::kMaxTicks), "the ticks are within range");
    Require(!(a.black.value_or(false) && !a.picture.empty()), "never black and a picture at once");
    const AddressReading again = ReadAddress(Canonical(a));
    Require(again.error.empty() && Same(again.address, a), "the address reads back the same");

    // The field, over the address's own numbers as a picture and a box.
    const int side = a.size ? a.size->width : static_cast<int>(a.seed.value_or(0) % 20000);
    const FieldPlan plan = PlanField(a, RunSettings(a, {}), {side, side / 2}, {side / 3, side});
    Require(IsOneLine(plan.error), "a plan's error is one line");
    Require(!plan.error.empty() || (plan.width >= 1 && plan.width <= vermix::cli::kMaxFieldSide && plan.height >= 1 &&
                                    plan.height <= vermix::cli::kMaxFieldSide),
            "a field that runs is 1 to 16384 on each side");
    return 0;
}
