// The pictures on GNOME, whose Mutter copies the screen for no program
// without asking the user, and nobody is at the keyboard when a saver
// starts: the user's wallpaper instead, from GSettings (picture-uri, or
// picture-uri-dark under the dark style), decoded with gdk-pixbuf, which
// reads whatever the desktop's own background loader reads (PNG, JPEG, and
// SVG or WebP where their loaders are installed), and placed on each output
// as its picture-options say, over its colour.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

#include "cli/printable_text.h"
#include "picture_source.h"
#include "wallpaper_rules.h"

namespace vermix::wayland {
namespace {

constexpr const char* kBackground = "org.gnome.desktop.background";
constexpr const char* kInterface = "org.gnome.desktop.interface";
// No wallpaper is larger; a file that says it is would only fill memory.
constexpr long long kMostPixels = 16384LL * 16384;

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

struct GnomeWallpaper final : PictureSource {
    WallpaperImage image;  // empty: the colour alone
    WallpaperLook look;
    bool black = false;   // the wallpaper could not be read

    void Take(const OutputShape& output, PictureDone done) override {
        if (black) return done({});
        const int scale = std::max(1, output.scale);
        const PixelArea monitor{output.left * scale, output.top * scale, output.width, output.height};
        done(PlaceWallpaper(image, look, monitor, std::max(output.layoutWidth * scale, output.width),
                            std::max(output.layoutHeight * scale, output.height)));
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
