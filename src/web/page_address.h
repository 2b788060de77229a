// What the web page's address asks of a run, and how a run is laid out from
// it: ?seed=MS&size=WxH&ticks=N&turbo&black&sound&picture=URL&show. A seeded
// address is a reproducible run, as vermix-render's --seed is: the same
// values give the same pixels. Plain functions, so that every rule is
// tested natively; the page only asks and draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/numbers.h"
#include "core/settings.h"

namespace vermix::web {

struct PageAddress {
    std::optional<std::uint32_t> seed;  // none: the clock's, as the savers do
    std::optional<cli::Size> size;      // none: the picture's, or the page's box
    std::optional<std::int64_t> ticks;  // none: runs until stopped
    // Each option as the address gives it; none where it is silent.
    std::optional<bool> turbo, black, sound;
    std::string picture;  // a picture's address, relative to the page; empty: none
    bool show = false;    // the whole window, nothing else, no input
};

struct AddressReading {
    PageAddress address;
    std::string error;  // one line naming the bad value; empty when the address is good
};

// Reads the address's query ("?a=b&c", the "?" optional), decoded as a
// browser decodes a form: %XX escapes and "+" for a space. Names the page
// does not know are let through (a host may add its own); a known name
// given twice, a flag with a value other than 1 or 0, or a value out of
// range is an error.
AddressReading ReadAddress(std::string_view query);

// The options a run takes. A seeded address gives all of them itself,
// with vermix-render's defaults where it is silent (Normal, no sound, the
// page's picture), so that the stored ones cannot change its pixels;
// otherwise the stored options stand, with the address's on top.
SaverSettings RunSettings(const PageAddress& address, const SaverSettings& stored);

// The picture a run starts from, when its settings are Desktop: the
// address's, or the page's own.
inline bool WantsAddressPicture(const PageAddress& address) { return !address.picture.empty(); }

struct PictureSize {
    int width = 0, height = 0;
};

struct FieldPlan {
    int width = 0, height = 0;
    // The picture covers the field at its own size, pixel for pixel;
    // otherwise the page scales it to cover the field, centred.
    bool pictureAsIs = false;
    std::string error;  // one line; the run does not start
};

// The field a run draws on: the address's size, or else in a seeded run
// the picture's own size (1024x768 over black), or else the page's box
// (`box`, in device pixels). A seeded run over a picture takes it exactly,
// as vermix-render takes --background, so a picture of another size than
// the field is an error there; a live run scales it instead.
FieldPlan PlanField(const PageAddress& address, const SaverSettings& settings, const PictureSize& picture,
                    const PictureSize& box);

// The size a seeded run over black takes when the address names none: the
// page's own picture's.
constexpr PictureSize kDefaultSeededSize{1024, 768};

}  // namespace vermix::web
