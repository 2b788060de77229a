// The saver's module for the web page: the core as every front end runs
// it, behind a few plain C functions the page calls. The page hands over
// the picture's pixels and the input; the module answers with the image,
// the areas each tick changed and the sounds to play. Nothing of the
// animation is done in the page.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/animation.h"
#include "core/system_clock.h"
#include "local_storage.h"
#include "page_address.h"
#include "page_run.h"
#include "saver/mouse_rule.h"
#include "saver/settings_store.h"

namespace vermix::web {
namespace {

// The options as the page passes them: one bit each.
constexpr int kDesktopBit = 1, kTurboBit = 2, kSoundBit = 4;

int BitsOf(const SaverSettings& settings) {
    return (settings.Desktop ? kDesktopBit : 0) | (settings.Turbo ? kTurboBit : 0) | (settings.Sound ? kSoundBit : 0);
}

SaverSettings SettingsOf(int bits) {
    return SaverSettings{(bits & kDesktopBit) != 0, (bits & kTurboBit) != 0, (bits & kSoundBit) != 0};
}

struct Page {
    AddressReading address;
    FieldPlan plan;
    std::vector<std::uint8_t> picture;  // the field's picture, RGBA, as the page drew it
    std::unique_ptr<PageRun> run;
    MouseTracker pointer;
};

Page& ThePage() {
    static Page page;
    return page;
}

// Whether `bytes` more can be had now, without aborting: a field larger
// than the browser will give memory for is told to the page as a message.
// Reckoned in 64 bits, and never asked of malloc beyond what the module's
// memory may grow to: its sizes are 32 bits wide, and so large a request
// would wrap around.
bool MemoryFor(std::uint64_t bytes) {
    if (bytes >= emscripten_get_heap_max()) return false;
    void* trial = std::malloc(static_cast<std::size_t>(bytes));
    if (trial == nullptr) return false;
    std::free(trial);
    return true;
}

// The bytes of one image of the field, four a pixel.
std::uint64_t ImageBytes(int width, int height) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

}  // namespace
}  // namespace vermix::web

using namespace vermix;
using namespace vermix::web;

extern "C" {

// How long a timer tick lasts while the saver runs, in milliseconds.
EMSCRIPTEN_KEEPALIVE int vermix_tick_period() { return kTickMilliseconds; }

// The stored options (Desktop, Turbo, Sound bits), with the saver's defaults
// where none are stored.
EMSCRIPTEN_KEEPALIVE int vermix_load_settings() {
    LocalStorageRegistry registry;
    SaverSettings settings;
    LoadSettings(registry, settings);
    return BitsOf(settings);
}

// Keeps the options; 0 when the browser refused to store them.
EMSCRIPTEN_KEEPALIVE int vermix_save_settings(int bits) {
    LocalStorageRegistry registry;
    return SaveSettings(registry, SettingsOf(bits)) ? 1 : 0;
}

// Reads the page's address; returns the error, empty when it is good.
EMSCRIPTEN_KEEPALIVE const char* vermix_read_address(const char* query) {
    ThePage().address = ReadAddress(query);
    return ThePage().address.error.c_str();
}

EMSCRIPTEN_KEEPALIVE int vermix_address_seeded() { return ThePage().address.address.seed ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vermix_address_seed() { return static_cast<int>(ThePage().address.address.seed.value_or(0)); }
EMSCRIPTEN_KEEPALIVE int vermix_address_sized() { return ThePage().address.address.size ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vermix_address_show() { return ThePage().address.address.show ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* vermix_address_picture() { return ThePage().address.address.picture.c_str(); }
// The ticks the run stops after; -1 for none.
EMSCRIPTEN_KEEPALIVE double vermix_address_ticks() {
    const auto& ticks = ThePage().address.address.ticks;
    return ticks ? static_cast<double>(*ticks) : -1.0;
}
// The options a run of this address takes over the stored `bits`.
EMSCRIPTEN_KEEPALIVE int vermix_run_settings(int bits) {
    return BitsOf(RunSettings(ThePage().address.address, SettingsOf(bits)));
}

// Lays out the field for a run with `bits`, the picture's size and the
// box's (device pixels). `ownRun` is a run of the page's own (full screen):
// the address has no say in it. Returns the error, empty when it can run;
// the plan is then read with the three below.
EMSCRIPTEN_KEEPALIVE const char* vermix_plan_field(int bits, int pictureWidth, int pictureHeight, int boxWidth,
                                                   int boxHeight, int ownRun) {
    Page& page = ThePage();
    const PageAddress none;
    page.plan = PlanField(ownRun ? none : page.address.address, SettingsOf(bits), {pictureWidth, pictureHeight},
                          {boxWidth, boxHeight});
    return page.plan.error.c_str();
}
EMSCRIPTEN_KEEPALIVE int vermix_plan_width() { return ThePage().plan.width; }
EMSCRIPTEN_KEEPALIVE int vermix_plan_height() { return ThePage().plan.height; }
EMSCRIPTEN_KEEPALIVE int vermix_plan_picture_as_is() { return ThePage().plan.pictureAsIs ? 1 : 0; }

// Room for the field's picture, width x height RGBA bytes, for the page to
// fill before vermix_start; null when there is no memory for it.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vermix_picture(int width, int height) {
    Page& page = ThePage();
    page.run.reset();
    page.picture = {};
    const std::uint64_t bytes = ImageBytes(width, height);
    if (!MemoryFor(bytes)) return nullptr;
    page.picture.resize(static_cast<std::size_t>(bytes));
    return page.picture.data();
}

// Starts a run as the saver window's creation does: the background (the
// picture handed over, or black), its first paint, then the colony seeded
// from `seed` when `seeded`, else from the clock. Returns the sound to
// start (0 for none), or -1 when the memory for the field cannot be had.
EMSCRIPTEN_KEEPALIVE int vermix_start(int width, int height, int bits, int seeded, int seed) {
    Page& page = ThePage();
    page.run.reset();
    const SaverSettings settings = SettingsOf(bits);
    // The image, the surface's background and the colours handed to it
    // are held at once while it is made, with the texture beside them.
    if (width < 1 || height < 1 || !MemoryFor(ImageBytes(width, height) * 3 + (std::uint64_t{8} << 20))) {
        page.picture = {};
        return -1;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<Colour> background;
    if (settings.Desktop && page.picture.size() == count * 4) {
        background.resize(count);
        const std::uint8_t* rgba = page.picture.data();
        for (Colour& pixel : background) {
            pixel = Rgb(rgba[0], rgba[1], rgba[2]);
            rgba += 4;
        }
    }
    page.picture = {};
    int sound = 0;
    std::unique_ptr<PageRun> run;
    if (seeded) {
        FixedClock clock(static_cast<std::uint32_t>(seed));
        run = StartPageRun(width, height, settings, std::move(background), clock, sound);
    } else {
        SystemClock clock;
        run = StartPageRun(width, height, settings, std::move(background), clock, sound);
    }
    page.run = std::move(run);
    return sound;
}

// The image the page shows, width x height RGBA bytes; null before a run.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vermix_image() {
    PageRun* run = ThePage().run.get();
    return run ? reinterpret_cast<std::uint8_t*>(run->pixels.data()) : nullptr;
}

// One timer tick. Returns the sound to start now, or 0; the areas it
// changed are then in vermix_changes().
EMSCRIPTEN_KEEPALIVE int vermix_tick() {
    PageRun* run = ThePage().run.get();
    return run ? TickPageRun(*run) : 0;
}

// The last tick's changed areas: their number, then x, y, width and height
// of each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* vermix_changes() {
    static const std::int32_t kNone[1] = {0};
    PageRun* run = ThePage().run.get();
    return run && !run->changes.empty() ? run->changes.data() : kNone;
}

// Ends the run, as the saver window's destruction does, and frees it.
EMSCRIPTEN_KEEPALIVE void vermix_stop() {
    Page& page = ThePage();
    if (page.run) ReleaseAnimation(page.run->animation);
    page.run.reset();
}

// The pointer rule of every saver: where the pointer is when the run
// starts, then each move, which answers 1 when it ends the run.
EMSCRIPTEN_KEEPALIVE void vermix_pointer_start(int x, int y) { ResetMouseTracker(ThePage().pointer, x, y); }
EMSCRIPTEN_KEEPALIVE int vermix_pointer_move(int x, int y) {
    return PointerMoveAsksClose(ThePage().pointer, x, y) ? 1 : 0;
}

}  // extern "C"
