/*
 * Works out what a slideshow shows at a given time on an output of a given size. ShowingAt sums
 * the slide lengths and folds the time since the start into one round. It walks the slides to the
 * one covering that moment and the fraction of it elapsed, then picks each picture's variant with
 * NearestSize. StartSeconds turns the file's local start time into the epoch seconds that
 * ShowingAt expects.
 */
#include "slideshow_rules.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace vermix::wayland {
namespace {

// GNOME gives a show of one slide this length, so that it never ends.
constexpr double kLoneSlideSeconds = 4294967295.0;

// Durations that are not finite or not positive count as zero, so such a slide takes no time in a
// round.
double Length(const Slide& slide) { return std::isfinite(slide.seconds) && slide.seconds > 0 ? slide.seconds : 0; }

}  // namespace

const SizedFile* NearestSize(const std::vector<SizedFile>& sizes, int width, int height) {
    // An output without a size is treated as square, 1 x 1.
    if (width <= 0 || height <= 0) width = height = 1;
    const double shape = static_cast<double>(width) / height;
    const SizedFile* best = nullptr;
    double distance = std::numeric_limits<double>::infinity();
    for (const bool largeOnly : {true, false}) {
        // From the last to the first: of two equally near, the earlier in
        // the file takes the place only when it is nearer.
        for (auto s = sizes.rbegin(); s != sizes.rend(); ++s) {
            // Skipping zero heights avoids dividing by zero; an unnamed size cannot be shown.
            if (s->path.empty() || s->height == 0) continue;
            // The first pass keeps only variants that need no upscaling; the second, reached when
            // none of those qualified, considers all.
            if (largeOnly && (s->width < width || s->height < height)) continue;
            const double d = std::fabs(shape - static_cast<double>(s->width) / s->height);
            if (d < distance) {
                distance = d;
                best = &*s;
            } else if (d == distance && std::abs(s->width - width) < std::abs(best->width - width)) {
                best = &*s;
            }
        }
        if (best) return best;
    }
    // Only sizes without a shape: the last that names a file.
    for (auto s = sizes.rbegin(); s != sizes.rend(); ++s)
        if (!s->path.empty()) return &*s;
    return nullptr;
}

double StartSeconds(const StartTime& start) {
    std::tm tm{};
    tm.tm_year = start.year - 1900;
    tm.tm_mon = start.month - 1;
    tm.tm_mday = start.day;
    tm.tm_hour = start.hour;
    tm.tm_min = start.minute;
    tm.tm_sec = start.second;
    // -1 lets mktime decide daylight saving for that date; mktime also normalizes out-of-range
    // fields.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // A time mktime cannot represent counts as the epoch.
    return t == static_cast<std::time_t>(-1) ? 0.0 : static_cast<double>(t);
}

std::optional<Showing> ShowingAt(const Slideshow& show, double start, double now, int width, int height) {
    if (show.slides.empty()) return std::nullopt;
    const bool lone = show.slides.size() == 1;
    double total = 0;
    for (const Slide& slide : show.slides) total += Length(slide);
    if (lone) total = kLoneSlideSeconds;

    const Slide* current = &show.slides.front();
    double progress = 0;
    if (total > 0 && std::isfinite(total) && std::isfinite(now - start)) {
        double delta = std::fmod(now - start, total);
        // Slides of 10 s and 5 s starting at 100: now 95 gives fmod -5, moved to 10, which lands
        // at the start of the second slide; now 127 gives 12, the second slide with progress 2 / 5
        // = 0.4. A total of 0 leaves the first slide at progress 0.
        if (delta < 0) delta += total;
        double elapsed = 0;
        for (const Slide& slide : show.slides) {
            const double length = lone ? kLoneSlideSeconds : Length(slide);
            current = &slide;
            // Zero-length slides are passed over. Because delta is below the total, a slide with
            // length is found, and its progress lies in [0, 1).
            if (elapsed + length > delta) {
                progress = (delta - elapsed) / length;
                break;
            }
            elapsed += length;
        }
    }

    const SizedFile* from = NearestSize(current->from, width, height);
    if (from == nullptr) return std::nullopt;
    Showing showing{from->path, {}, 0};
    if (const SizedFile* to = NearestSize(current->to, width, height)) {
        showing.to = to->path;
        // Progress is only set for a fade; a still slide keeps 0.
        showing.progress = std::fmin(1.0, std::fmax(0.0, progress));
    }
    return showing;
}

}  // namespace vermix::wayland
