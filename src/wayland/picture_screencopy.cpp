// The pictures of compositors with screencopy (the wlroots ones): each
// output's own pixels, copied into shared memory before it is covered.
#include <algorithm>
#include <cstdio>
#include <map>

#include <wayland-client.h>

#include "cli/printable_text.h"
#include "output_rules.h"
#include "picture_source.h"
#include "wayland_glue.h"
#include "wlr-screencopy-client.h"

namespace vermix::wayland {
namespace {

// Declared ahead so that each Capture can point back to the source holding it.
struct Screencopy;

// One output's capture, while it runs.
struct Capture {
    // The source whose `captures` map owns this capture. Finish erases it from there.
    Screencopy* source = nullptr;
    // The output's id, this capture's key in `captures`. A second Take for the same output
    // replaces the first capture and destroys it.
    int id = 0;
    std::string name;
    zwlr_screencopy_frame_v1* frame = nullptr;
    // Set by the first acceptable buffer offer, so later offers of version 3 are ignored.
    bool formatChosen = false;
    // Filled in steps: the transform in Take, the size and format from the buffer offer, yInverted
    // from flags, and bytes when ready.
    CapturedFrame captured;
    // Made in CopyFrame with stride * height bytes, and read once the frame is ready.
    SharedMemory memory;
    wl_buffer* buffer = nullptr;
    // Moved out in Finish before the capture is erased, then called exactly once.
    PictureDone done;

    // The frame is destroyed first, so none of its events can reach this capture again.
    ~Capture() {
        if (frame) zwlr_screencopy_frame_v1_destroy(frame);
        if (buffer) wl_buffer_destroy(buffer);
        memory.Free();
    }
};

struct Screencopy final : PictureSource {
    zwlr_screencopy_manager_v1* manager = nullptr;
    std::uint32_t version = 0;
    wl_shm* shm = nullptr;
    std::map<int, std::unique_ptr<Capture>> captures;

    // The captures go before the manager, and their `done` callbacks are never called.
    ~Screencopy() override {
        captures.clear();
        zwlr_screencopy_manager_v1_destroy(manager);
    }
    void Take(const OutputShape& output, PictureDone done) override;
    // Erasing destroys the frame, so its listener never runs for this capture again.
    void Forget(int id) override { captures.erase(id); }
};

// Ends the capture and hands its picture over; the capture is gone after.
void Finish(Capture& c, linux_saver::Picture picture) {
    // The erase destroys `c`, so `done` is saved first and nothing of `c` is touched after it.
    // Because it runs last, `done` finds the output's slot free.
    PictureDone done = std::move(c.done);
    c.source->captures.erase(c.id);
    done(std::move(picture));
}

void Failed(Capture& c, const char* why) {
    std::fprintf(stderr, "vermix-wayland: %s on output %s; it starts black\n", why, PrintableText(c.name).c_str());
    Finish(c, {});
}

// For example, 1920x1080 with stride 7680 needs 8,294,400 bytes. The buffer starts at offset 0 of
// a pool of exactly that size. The copy request is answered by ready or failed.
void CopyFrame(Capture& c) {
    const auto bytes = static_cast<std::size_t>(c.captured.stride) * static_cast<std::size_t>(c.captured.height);
    if (!c.memory.Make(bytes)) return Failed(c, "no memory for the screen's picture");
    wl_shm_pool* pool = wl_shm_create_pool(c.source->shm, c.memory.fd, static_cast<std::int32_t>(bytes));
    c.buffer = wl_shm_pool_create_buffer(pool, 0, c.captured.width, c.captured.height, c.captured.stride,
                                         c.captured.format);
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(c.frame, c.buffer);
}

// Offers with an unreadable format, a zero or oversized side, or a stride that cannot hold a row
// are skipped. Under version 3 several offers may come, and the first one that passes wins.
void OnFrameBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride) {
    auto& c = *static_cast<Capture*>(data);
    if (c.formatChosen || !IsCaptureFormat(format) || width == 0 || height == 0 || width > 65536 ||
        height > 65536 || stride < width * 4 || stride > 4 * 65536)
        return;
    c.formatChosen = true;
    c.captured.format = format;
    c.captured.width = static_cast<int>(width);
    c.captured.height = static_cast<int>(height);
    c.captured.stride = static_cast<int>(stride);
    // Before version 3 no "buffer_done" follows: the one shared-memory
    // format is all there is.
    if (c.source->version < 3) CopyFrame(c);
}

// Comes only under version 3, after every offer. If no offer passed by then, the capture ends
// black.
void OnFrameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    auto& c = *static_cast<Capture*>(data);
    if (!c.formatChosen) return Failed(c, "the compositor offers no picture format vermix-wayland reads");
    CopyFrame(c);
}

void OnFrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<Capture*>(data)->captured.yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

// The compositor has written the buffer by now. The timestamp is not used.
void OnFrameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
    auto& c = *static_cast<Capture*>(data);
    c.captured.bytes = static_cast<const std::uint8_t*>(c.memory.data);
    auto picture = PictureFromFrame(c.captured);
    if (!picture) return Failed(c, "the screen's picture could not be read");
    Finish(c, std::move(*picture));
}

void OnFrameFailed(void* data, zwlr_screencopy_frame_v1*) {
    Failed(*static_cast<Capture*>(data), "the compositor could not copy the screen");
}

// The entries follow the protocol's event order. Damage and dmabuf offers are ignored because only
// shared memory is read.
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    OnFrameBuffer,
    OnFrameFlags,
    OnFrameReady,
    OnFrameFailed,
    Ignore<decltype(zwlr_screencopy_frame_v1_listener::damage)>::Call,
    Ignore<decltype(zwlr_screencopy_frame_v1_listener::linux_dmabuf)>::Call,
    OnFrameBufferDone,
};

// The cursor is left out of the capture (overlay_cursor 0). `done` runs later, from the frame's
// events, once they are dispatched.
void Screencopy::Take(const OutputShape& output, PictureDone done) {
    auto c = std::make_unique<Capture>();
    c->source = this;
    c->id = output.id;
    c->name = output.name;
    c->captured.transform = output.transform;
    c->done = std::move(done);
    c->frame = zwlr_screencopy_manager_v1_capture_output(manager, 0, output.output);
    zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrameListener, c.get());
    captures[output.id] = std::move(c);
}

}  // namespace

// The version is capped at 3, the newest whose events the listener handles. It is kept so that
// OnFrameBuffer knows whether buffer_done will follow.
std::unique_ptr<PictureSource> BindScreencopy(wl_registry* registry, std::uint32_t name, std::uint32_t version,
                                              wl_shm* shm) {
    auto source = std::make_unique<Screencopy>();
    source->version = std::min(version, 3u);
    source->shm = shm;
    source->manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, source->version));
    return source;
}

}  // namespace vermix::wayland
