// The pictures on KDE Plasma, whose KWin has no screencopy: each output's
// screenshot through org.kde.KWin.ScreenShot2 (CaptureScreen), which KWin
// writes into a pipe. KWin answers only programs whose installed desktop
// file lists the interface under X-KDE-DBUS-Restricted-Interfaces, and
// finds that file by the caller's executable: the one installed with
// vermix-wayland names it.
#include <fcntl.h>
#include <unistd.h>

#include <gio/gunixfdlist.h>
#include <glib-unix.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/printable_text.h"
#include "output_rules.h"
#include "picture_source.h"
#include "session_bus.h"

namespace vermix::wayland {
namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
// A screenshot takes KWin a frame or two; a busy machine, a few seconds.
constexpr int kCaptureMilliseconds = 10'000;
// Beyond 65536 x 65536 pixels no screen is.
constexpr std::size_t kMostBytes = std::size_t{65536} * 65536 * 4;

// The wl_shm format of KWin's raw picture (a QImage format number): the
// 32-bit ones, blue first in memory (RGB32, ARGB32, ARGB32_Premultiplied)
// or red first (RGBX8888, RGBA8888, RGBA8888_Premultiplied). Alpha is left
// aside as the screencopy's is: a screen is opaque.
std::optional<std::uint32_t> ShmFormatOf(std::uint32_t qimageFormat) {
    constexpr std::uint32_t kXrgb8888 = 1;
    constexpr std::uint32_t kXbgr8888 = 0x34324258;  // 'XB24'
    switch (qimageFormat) {
        case 4: case 5: case 6: return kXrgb8888;
        case 16: case 17: case 18: return kXbgr8888;
        default: return std::nullopt;
    }
}

// One capture: the reply and the bytes from the pipe, both awaited.
struct Capture {
    GVariant* reply = nullptr;
    GError* error = nullptr;
    bool replied = false, drained = false, done = false;
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;

    void Check() { done = replied && (drained || reply == nullptr); }
};

void OnReply(GObject* bus, GAsyncResult* result, gpointer data) {
    auto& c = *static_cast<Capture*>(data);
    c.reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(bus), nullptr, result, &c.error);
    c.replied = true;
    c.Check();
}

gboolean OnReadable(gint fd, GIOCondition, gpointer data) {
    auto& c = *static_cast<Capture*>(data);
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            if (c.bytes.size() + static_cast<std::size_t>(got) > kMostBytes) {
                c.tooLarge = true;
                break;
            }
            c.bytes.insert(c.bytes.end(), chunk, chunk + got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
        break;  // the end, or an error: what came is all there is
    }
    c.drained = true;
    c.Check();
    return G_SOURCE_REMOVE;
}

std::uint32_t Number(GVariant* results, const char* key) {
    guint32 value = 0;
    g_variant_lookup(results, key, "u", &value);
    return value;
}

struct KWinScreenshot final : PictureSource {
    GDBusConnection* bus = nullptr;

    ~KWinScreenshot() override { g_object_unref(bus); }

    // The picture, or nothing with `why` saying what went wrong.
    std::optional<linux_saver::Picture> Shot(const std::string& name, std::string& why) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            why = "no pipe for the screenshot";
            return std::nullopt;
        }
        GUnixFDList* fds = g_unix_fd_list_new_from_array(&pipeFds[1], 1);  // takes the write end
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));

        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        Capture c;
        g_dbus_connection_call_with_unix_fd_list(bus, kService, kPath, kInterface, "CaptureScreen",
                                                 g_variant_new("(sa{sv}h)", name.c_str(), &options, 0),
                                                 G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE,
                                                 kCaptureMilliseconds, fds, nullptr, OnReply, &c);
        // KWin holds the write end now; the pipe ends when it has written.
        g_object_unref(fds);
        GSource* reader = g_unix_fd_source_new(pipeFds[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
        g_source_set_callback(reader, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(OnReadable)), &c,
                              nullptr);
        g_source_attach(reader, context);
        const bool finished = RunUntil(context, c.done, kCaptureMilliseconds, -1);
        g_source_destroy(reader);
        g_source_unref(reader);
        // A late reply still comes to this context: wait for it, so that
        // its callback never finds `c` gone.
        RunUntil(context, c.replied, -1, -1);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        close(pipeFds[0]);

        std::optional<linux_saver::Picture> picture;
        if (c.error) {
            why = std::string("KWin refused its screenshot (") + c.error->message + ")";
        } else if (!finished) {
            why = "KWin's screenshot did not come";
        } else if (c.tooLarge) {
            why = "KWin's screenshot is larger than any screen";
        } else {
            GVariant* results = g_variant_get_child_value(c.reply, 0);
            CapturedFrame frame;
            const auto format = ShmFormatOf(Number(results, "format"));
            frame.width = static_cast<int>(std::min<std::uint32_t>(Number(results, "width"), 65536));
            frame.height = static_cast<int>(std::min<std::uint32_t>(Number(results, "height"), 65536));
            frame.stride = static_cast<int>(std::min<std::uint32_t>(Number(results, "stride"), 4 * 65536));
            g_variant_unref(results);
            if (!format) {
                why = "KWin's screenshot is in a format vermix-wayland does not read";
            } else if (c.bytes.size() < static_cast<std::size_t>(frame.stride) * frame.height) {
                why = "KWin's screenshot came short";
            } else {
                frame.format = *format;
                frame.bytes = c.bytes.data();
                picture = PictureFromFrame(frame);
                if (!picture) why = "KWin's screenshot could not be read";
            }
        }
        if (c.reply) g_variant_unref(c.reply);
        g_clear_error(&c.error);
        return picture;
    }

    void Take(const OutputShape& output, PictureDone done) override {
        std::string why;
        auto picture = Shot(output.name, why);
        if (!picture) {
            std::fprintf(stderr, "vermix-wayland: %s on output %s; it starts black\n", PrintableText(why).c_str(),
                         PrintableText(output.name).c_str());
            return done({});
        }
        done(std::move(*picture));
    }

    void Forget(int) override {}  // each picture is taken whole within Take
};

}  // namespace

std::unique_ptr<PictureSource> OpenKWinScreenshot(std::string& why) {
    GDBusConnection* bus = SessionBus(why);
    if (bus == nullptr) {
        why += ", which KWin's screenshot needs";
        return nullptr;
    }
    if (!HasOwner(bus, kService)) {
        why = "it is neither KWin nor GNOME's";
        g_object_unref(bus);
        return nullptr;
    }
    auto source = std::make_unique<KWinScreenshot>();
    source->bus = bus;
    return source;
}

}  // namespace vermix::wayland
