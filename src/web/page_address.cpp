/*
 * Reads the page's query string into a PageAddress, then combines it with the stored settings and
 * with the picture and page-box sizes to give the run's settings and field size. ReadAddress
 * splits the query on "&", decodes each name and value as a form, skips unknown names, and stops
 * at the first repeated name or bad value with a one-line error. RunSettings lays the address over
 * the stored settings, and PlanField picks the field's size and checks the picture against it.
 */
#include "page_address.h"

#include <set>

#include "cli/printable_text.h"
#include "cli/run_values.h"

namespace vermix::web {
namespace {

std::string Quoted(std::string_view value) { return QuotedText(value, '\''); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// As a browser decodes a form: "+" is a space, %XX a byte; a "%" without
// two hex digits after it stays as it is.
std::string Decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            // Skips the two hex digits; the loop's ++i then moves past the second one.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// "turbo", "turbo=1" and "turbo=0".
std::string ReadFlag(std::string_view name, const std::string& value, bool hasValue, std::optional<bool>& flag) {
    // A bare "turbo", an empty "turbo=" and "turbo=1" all set the flag.
    if (!hasValue || value.empty() || value == "1") {
        flag = true;
    } else if (value == "0") {
        flag = false;
    } else {
        return std::string(name) + " takes no value, or 1 or 0; got " + Quoted(value);
    }
    return {};
}

// Each branch overwrites only its own field of the address and returns the first reading's error.
// It returns empty on success.
std::string Apply(const std::string& name, const std::string& value, bool hasValue, PageAddress& address) {
    if (name == "seed") {
        std::uint32_t seed = 0;
        if (std::string error = cli::ReadSeed(name, value, seed); !error.empty()) return error;
        address.seed = seed;
    } else if (name == "size") {
        cli::Size size;
        if (std::string error = cli::ReadFieldSize(name, value, size); !error.empty()) return error;
        address.size = size;
    } else if (name == "ticks") {
        std::int64_t ticks = 0;
        if (std::string error = cli::ReadTicks(name, value, ticks); !error.empty()) return error;
        address.ticks = ticks;
    } else if (name == "turbo") {
        return ReadFlag(name, value, hasValue, address.turbo);
    } else if (name == "black") {
        return ReadFlag(name, value, hasValue, address.black);
    } else if (name == "sound") {
        return ReadFlag(name, value, hasValue, address.sound);
    } else if (name == "show") {
        std::optional<bool> show;
        if (std::string error = ReadFlag(name, value, hasValue, show); !error.empty()) return error;
        // ReadFlag sets `show` whenever it returns no error, so it holds a value here.
        address.show = *show;
    } else if (name == "picture") {
        // A bare "picture" with no "=" also arrives with an empty value and fails here.
        if (value.empty()) return "empty picture address: picture=ADDRESS of a PNG or JPEG";
        address.picture = value;
    }
    return {};
}

bool Known(const std::string& name) {
    static const std::set<std::string> kNames = {"seed", "size", "ticks", "turbo", "black", "sound", "picture", "show"};
    return kNames.contains(name);
}

}  // namespace

AddressReading ReadAddress(std::string_view query) {
    AddressReading reading;
    // The leading "?" of the page's search string is optional.
    if (query.starts_with('?')) query.remove_prefix(1);
    std::set<std::string> seen;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        // Empty pairs, from "&&" or a trailing "&", are skipped.
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        const std::string name = Decoded(pair.substr(0, equals));
        const bool hasValue = equals != std::string_view::npos;
        const std::string value = hasValue ? Decoded(pair.substr(equals + 1)) : std::string{};
        // Names are decoded before this test, so "se%65d" counts as seed. Unknown names are
        // skipped before the repeat check, so repeating one is no error.
        if (!Known(name)) continue;
        // A repeat is an error even when both values are the same.
        if (!seen.insert(name).second) {
            reading.error = "repeated " + Quoted(name);
            return reading;
        }
        if (std::string error = Apply(name, value, hasValue, reading.address); !error.empty()) {
            reading.error = std::move(error);
            return reading;
        }
    }
    // This is checked only after every pair has been read; "black=0" together with a picture
    // passes.
    if (reading.address.black.value_or(false) && !reading.address.picture.empty())
        reading.error = "black and picture= together: the run is over black or over a picture, not both";
    return reading;
}

SaverSettings RunSettings(const PageAddress& address, const SaverSettings& stored) {
    // A seeded run starts from the default settings and ignores what was stored.
    SaverSettings settings = address.seed ? SaverSettings{} : stored;
    if (address.turbo) settings.Turbo = *address.turbo;
    if (address.sound) settings.Sound = *address.sound;
    // "black=1" turns the desktop picture off and "black=0" turns it on. A picture given by
    // address then overrides either.
    if (address.black) settings.Desktop = !*address.black;
    // A picture asked for is shown, whatever was stored.
    if (!address.picture.empty()) settings.Desktop = true;
    return settings;
}

FieldPlan PlanField(const PageAddress& address, const SaverSettings& settings, const PictureSize& picture,
                    const PictureSize& box) {
    FieldPlan plan;
    // The size comes from size= first. Otherwise a seeded run uses the picture's size when the
    // desktop is shown, or kDefaultSeededSize when it is not. Any other run uses the page's box.
    if (address.size) {
        plan.width = address.size->width;
        plan.height = address.size->height;
    } else if (address.seed) {
        const PictureSize own = settings.Desktop ? picture : kDefaultSeededSize;
        plan.width = own.width;
        plan.height = own.height;
    } else {
        plan.width = box.width;
        plan.height = box.height;
    }
    // The side check, from 1 to kMaxFieldSide, comes before any picture check.
    if (plan.width < 1 || plan.height < 1 || plan.width > cli::kMaxFieldSide || plan.height > cli::kMaxFieldSide) {
        plan.error = "no room for the saver: a field of " + std::to_string(plan.width) + "x" +
                     std::to_string(plan.height) + " pixels";
        return plan;
    }
    // Over black, there is no picture to check, and pictureAsIs keeps its default.
    if (!settings.Desktop) return plan;
    plan.pictureAsIs = picture.width == plan.width && picture.height == plan.height;
    // An unseeded run accepts a picture of another size, with pictureAsIs false. A seeded run
    // without size= always matches, since the field took the picture's size, so this fails only
    // when size= differs from the picture.
    if (address.seed && !plan.pictureAsIs) {
        const std::string which = address.picture.empty() ? "the page's picture" : "picture " + Quoted(address.picture);
        plan.error = which + " is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                     ", expected " + std::to_string(plan.width) + "x" + std::to_string(plan.height) +
                     ": a seeded run takes its picture as it is (add black, or a picture of that size)";
    }
    return plan;
}

}  // namespace vermix::web
