// Reads a GNOME background description (the XML file a timed or sized
// wallpaper is, slideshow_rules.h) with GLib's GMarkup, as GNOME reads it:
// the start time, the still slides (<static>: <duration>, <file>) and fades
// (<transition>: <duration>, <from>, <to>), each picture a file name or a
// list of <size width= height=> variants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "slideshow_rules.h"

namespace vermix::wayland {

// The slideshow that `text` describes, its relative file names taken from
// `folder`; nothing, with `why` in a few words, when it is not well formed
// or has no slide.
std::optional<Slideshow> ReadSlideshow(std::string_view text, const std::string& folder, std::string& why);

}  // namespace vermix::wayland
