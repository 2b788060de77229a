// The pictures on GNOME, whose Mutter copies the screen for no program
// without asking the user, and nobody is at the keyboard when a saver
// starts: the user's wallpaper instead, from GSettings (picture-uri, or
// picture-uri-dark under the dark style), decoded with gdk-pixbuf, which
// reads whatever the desktop's own background loader reads (PNG, JPEG, and
// SVG or WebP where their loaders are installed), and placed on each output
// as its picture-options say, over its colour. A wallpaper whose file name
// ends in .xml is a background description (slideshow_rules.h), as GNOME
// Shell takes it: each output shows the picture (or the fade) it names for
// now, in the size nearest the output's.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "cli/printable_text.h"
#include "picture_source.h"
#include "slideshow_markup.h"
#include "wallpaper_rules.h"

namespace vermix::wayland {
namespace {

constexpr const char* kBackground = "org.gnome.desktop.background";
constexpr const char* kInterface = "org.gnome.desktop.interface";
// No wallpaper is larger; a file that says it is would only fill memory.
constexpr long long kMostPixels = 16384LL * 16384;
// Debian's background descriptions take a few kilobytes.
constexpr gsize kMostDescription = 4 << 20;

// The settings of `schema`, or null where it is not installed (GSettings
// would abort the program on a schema it does not know).
GSettings* SettingsOf(const char* schema, GSettingsSchema** found) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* s = source ? g_settings_schema_source_lookup(source, schema, TRUE) : nullptr;
    if (s == nullptr) return nullptr;
    GSettings* settings = g_settings_new_full(s, nullptr, nullptr);
    if (found) {
        *found = s;
    } else {
        g_settings_schema_unref(s);
    }
    return settings;
}

std::string Text(GSettings* settings, GSettingsSchema* schema, const char* key) {
    if (!g_settings_schema_has_key(schema, key)) return {};
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

bool PrefersDark() {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = SettingsOf(kInterface, &schema);
    if (settings == nullptr) return false;
    const bool dark = Text(settings, schema, "color-scheme") == "prefer-dark";
    g_settings_schema_unref(schema);
    g_object_unref(settings);
    return dark;
}

// The image at `uri`, or nothing with `why` saying what went wrong.
std::optional<WallpaperImage> Decode(const std::string& uri, std::string& why) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    // A local file is read as one, without GIO's virtual file system, which
    // would start its daemons on the session bus for it.
    if (gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr)) {
        pixbuf = gdk_pixbuf_new_from_file(path, &error);
        g_free(path);
    } else {
        GFile* file = g_file_new_for_uri(uri.c_str());
        if (GFileInputStream* stream = g_file_read(file, nullptr, &error)) {
            pixbuf = gdk_pixbuf_new_from_stream(G_INPUT_STREAM(stream), nullptr, &error);
            g_object_unref(stream);
        }
        g_object_unref(file);
    }
    if (pixbuf == nullptr) {
        why = error ? error->message : "unknown format";
        g_clear_error(&error);
        return std::nullopt;
    }
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    std::optional<WallpaperImage> image;
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels < (alpha ? 4 : 3)) {
        why = "not an 8-bit RGB picture";
    } else if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMostPixels) {
        why = "larger than any wallpaper (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    } else {
        image.emplace();
        image->width = width;
        image->height = height;
        image->argb.reserve(static_cast<std::size_t>(width) * height);
        const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
        for (int y = 0; y < height; ++y) {
            const guint8* p = pixels + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x, p += channels)
                image->argb.push_back((std::uint32_t{alpha ? p[3] : guint8{255}} << 24) | (std::uint32_t{p[0]} << 16) |
                                      (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    g_object_unref(pixbuf);
    return image;
}

// The local file a file:// address names, or nothing.
std::optional<std::string> LocalPath(const std::string& uri) {
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (path == nullptr) return std::nullopt;
    std::string local = path;
    g_free(path);
    return local;
}

bool EndsWithXml(const std::string& uri) {
    return uri.size() >= 4 && g_ascii_strcasecmp(uri.c_str() + uri.size() - 4, ".xml") == 0;
}

// The background description at `uri`, or nothing with `why`.
std::optional<Slideshow> ReadDescription(const std::string& uri, std::string& why) {
    GError* error = nullptr;
    gchar* text = nullptr;
    gsize length = 0;
    // A local file is read as one, without GIO's virtual file system.
    const std::optional<std::string> local = LocalPath(uri);
    bool read = false;
    if (local) {
        read = g_file_get_contents(local->c_str(), &text, &length, &error);
    } else {
        GFile* file = g_file_new_for_uri(uri.c_str());
        read = g_file_load_contents(file, nullptr, &text, &length, nullptr, &error);
        g_object_unref(file);
    }
    std::optional<Slideshow> show;
    if (!read) {
        why = error ? error->message : "unreadable";
        g_clear_error(&error);
    } else if (length > kMostDescription) {
        why = "larger than any background description";
    } else {
        // Relative names are taken from the description's own folder.
        std::string folder;
        if (local) {
            gchar* dir = g_path_get_dirname(local->c_str());
            folder = dir;
            g_free(dir);
        }
        show = ReadSlideshow(std::string_view(text, length), folder, why);
    }
    g_free(text);
    return show;
}

struct GnomeWallpaper final : PictureSource {
    WallpaperLook look;
    WallpaperImage image;  // a single picture; empty: the colour alone
    bool black = false;    // the wallpaper could not be read
    // A background description, its pictures decoded as the outputs need
    // them, each once, at the time the program started.
    std::optional<Slideshow> show;
    double start = 0, now = 0;
    std::map<std::string, std::optional<WallpaperImage>> decoded;
    std::map<std::string, std::string> faults;

    const WallpaperImage* Image(const std::string& path, std::string& why) {
        auto found = decoded.find(path);
        if (found == decoded.end()) {
            gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
            found = decoded.emplace(path, Decode(uri ? uri : path, faults[path])).first;
            g_free(uri);
        }
        why = faults[path];
        return found->second ? &*found->second : nullptr;
    }

    void Take(const OutputShape& output, PictureDone done) override {
        if (black) return done({});
        const int scale = std::max(1, output.scale);
        const PixelArea monitor{output.left * scale, output.top * scale, output.width, output.height};
        const int screenWidth = std::max(output.layoutWidth * scale, output.width);
        const int screenHeight = std::max(output.layoutHeight * scale, output.height);
        if (!show) return done(PlaceWallpaper(image, look, monitor, screenWidth, screenHeight));

        const std::optional<Showing> showing = ShowingAt(*show, start, now, output.width, output.height);
        std::string failed, why;
        const WallpaperImage* from = nullptr;
        const WallpaperImage* to = nullptr;
        if (showing) {
            from = Image(showing->from, why);
            if (from == nullptr) failed = showing->from;
            if (from && !showing->to.empty() && showing->progress > 0) {
                to = Image(showing->to, why);
                if (to == nullptr) failed = showing->to;
            }
        }
        if (!failed.empty() || from == nullptr) {
            const std::string what = failed.empty() ? "the wallpaper names no picture for now"
                                                    : "the wallpaper's picture " + failed + " cannot be read (" + why + ")";
            std::fprintf(stderr, "vermix-wayland: %s on output %s; it starts black\n", PrintableText(what).c_str(),
                         PrintableText(output.name).c_str());
            return done({});
        }
        linux_saver::Picture picture = PlaceWallpaper(*from, look, monitor, screenWidth, screenHeight);
        if (to) picture = Fade(picture, PlaceWallpaper(*to, look, monitor, screenWidth, screenHeight), showing->progress);
        done(std::move(picture));
    }
    void Forget(int) override {}
};

}  // namespace

std::unique_ptr<PictureSource> OpenGnomeWallpaper(std::string& why, std::string& notice) {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = SettingsOf(kBackground, &schema);
    if (settings == nullptr) {
        why = std::string("GNOME's settings (") + kBackground + ") are not installed";
        return nullptr;
    }
    auto source = std::make_unique<GnomeWallpaper>();
    const bool dark = PrefersDark() && g_settings_schema_has_key(schema, "picture-uri-dark");
    const std::string uri = Text(settings, schema, dark ? "picture-uri-dark" : "picture-uri");
    source->look.placement = PlacementNamed(Text(settings, schema, "picture-options")).value_or(Placement::Zoom);
    source->look.shading = ShadingNamed(Text(settings, schema, "color-shading-type")).value_or(Shading::Solid);
    source->look.primary = ParseHexColour(Text(settings, schema, "primary-color")).value_or(Rgb(0, 0, 0));
    source->look.secondary = ParseHexColour(Text(settings, schema, "secondary-color")).value_or(Rgb(0, 0, 0));
    g_settings_schema_unref(schema);
    g_object_unref(settings);

    if (uri.empty() || source->look.placement == Placement::None) {
        notice = "GNOME offers no program a copy of the screen: crawling over the desktop's colour, as it has no "
                 "wallpaper";
        return source;
    }
    std::string fault;
    if (EndsWithXml(uri)) {
        source->show = ReadDescription(uri, fault);
        if (!source->show) {
            notice = "GNOME offers no program a copy of the screen, and its wallpaper " + PrintableText(uri) +
                     " cannot be read (" + PrintableText(fault) + "): crawling over black";
            source->black = true;
            return source;
        }
        source->start = StartSeconds(source->show->start);
        source->now = static_cast<double>(g_get_real_time()) / 1e6;
        notice = "GNOME offers no program a copy of the screen: crawling over its wallpaper " + PrintableText(uri) +
                 ", the pictures it shows now";
        return source;
    }
    auto image = Decode(uri, fault);
    if (!image) {
        notice = "GNOME offers no program a copy of the screen, and its wallpaper " + PrintableText(uri) +
                 " cannot be read (" + PrintableText(fault) + "): crawling over black";
        source->black = true;
        return source;
    }
    source->image = std::move(*image);
    notice = "GNOME offers no program a copy of the screen: crawling over its wallpaper " + PrintableText(uri);
    return source;
}

}  // namespace vermix::wayland
