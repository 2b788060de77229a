#include "wayland_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include <wayland-client.h>

#include "cli/printable_text.h"
#include "core/change_surface.h"
#include "cover.h"
#include "image_area.h"
#include "output_rules.h"
#include "picture_source.h"
#include "stop_signal.h"
#include "wayland_glue.h"
#include "wlr-output-power-client.h"
#include "xdg-output-client.h"

namespace vermix::wayland {
namespace {

// The damage not yet committed is listed until it passes this many areas;
// then the whole surface is taken as damaged, instead of an ever longer
// list while the compositor keeps both buffers.
constexpr std::size_t kMaxListedAreas = 8192;

struct HostOutput;

struct Buffer {
    HostOutput* owner = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;                // the compositor holds it
    // The pixels the image changed since this buffer last took it (offsets,
    // as Present is given them; some twice), or all of them.
    std::vector<std::uint32_t> missed;
    bool wholeStale = true;
};

enum class Stage { Describing, Capturing, Covering, Ready, Closed };

struct HostOutput final : CoverEvents {
    WaylandHost* host = nullptr;
    std::uint32_t globalName = 0;
    int id = 0;
    std::string name;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    zwlr_output_power_v1* power = nullptr;
    int modeWidth = 0, modeHeight = 0, transform = 0, scale = 1;
    int left = 0, top = 0;
    bool described = false;
    bool poweredOn = true;
    Stage stage = Stage::Describing;
    linux_saver::Picture picture;

    // The cover.
    wl_surface* surface = nullptr;
    std::unique_ptr<Cover> cover;
    int width = 0, height = 0, bufferScale = 1;
    SharedMemory memory;
    Buffer buffers[2];
    std::vector<Rect> damage;  // areas not yet committed
    bool wholeDamage = false;
    // The image of the last Present, while its areas wait for a buffer the
    // compositor lets go; none once they are committed.
    PixelBuffer waiting{};

    void Configured(int logicalWidth, int logicalHeight) override;
    void Closed() override;
};

struct Seat {
    WaylandHost* host = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_touch* touch = nullptr;
};

// A global the host binds once it knows every global: which cover and which
// picture source to take depends on what else is there.
struct Offered {
    std::uint32_t name = 0, version = 0;
    explicit operator bool() const { return name != 0; }
};

}  // namespace

struct WaylandHost {
    HostConfig config;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    Offered layerShell, windowShell, screencopy;
    bool gtkShell = false;  // the compositor is GNOME's (Mutter, gnome-shell)
    std::unique_ptr<CoverShell> coverShell;
    std::unique_ptr<PictureSource> pictures;  // null: every output starts black
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    zwlr_output_power_manager_v1* powerManager = nullptr;
    std::vector<std::unique_ptr<Seat>> seats;
    HostOutput* pointerOutput = nullptr;  // where the pointer last entered
    std::vector<std::unique_ptr<HostOutput>> outputs;
    int nextId = 1;
    bool opened = false;  // the first outputs are known; later ones start at once
    std::deque<HostEvent> events;
};

namespace {

// The compositor is gone (it ended, or it dropped this client): nothing can
// be shown any more. One line, and the process ends at once, without
// exit-time handlers that would run beside the sound thread; the surfaces
// went with the connection.
[[noreturn]] void ConnectionLost(WaylandHost& host) {
    const int code = wl_display_get_error(host.display);
    if (code == EPROTO) {
        std::fprintf(stderr, "vermix-wayland: the Wayland compositor refused a request and closed the connection\n");
    } else {
        std::fprintf(stderr, "vermix-wayland: lost the connection to the Wayland compositor\n");
    }
    std::_Exit(1);
}

void Queue(WaylandHost& host, HostEvent event) { host.events.push_back(event); }

HostOutput* FindBySurface(WaylandHost& host, wl_surface* surface) {
    for (auto& output : host.outputs)
        if (surface != nullptr && output->surface == surface) return output.get();
    return nullptr;
}

// --- The cover: a surface, its role and its buffers ------------------------

void FreeBuffers(HostOutput& o) {
    for (Buffer& b : o.buffers) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    o.memory.Free();
}

void FreeCover(HostOutput& o) {
    FreeBuffers(o);
    o.cover.reset();
    if (o.surface) wl_surface_destroy(o.surface);
    o.surface = nullptr;
}

void OnBufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

bool MakeBuffers(HostOutput& o) {
    FreeBuffers(o);
    const std::size_t stride = static_cast<std::size_t>(o.width) * 4;
    const std::size_t one = stride * static_cast<std::size_t>(o.height);
    if (!o.memory.Make(one * 2)) {
        o.memory.Free();
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(o.host->shm, o.memory.fd, static_cast<std::int32_t>(one * 2));
    for (int i = 0; i < 2; ++i) {
        Buffer& b = o.buffers[i];
        b.owner = &o;
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * i), o.width, o.height,
                                             static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(o.memory.data) + one * i);
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    }
    wl_shm_pool_destroy(pool);
    return true;
}

void HostOutput::Configured(int logicalWidth, int logicalHeight) {
    // One buffer pixel per screen pixel: the logical size times the
    // output's scale, told to the compositor as the buffer's scale.
    const int s = std::max(1, scale);
    int w = logicalWidth * s;
    int h = logicalHeight * s;
    if (w <= 0 || h <= 0) {
        w = (transform & 1) ? modeHeight : modeWidth;
        h = (transform & 1) ? modeWidth : modeHeight;
    }
    if (w <= 0 || h <= 0) return;
    if (stage == Stage::Ready && w == width && h == height && s == bufferScale) return;
    width = w;
    height = h;
    bufferScale = s;
    wl_surface_set_buffer_scale(surface, s);
    if (!MakeBuffers(*this)) {
        // The others are still covered; this one is left as it is.
        std::fprintf(stderr, "vermix-wayland: no memory for the buffers of output %s; it is left uncovered\n",
                     PrintableText(name).c_str());
        const bool wasReady = stage == Stage::Ready;
        FreeCover(*this);
        stage = Stage::Closed;
        if (wasReady) Queue(*host, {HostEventKind::OutputGone, id, 0, 0, true});
        return;
    }
    stage = Stage::Ready;
    Queue(*host, {HostEventKind::OutputReady, id, 0, 0, true});
}

void HostOutput::Closed() {
    const bool wasReady = stage == Stage::Ready;
    if (host->pointerOutput == this) host->pointerOutput = nullptr;
    FreeCover(*this);
    stage = Stage::Closed;
    if (wasReady) Queue(*host, {HostEventKind::OutputGone, id, 0, 0, true});
}

void StartCover(HostOutput& o) {
    WaylandHost& host = *o.host;
    o.stage = Stage::Covering;
    o.surface = wl_compositor_create_surface(host.compositor);
    // Opaque: the compositor need not draw what lies under it.
    wl_region* region = wl_compositor_create_region(host.compositor);
    wl_region_add(region, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(o.surface, region);
    wl_region_destroy(region);
    o.cover = host.coverShell->Make(o.surface, o.output, o);
}

// --- Outputs ---------------------------------------------------------------

OutputShape ShapeOf(const HostOutput& o) {
    OutputShape shape;
    shape.id = o.id;
    shape.output = o.output;
    shape.name = o.name;
    shape.width = (o.transform & 1) ? o.modeHeight : o.modeWidth;
    shape.height = (o.transform & 1) ? o.modeWidth : o.modeHeight;
    shape.transform = o.transform;
    shape.left = o.left;
    shape.top = o.top;
    shape.scale = std::max(1, o.scale);
    for (const auto& other : o.host->outputs) {
        if (!other->described) continue;
        const int s = std::max(1, other->scale);
        const int w = ((other->transform & 1) ? other->modeHeight : other->modeWidth) / s;
        const int h = ((other->transform & 1) ? other->modeWidth : other->modeHeight) / s;
        shape.layoutWidth = std::max(shape.layoutWidth, other->left + w);
        shape.layoutHeight = std::max(shape.layoutHeight, other->top + h);
    }
    return shape;
}

// Takes the output's picture, then covers it; without a picture to take,
// covers it at once.
void StartOutput(HostOutput& o) {
    if (o.stage != Stage::Describing || !o.described) return;
    WaylandHost& host = *o.host;
    if (!host.pictures) return StartCover(o);
    o.stage = Stage::Capturing;
    host.pictures->Take(ShapeOf(o), [&o](linux_saver::Picture picture) {
        o.picture = std::move(picture);
        StartCover(o);
    });
}

void OnOutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      const char*, const char*, std::int32_t transform) {
    static_cast<HostOutput*>(data)->transform = transform;
}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto& o = *static_cast<HostOutput*>(data);
    o.modeWidth = width;
    o.modeHeight = height;
}

void OnOutputDone(void* data, wl_output*) {
    auto& o = *static_cast<HostOutput*>(data);
    o.described = true;
    if (o.host->opened) StartOutput(o);
}

void OnOutputScale(void* data, wl_output*, std::int32_t factor) { static_cast<HostOutput*>(data)->scale = factor; }

void OnOutputName(void* data, wl_output*, const char* name) {
    if (name) static_cast<HostOutput*>(data)->name = name;
}

const wl_output_listener kOutputListener = {
    OnOutputGeometry,
    OnOutputMode,
    OnOutputDone,
    OnOutputScale,
    OnOutputName,
    Ignore<decltype(wl_output_listener::description)>::Call,
};

void OnXdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto& o = *static_cast<HostOutput*>(data);
    o.left = x;
    o.top = y;
}

void OnXdgName(void* data, zxdg_output_v1*, const char* name) {
    if (name) static_cast<HostOutput*>(data)->name = name;
}

const zxdg_output_v1_listener kXdgOutputListener = {
    OnXdgPosition,
    Ignore<decltype(zxdg_output_v1_listener::logical_size)>::Call,
    Ignore<decltype(zxdg_output_v1_listener::done)>::Call,
    OnXdgName,
    Ignore<decltype(zxdg_output_v1_listener::description)>::Call,
};

void OnPowerMode(void* data, zwlr_output_power_v1*, std::uint32_t mode) {
    auto& o = *static_cast<HostOutput*>(data);
    const bool on = mode == ZWLR_OUTPUT_POWER_V1_MODE_ON;
    if (on == o.poweredOn) return;
    o.poweredOn = on;
    if (o.stage == Stage::Ready) Queue(*o.host, {HostEventKind::PowerChanged, o.id, 0, 0, on});
}

void OnPowerFailed(void* data, zwlr_output_power_v1*) {
    // The output cannot be followed (it went, or another client controls
    // it): take it as powered on, so its colony never stalls.
    auto& o = *static_cast<HostOutput*>(data);
    zwlr_output_power_v1_destroy(o.power);
    o.power = nullptr;
    if (!o.poweredOn) OnPowerMode(data, nullptr, ZWLR_OUTPUT_POWER_V1_MODE_ON);
}

const zwlr_output_power_v1_listener kPowerListener = {OnPowerMode, OnPowerFailed};

// Asks for what the host follows of an output beside the output itself, as
// soon as the managers for it are known.
void FollowOutput(HostOutput& o) {
    WaylandHost& host = *o.host;
    if (!o.xdgOutput && host.xdgOutputManager) {
        o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(host.xdgOutputManager, o.output);
        zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
    }
    if (!o.power && host.powerManager) {
        o.power = zwlr_output_power_manager_v1_get_output_power(host.powerManager, o.output);
        zwlr_output_power_v1_add_listener(o.power, &kPowerListener, &o);
    }
}

void ForgetOutput(WaylandHost& host, std::size_t index) {
    HostOutput& o = *host.outputs[index];
    if (o.stage == Stage::Ready) Queue(host, {HostEventKind::OutputGone, o.id, 0, 0, true});
    if (host.pointerOutput == &o) host.pointerOutput = nullptr;
    if (host.pictures && o.stage == Stage::Capturing) host.pictures->Forget(o.id);
    FreeCover(o);
    if (o.power) zwlr_output_power_v1_destroy(o.power);
    if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
    if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(o.output);
    } else {
        wl_output_destroy(o.output);
    }
    host.outputs.erase(host.outputs.begin() + static_cast<std::ptrdiff_t>(index));
    // A compositor may leave the keyboard with the surface that went (sway
    // does): asking for it again on the others hands it back at once.
    for (auto& other : host.outputs)
        if (other->stage == Stage::Ready) other->cover->AskKeyboard();
}

// --- Input -----------------------------------------------------------------

void PointerAt(WaylandHost& host, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    if (surface) host.pointerOutput = FindBySurface(host, surface);
    HostOutput* o = host.pointerOutput;
    if (o == nullptr) return;
    Queue(host, {HostEventKind::PointerMoved, o->id, o->left + wl_fixed_to_int(sx), o->top + wl_fixed_to_int(sy),
                 true});
}

void OnPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    PointerAt(*static_cast<WaylandHost*>(data), surface, sx, sy);
}

void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    PointerAt(*static_cast<WaylandHost*>(data), nullptr, sx, sy);
}

void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) Queue(*static_cast<WaylandHost*>(data), {HostEventKind::Input});
}

void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Queue(*static_cast<WaylandHost*>(data), {HostEventKind::Input});
}

void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }

void OnTouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t, wl_fixed_t,
                 wl_fixed_t) {
    Queue(*static_cast<WaylandHost*>(data), {HostEventKind::Input});
}

wl_pointer_listener MakePointerListener() {
    wl_pointer_listener l{};
    l.enter = OnPointerEnter;
    l.leave = Ignore<decltype(l.leave)>::Call;
    l.motion = OnPointerMotion;
    l.button = OnPointerButton;
    l.axis = Ignore<decltype(l.axis)>::Call;
    l.frame = Ignore<decltype(l.frame)>::Call;
    l.axis_source = Ignore<decltype(l.axis_source)>::Call;
    l.axis_stop = Ignore<decltype(l.axis_stop)>::Call;
    l.axis_discrete = Ignore<decltype(l.axis_discrete)>::Call;
    return l;
}
const wl_pointer_listener kPointerListener = MakePointerListener();

wl_keyboard_listener MakeKeyboardListener() {
    wl_keyboard_listener l{};
    l.keymap = OnKeymap;
    l.enter = Ignore<decltype(l.enter)>::Call;
    l.leave = Ignore<decltype(l.leave)>::Call;
    l.key = OnKey;
    l.modifiers = Ignore<decltype(l.modifiers)>::Call;
    l.repeat_info = Ignore<decltype(l.repeat_info)>::Call;
    return l;
}
const wl_keyboard_listener kKeyboardListener = MakeKeyboardListener();

wl_touch_listener MakeTouchListener() {
    wl_touch_listener l{};
    l.down = OnTouchDown;
    l.up = Ignore<decltype(l.up)>::Call;
    l.motion = Ignore<decltype(l.motion)>::Call;
    l.frame = Ignore<decltype(l.frame)>::Call;
    l.cancel = Ignore<decltype(l.cancel)>::Call;
    l.shape = Ignore<decltype(l.shape)>::Call;
    l.orientation = Ignore<decltype(l.orientation)>::Call;
    return l;
}
const wl_touch_listener kTouchListener = MakeTouchListener();

// A seat's devices come and go (a virtual pointer, a keyboard plugged in):
// each is asked for when the seat gains it and let go when it loses it,
// since the compositor sends nothing more to the old one.
template <typename Device, typename Listener>
void FollowDevice(bool present, Device*& device, Device* (*get)(wl_seat*), const Listener& listener,
                  void (*release)(Device*), std::uint32_t releaseSince, wl_seat* seat, WaylandHost* host) {
    auto* proxy = reinterpret_cast<wl_proxy*>(device);
    if (present && !device) {
        device = get(seat);
        wl_proxy_add_listener(reinterpret_cast<wl_proxy*>(device),
                              reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), host);
    } else if (!present && device) {
        if (wl_proxy_get_version(proxy) >= releaseSince) {
            release(device);
        } else {
            wl_proxy_destroy(proxy);
        }
        device = nullptr;
    }
}

void OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto& s = *static_cast<Seat*>(data);
    FollowDevice((caps & WL_SEAT_CAPABILITY_POINTER) != 0, s.pointer, wl_seat_get_pointer, kPointerListener,
                 wl_pointer_release, WL_POINTER_RELEASE_SINCE_VERSION, seat, s.host);
    FollowDevice((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0, s.keyboard, wl_seat_get_keyboard, kKeyboardListener,
                 wl_keyboard_release, WL_KEYBOARD_RELEASE_SINCE_VERSION, seat, s.host);
    FollowDevice((caps & WL_SEAT_CAPABILITY_TOUCH) != 0, s.touch, wl_seat_get_touch, kTouchListener,
                 wl_touch_release, WL_TOUCH_RELEASE_SINCE_VERSION, seat, s.host);
}

// --- The registry ----------------------------------------------------------

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto& host = *static_cast<WaylandHost*>(data);
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name) {
        if (version >= 4) host.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (which == wl_shm_interface.name) {
        host.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (which == "zwlr_layer_shell_v1") {
        host.layerShell = {name, version};
    } else if (which == "xdg_wm_base") {
        host.windowShell = {name, version};
    } else if (which == "zwlr_screencopy_manager_v1") {
        host.screencopy = {name, version};
    } else if (which == "gtk_shell1") {
        host.gtkShell = true;
    } else if (which == zxdg_output_manager_v1_interface.name) {
        host.xdgOutputManager =
            Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
    } else if (which == zwlr_output_power_manager_v1_interface.name) {
        host.powerManager =
            Bind<zwlr_output_power_manager_v1>(registry, name, &zwlr_output_power_manager_v1_interface, version, 1);
    } else if (which == wl_seat_interface.name) {
        static const wl_seat_listener seatListener = {OnSeatCapabilities,
                                                      Ignore<decltype(wl_seat_listener::name)>::Call};
        auto seat = std::make_unique<Seat>();
        seat->host = &host;
        seat->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat->seat, &seatListener, seat.get());
        host.seats.push_back(std::move(seat));
    } else if (which == wl_output_interface.name) {
        auto o = std::make_unique<HostOutput>();
        o->host = &host;
        o->globalName = name;
        o->id = host.nextId++;
        o->name = std::to_string(name);
        o->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        FollowOutput(*o);
        host.outputs.push_back(std::move(o));
    }
    for (auto& o : host.outputs) FollowOutput(*o);
}

void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& host = *static_cast<WaylandHost*>(data);
    for (std::size_t i = 0; i < host.outputs.size(); ++i)
        if (host.outputs[i]->globalName == name) return ForgetOutput(host, i);
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Roundtrip(WaylandHost& host) {
    if (wl_display_roundtrip(host.display) < 0) ConnectionLost(host);
}

// Reads what the compositor sent, waiting at most `timeoutMicroseconds`
// (negative: for ever) or until a stop signal comes, and runs the
// listeners.
void Dispatch(WaylandHost& host, long long timeoutMicroseconds) {
    wl_display* d = host.display;
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) ConnectionLost(host);
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(d);
        ConnectionLost(host);
    }
    pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {host.config.stopFd, POLLIN, 0}};
    timespec wait{};
    timespec* waitFor = nullptr;
    if (timeoutMicroseconds >= 0) {
        wait.tv_sec = static_cast<time_t>(timeoutMicroseconds / 1'000'000);
        wait.tv_nsec = static_cast<long>(timeoutMicroseconds % 1'000'000) * 1000;
        waitFor = &wait;
    }
    const int ready = ppoll(fds, host.config.stopFd >= 0 ? 2 : 1, waitFor, nullptr);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(d) < 0) ConnectionLost(host);
    } else {
        wl_display_cancel_read(d);
    }
    if (wl_display_dispatch_pending(d) < 0) ConnectionLost(host);
}

// Sleeps the time given, or until a stop signal comes.
void Sleep(const WaylandHost& host, long long microseconds) {
    pollfd stop{host.config.stopFd, POLLIN, 0};
    timespec left{static_cast<time_t>(microseconds / 1'000'000), static_cast<long>(microseconds % 1'000'000) * 1000};
    ppoll(&stop, host.config.stopFd >= 0 ? 1 : 0, &left, nullptr);
}

// The buffers' unused byte set as an opaque alpha: the compositor ignores
// it, but a compositor's own screenshot (weston's) may read the buffer as
// ARGB and take a zero there for transparent.
constexpr std::uint32_t kOpaque = 0xFF000000u;

void CopyArea(const PixelBuffer& image, Buffer& b, int width, int height, const Rect& area) {
    const auto clipped = linux_saver::ClipToImage(area, std::min(width, image.width), std::min(height, image.height));
    if (!clipped) return;
    for (int y = clipped->y; y < clipped->y + clipped->height; ++y) {
        std::uint32_t* to = b.pixels + static_cast<std::size_t>(y) * width + clipped->x;
        const std::uint32_t* from = image.pixels + static_cast<std::size_t>(y) * image.stride + clipped->x;
        for (int x = 0; x < clipped->width; ++x) to[x] = from[x] | kOpaque;
    }
}

// Notes pixels of the image as changed for a buffer; null: all of them.
// Past an eighth of the image, copying it whole costs less than the list.
void MarkStale(Buffer& b, std::size_t pixels, const std::vector<std::uint32_t>* written) {
    if (b.wholeStale) return;
    if (written == nullptr || b.missed.size() + written->size() > pixels / 8) {
        b.wholeStale = true;
        b.missed.clear();
        return;
    }
    b.missed.insert(b.missed.end(), written->begin(), written->end());
}

// Brings a buffer up to the image: all of it, or the pixels it missed.
void Refresh(Buffer& b, const PixelBuffer& image, int width, int height) {
    if (b.wholeStale) {
        CopyArea(image, b, width, height, Rect{0, 0, width, height});
    } else {
        // Scattered over the whole buffer, which the compositor has just
        // read: each store would wait on memory, so the lines a few stores
        // ahead are asked for early.
        constexpr std::size_t kAhead = 32;
        const std::size_t n = b.missed.size();
        const std::uint32_t* at = b.missed.data();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                __builtin_prefetch(b.pixels + at[i + kAhead], 1);
                __builtin_prefetch(image.pixels + at[i + kAhead]);
            }
            b.pixels[at[i]] = image.pixels[at[i]] | kOpaque;
        }
    }
    b.missed.clear();
    b.wholeStale = false;
}

void AddAreas(std::vector<Rect>& list, bool& whole, const std::vector<Rect>& rects) {
    if (whole) return;
    list.insert(list.end(), rects.begin(), rects.end());
    if (list.size() > kMaxListedAreas) {
        list.clear();
        whole = true;
    }
}

// Puts the areas waiting on a buffer the compositor has let go, and commits
// it; with both buffers still held, they wait for one to be let go.
void Commit(HostOutput& o) {
    if (o.waiting.pixels == nullptr) return;
    Buffer* free = nullptr;
    for (Buffer& b : o.buffers)
        if (!b.busy) free = &b;
    if (free == nullptr) return;

    Refresh(*free, o.waiting, o.width, o.height);
    wl_surface_attach(o.surface, free->buffer, 0, 0);
    if (o.wholeDamage) {
        wl_surface_damage_buffer(o.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const Rect& r : DamageBands(o.damage, kTileSize))
            wl_surface_damage_buffer(o.surface, r.x, r.y, r.width, r.height);
    }
    o.damage.clear();
    o.wholeDamage = false;
    o.waiting = {};
    wl_surface_commit(o.surface);
    free->busy = true;
}

HostOutput* ReadyOutput(const WaylandHost& host, int id) {
    for (const auto& o : host.outputs)
        if (o->id == id && o->stage == Stage::Ready) return o.get();
    return nullptr;
}

// Chooses where the pictures come from: screencopy where the compositor has
// it, else KWin's screenshot or GNOME's wallpaper, else none; `notice` says
// what stands in for the screen's own picture, where anything does.
void ChoosePictures(WaylandHost& host, std::string& notice) {
    if (!host.config.capture) return;
    if (host.screencopy) {
        host.pictures = BindScreencopy(host.registry, host.screencopy.name, host.screencopy.version, host.shm);
        return;
    }
    std::string why;
    if (host.gtkShell) {
        host.pictures = OpenGnomeWallpaper(why, notice);
        if (!host.pictures) notice = "no screencopy on GNOME, and " + why + ": crawling over black";
        return;
    }
    host.pictures = OpenKWinScreenshot(why);
    if (!host.pictures)
        notice = "the compositor has no screencopy (zwlr_screencopy_manager_v1), and " + why + ": crawling over black";
}

}  // namespace

void WaylandHostDeleter::operator()(WaylandHost* host) const {
    if (host == nullptr) return;
    if (host->display) {
        // Off the screen first: the covers go, and every other object with them.
        while (!host->outputs.empty()) ForgetOutput(*host, host->outputs.size() - 1);
        for (auto& seat : host->seats) {
            OnSeatCapabilities(seat.get(), seat->seat, 0);
            if (wl_seat_get_version(seat->seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
                wl_seat_release(seat->seat);
            } else {
                wl_seat_destroy(seat->seat);
            }
        }
        if (host->powerManager) zwlr_output_power_manager_v1_destroy(host->powerManager);
        host->pictures.reset();
        if (host->xdgOutputManager) zxdg_output_manager_v1_destroy(host->xdgOutputManager);
        host->coverShell.reset();
        if (host->shm) wl_shm_destroy(host->shm);
        if (host->compositor) wl_compositor_destroy(host->compositor);
        if (host->registry) wl_registry_destroy(host->registry);
        // The compositor has seen every surface destroyed once this returns.
        wl_display_roundtrip(host->display);
        wl_display_disconnect(host->display);
    }
    delete host;
}

HostPtr OpenHost(const HostConfig& config, std::string& error, std::string& notice) {
    HostPtr host(new WaylandHost);
    host->config = config;
    host->display = wl_display_connect(nullptr);
    if (host->display == nullptr) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        if (name == nullptr || *name == '\0') {
            error = "not a Wayland session: $WAYLAND_DISPLAY is not set and no compositor answers";
        } else {
            error = "cannot connect to the Wayland compositor \"" + std::string(name) + "\" (" +
                    std::strerror(errno) + "): not a Wayland session?";
        }
        return nullptr;
    }
    host->registry = wl_display_get_registry(host->display);
    wl_registry_add_listener(host->registry, &kRegistryListener, host.get());
    Roundtrip(*host);
    if (!host->compositor || !host->shm) {
        error = "the Wayland compositor lacks wl_compositor 4 or wl_shm";
        return nullptr;
    }
    if (host->layerShell && !config.windowMode) {
        host->coverShell = BindLayerShell(host->registry, host->layerShell.name, host->layerShell.version);
    } else if (host->windowShell) {
        host->coverShell = BindWindowShell(host->registry, host->windowShell.name, host->windowShell.version);
    } else {
        error = config.windowMode ? "the Wayland compositor has no xdg_wm_base, which -window-mode needs"
                                  : "the Wayland compositor has neither the layer shell (zwlr_layer_shell_v1) nor "
                                    "xdg_wm_base, one of which covering the screen needs";
        return nullptr;
    }
    // The outputs' modes, places and names, and the seats' devices.
    Roundtrip(*host);
    Roundtrip(*host);
    ChoosePictures(*host, notice);
    host->opened = true;
    return host;
}

std::vector<OutputView> InitialOutputs(const WaylandHost& host) {
    std::vector<OutputView> views;
    for (const auto& o : host.outputs) views.push_back({o->id, o->modeWidth, o->modeHeight, o->left, o->top, nullptr});
    return views;
}

OutputView Output(WaylandHost& host, int id) {
    HostOutput* o = ReadyOutput(host, id);
    if (o == nullptr) return {};
    // The loop is about to draw the output afresh, in another image.
    o->waiting = {};
    o->damage.clear();
    o->wholeDamage = false;
    return {o->id, o->width, o->height, o->left, o->top, &o->picture};
}

void Present(WaylandHost& host, int id, const PixelBuffer& image, const std::vector<Rect>& areas,
             const std::vector<std::uint32_t>* written) {
    HostOutput* o = ReadyOutput(host, id);
    if (o == nullptr) return;
    // The offsets index the buffers as they index the image only where the
    // two are laid out alike; otherwise the image is copied whole.
    if (image.width != o->width || image.height != o->height || image.stride != o->width) written = nullptr;
    const auto pixels = static_cast<std::size_t>(o->width) * static_cast<std::size_t>(o->height);
    for (Buffer& b : o->buffers) MarkStale(b, pixels, written);
    AddAreas(o->damage, o->wholeDamage, areas);
    o->waiting = image;
    Commit(*o);
}

HostEvent WaitEvent(WaylandHost& host, long long timeoutMicroseconds, bool hold) {
    if (host.events.empty()) {
        // Outputs described before the host opened start here, once.
        for (auto& o : host.outputs) StartOutput(*o);
        long long wait = host.events.empty() ? timeoutMicroseconds : 0;
        if (hold && wait > 0) {
            // The requests go out now, the answers are read after the wait.
            if (wl_display_flush(host.display) < 0 && errno != EAGAIN) ConnectionLost(host);
            Sleep(host, wait);
            wait = 0;
        }
        Dispatch(host, wait);
        // The last tick's areas go out once a buffer is let go, even when no
        // tick follows (after -ticks).
        for (auto& o : host.outputs)
            if (o->stage == Stage::Ready) Commit(*o);
    }
    // A stop signal ends the run as closing the covers would.
    if (StopAsked(host.config.stopFd)) return {HostEventKind::Closed};
    if (host.events.empty()) return {};
    const HostEvent event = host.events.front();
    host.events.pop_front();
    return event;
}

}  // namespace vermix::wayland
