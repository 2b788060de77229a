// GNOME's timed wallpapers, apart from GLib so that every rule is tested
// natively. A wallpaper whose file ends in .xml is a background description
// (Debian's default: desktop-base's gnome-background.xml; gnome-backgrounds'
// timed ones): slides that repeat from a start time, each a still picture
// for a time or a fade from one picture to the next, and each picture
// possibly in several sizes for outputs of different shapes. These rules
// say which pictures an output shows at a given time, as GNOME Shell shows
// them; slideshow_markup reads the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vermix::wayland {

// One size of a picture; -1 where the file gives none.
struct SizedFile {
    int width = -1, height = -1;
    std::string path;
};

struct Slide {
    double seconds = 0;
    std::vector<SizedFile> from;  // the picture (a still slide), or where a fade starts
    std::vector<SizedFile> to;    // where a fade ends; empty for a still slide
};

// The start time as the file gives it, in local time.
struct StartTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct Slideshow {
    StartTime start;
    std::vector<Slide> slides;  // never empty once read
};

// What an output shows: `from` alone, or `to` over it with the opacity
// `progress` (0 to 1) during a fade.
struct Showing {
    std::string from, to;
    double progress = 0;
};

// Of one picture's sizes (in the file's order), the one for an output of
// width x height: among those at least as large in both directions, else
// among all, the nearest in shape; of equal shapes, the nearest in width,
// and of those the last in the file.
const SizedFile* NearestSize(const std::vector<SizedFile>& sizes, int width, int height);

// The start time in seconds since the epoch, read as local time (the
// daylight-saving rule the time zone has on that date).
double StartSeconds(const StartTime& start);

// What the slideshow shows at `now` (seconds since the epoch) on an output
// of width x height, the slides repeating from `start` (seconds since the
// epoch; times before it count back from the end of the round). A show of
// one slide stays on it. Nothing when a slide has no picture.
std::optional<Showing> ShowingAt(const Slideshow& show, double start, double now, int width, int height);

}  // namespace vermix::wayland
