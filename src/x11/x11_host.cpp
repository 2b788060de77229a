#include "x11_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cli/printable_text.h"
#include "image_area.h"

extern char** environ;

namespace vermix::x11 {

using linux_saver::ClipToImage;
using linux_saver::Picture;

struct X11Host {
    Display* display = nullptr;
    Window window = 0;
    Window rootWindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool ownWindow = false;
    bool underXScreenSaver = false;
    int width = 0, height = 0, left = 0, top = 0;
    GC gc = nullptr;
    Atom deleteWindow = 0;
    Cursor blankCursor = 0;
    Picture picture;
    bool pictureIsWindowSized = false;
    bool announced = false;  // the window reported ready

    XImage* image = nullptr;
    bool shm = false;         // the image lives in shared memory
    bool shmAvailable = false;
    XShmSegmentInfo shmInfo{};
};

namespace {

// Xlib reports protocol errors through one process-wide handler, so the
// error this program expects (a failed shared-memory attach, a window that
// vanished) is noted here instead of ending the process.
int g_lastXError = 0;

int NoteXError(Display*, XErrorEvent* event) {
    g_lastXError = event->error_code;
    return 0;
}

// The connection to the X server is gone (the server ended or was killed):
// nothing can be drawn any more, and every further Xlib call would fail.
// Xlib's own report does not say which program it comes from (under
// XScreenSaver, one hack of many) and takes two lines for some errors; here
// one line says it, and the process ends at once with an error code,
// without exit-time handlers that would run beside the sound thread. There
// is nothing to tidy up on a server that is no longer there, and the shared
// memory segment is already marked to go with the process.
[[noreturn]] int OnConnectionLost(Display* display) {
    std::fprintf(stderr, "vermix: lost the connection to the X display \"%s\"\n",
                 PrintableText(DisplayString(display)).c_str());
    std::_Exit(1);
}

// Runs `request` and tells whether the server refused it.
template <typename F>
bool ServerAccepts(Display* display, F request) {
    XSync(display, False);
    g_lastXError = 0;
    request();
    XSync(display, False);
    return g_lastXError == 0;
}

PixelFormat ImageFormat(const X11Host& host) {
    PixelFormat format;
    format.redMask = static_cast<std::uint32_t>(host.visual->red_mask);
    format.greenMask = static_cast<std::uint32_t>(host.visual->green_mask);
    format.blueMask = static_cast<std::uint32_t>(host.visual->blue_mask);
    return format;
}

Picture ImageToPicture(XImage* image, const PixelFormat& format) {
    Picture picture;
    if (!image) return picture;
    const PixelPacker packer(format);
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                packer.Unpack(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
        }
    }
    return picture;
}

Picture GrabDrawable(X11Host& host, Drawable drawable, int width, int height) {
    XImage* image = nullptr;
    ServerAccepts(host.display, [&] {
        image = XGetImage(host.display, drawable, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    });
    Picture picture = ImageToPicture(image, ImageFormat(host));
    if (image) XDestroyImage(image);
    return picture;
}

// XScreenSaver hands its hacks a picture through its helper
// xscreensaver-getimage, which paints the desktop snapshot (or whatever
// image the user chose) onto a pixmap of the window's size. Waits at most
// ten seconds for it.
bool RunGetImage(X11Host& host, Pixmap pixmap) {
    const char* candidates[] = {"/usr/libexec/xscreensaver/xscreensaver-getimage", "xscreensaver-getimage"};
    const std::string windowText = std::to_string(host.window);
    const std::string pixmapText = std::to_string(pixmap);
    for (const char* program : candidates) {
        if (program[0] == '/' && access(program, X_OK) != 0) continue;
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(windowText.c_str()),
                        const_cast<char*>(pixmapText.c_str()), nullptr};
        pid_t pid = 0;
        XSync(host.display, False);
        if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) continue;
        int status = 0;
        for (int waited = 0; waited < 200; ++waited) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return false;
}

void CaptureScreen(X11Host& host) {
    if (host.underXScreenSaver) {
        const Pixmap pixmap = XCreatePixmap(host.display, host.window, static_cast<unsigned>(host.width),
                                            static_cast<unsigned>(host.height), static_cast<unsigned>(host.depth));
        if (RunGetImage(host, pixmap)) {
            host.picture = GrabDrawable(host, pixmap, host.width, host.height);
            host.pictureIsWindowSized = !host.picture.Empty();
        }
        XFreePixmap(host.display, pixmap);
        if (host.pictureIsWindowSized) return;
    }
    XWindowAttributes root{};
    XGetWindowAttributes(host.display, host.rootWindow, &root);
    host.picture = GrabDrawable(host, host.rootWindow, root.width, root.height);
}

void MakeOwnWindow(X11Host& host, const HostConfig& config) {
    const int screen = DefaultScreen(host.display);
    host.visual = DefaultVisual(host.display, screen);
    host.depth = DefaultDepth(host.display, screen);
    if (config.fullscreen) {
        host.width = DisplayWidth(host.display, screen);
        host.height = DisplayHeight(host.display, screen);
        host.left = host.top = 0;
    } else {
        host.width = config.width;
        host.height = config.height;
        host.left = config.x;
        host.top = config.y;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(host.display, screen);
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask | ExposureMask;
    host.window = XCreateWindow(host.display, host.rootWindow, host.left, host.top,
                                static_cast<unsigned>(host.width), static_cast<unsigned>(host.height), 0, host.depth,
                                InputOutput, host.visual, CWBackPixel | CWEventMask, &attributes);
    XStoreName(host.display, host.window, "vermix");
    XClassHint classHint{const_cast<char*>("vermix"), const_cast<char*>("Vermix")};
    XSetClassHint(host.display, host.window, &classHint);
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = host.left;
    sizeHints.y = host.top;
    sizeHints.width = host.width;
    sizeHints.height = host.height;
    XSetWMNormalHints(host.display, host.window, &sizeHints);
    host.deleteWindow = XInternAtom(host.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(host.display, host.window, &host.deleteWindow, 1);
    if (config.fullscreen) {
        Atom state = XInternAtom(host.display, "_NET_WM_STATE", False);
        Atom full = XInternAtom(host.display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(host.display, host.window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&full), 1);
    }
    // The cursor is hidden over the window: a one-pixel cursor with an empty mask.
    static const char empty[1] = {0};
    Pixmap bits = XCreateBitmapFromData(host.display, host.window, empty, 1, 1);
    XColor black{};
    host.blankCursor = XCreatePixmapCursor(host.display, bits, bits, &black, &black, 0, 0);
    XFreePixmap(host.display, bits);
    XDefineCursor(host.display, host.window, host.blankCursor);
}

bool UseGivenWindow(X11Host& host, Window window, std::string& error) {
    XWindowAttributes attributes{};
    if (!ServerAccepts(host.display, [&] { XGetWindowAttributes(host.display, window, &attributes); }) ||
        attributes.width <= 0) {
        error = "no window " + std::to_string(window) + " on this display";
        return false;
    }
    host.window = window;
    host.visual = attributes.visual;
    host.depth = attributes.depth;
    host.width = attributes.width;
    host.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(host.display, window, host.rootWindow, 0, 0, &host.left, &host.top, &child);
    // Another client owns the window: watch its size and exposure only
    // (selecting these does not take them from anyone else).
    XSelectInput(host.display, window, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    return true;
}

void DestroyImage(X11Host& host) {
    if (!host.image) return;
    if (host.shm) {
        XShmDetach(host.display, &host.shmInfo);
        XSync(host.display, False);
        shmdt(host.shmInfo.shmaddr);
        host.image->data = nullptr;
    }
    XDestroyImage(host.image);  // frees the data of a plain image
    host.image = nullptr;
    host.shm = false;
}

bool CreateSharedImage(X11Host& host) {
    XImage* image = XShmCreateImage(host.display, host.visual, static_cast<unsigned>(host.depth), ZPixmap, nullptr,
                                    &host.shmInfo, static_cast<unsigned>(host.width),
                                    static_cast<unsigned>(host.height));
    if (!image) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    host.shmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (host.shmInfo.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(host.shmInfo.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(host.shmInfo.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    host.shmInfo.shmaddr = image->data = static_cast<char*>(address);
    host.shmInfo.readOnly = True;
    // A remote server cannot reach the segment and refuses the attach.
    const bool attached = ServerAccepts(host.display, [&] { XShmAttach(host.display, &host.shmInfo); });
    // Marked for removal now, so the segment goes with the process however it ends.
    shmctl(host.shmInfo.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    host.image = image;
    host.shm = true;
    return true;
}

bool CreatePlainImage(X11Host& host) {
    const std::size_t bytes = static_cast<std::size_t>(host.width) * host.height * 4;
    char* data = static_cast<char*>(std::calloc(bytes ? bytes : 4, 1));
    if (!data) return false;
    XImage* image = XCreateImage(host.display, host.visual, static_cast<unsigned>(host.depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(host.width), static_cast<unsigned>(host.height), 32,
                                 host.width * 4);
    if (!image) {
        std::free(data);
        return false;
    }
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    host.image = image;
    host.shm = false;
    return true;
}

}  // namespace

void X11HostDeleter::operator()(X11Host* host) const {
    if (!host) return;
    if (host->display) {
        DestroyImage(*host);
        if (host->gc) XFreeGC(host->display, host->gc);
        if (host->ownWindow) XDestroyWindow(host->display, host->window);
        if (host->blankCursor) XFreeCursor(host->display, host->blankCursor);
        XCloseDisplay(host->display);
    }
    delete host;
}

HostPtr OpenHost(const HostConfig& config, std::string& error) {
    HostPtr host(new X11Host);
    host->display = XOpenDisplay(config.display.empty() ? nullptr : config.display.c_str());
    if (!host->display) {
        const char* name = XDisplayName(config.display.empty() ? nullptr : config.display.c_str());
        error = std::string("cannot open display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    XSetErrorHandler(NoteXError);
    XSetIOErrorHandler(OnConnectionLost);
    host->rootWindow = DefaultRootWindow(host->display);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    host->shmAvailable = XShmQueryVersion(host->display, &major, &minor, &pixmaps) == True;

    if (config.windowId || config.xscreensaverWindow) {
        host->underXScreenSaver = !config.windowId;
        if (!UseGivenWindow(*host, config.windowId ? *config.windowId : *config.xscreensaverWindow, error))
            return nullptr;
    } else if (config.root) {
        if (!UseGivenWindow(*host, host->rootWindow, error)) return nullptr;
    } else {
        host->ownWindow = true;
        MakeOwnWindow(*host, config);
    }

    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(host->visual);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(host->display, VisualIDMask, &wanted, &count);
    const bool trueColour = info && count > 0 && info->c_class == TrueColor;
    if (info) XFree(info);
    if (!trueColour || host->depth < 15) {
        error = "the window's visual is not true colour; vermix needs a 24- or 32-bit display";
        return nullptr;
    }

    XGCValues values{};
    values.graphics_exposures = False;
    host->gc = XCreateGC(host->display, host->window, GCGraphicsExposures, &values);

    // Captured before its own window is mapped, so the picture is the desktop.
    if (config.capture) CaptureScreen(*host);

    if (host->ownWindow) {
        XMapRaised(host->display, host->window);
        XFlush(host->display);
    }
    return host;
}

void PointerPosition(X11Host& host, int& x, int& y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    x = y = 0;
    XQueryPointer(host.display, host.rootWindow, &root, &child, &x, &y, &wx, &wy, &mask);
}

OutputView Output(X11Host& host) {
    DestroyImage(host);
    OutputView view;
    if (!(host.shmAvailable && CreateSharedImage(host)) && !CreatePlainImage(host)) {
        view.failure = "cannot make a " + std::to_string(host.width) + "x" + std::to_string(host.height) +
                       " image of 32-bit pixels";
        return view;
    }
    view.width = host.width;
    view.height = host.height;
    view.left = host.left;
    view.top = host.top;
    view.picture = &host.picture;
    // A picture fitted to the window starts at its corner; the root
    // window's picture, at the window's place on the screen.
    view.pictureX = host.pictureIsWindowSized ? 0 : host.left;
    view.pictureY = host.pictureIsWindowSized ? 0 : host.top;
    view.image.pixels = reinterpret_cast<std::uint32_t*>(host.image->data);
    view.image.stride = host.image->bytes_per_line / 4;
    view.image.width = host.width;
    view.image.height = host.height;
    view.format = ImageFormat(host);
    return view;
}

void Present(X11Host& host, const std::vector<Rect>& rects) {
    for (const Rect& area : rects) {
        if (!host.image) return;
        const std::optional<Rect> clipped = ClipToImage(area, host.image->width, host.image->height);
        if (!clipped) continue;
        const Rect& r = *clipped;
        if (host.shm) {
            XShmPutImage(host.display, host.window, host.gc, host.image, r.x, r.y, r.x, r.y,
                         static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), False);
        } else {
            XPutImage(host.display, host.window, host.gc, host.image, r.x, r.y, r.x, r.y,
                      static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
        }
    }
    // The server reads shared memory when it handles the request: wait for
    // it before the image changes again. A plain image went out whole.
    if (host.shm)
        XSync(host.display, False);
    else
        XFlush(host.display);
}

HostEvent WaitEvent(X11Host& host, long long timeoutMicroseconds) {
    if (!host.announced) {
        host.announced = true;
        return {HostEventKind::OutputReady};
    }
    Display* display = host.display;
    if (XPending(display) == 0) {
        if (timeoutMicroseconds == 0) return {};
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        const int timeoutMs = timeoutMicroseconds < 0 ? -1 : static_cast<int>((timeoutMicroseconds + 999) / 1000);
        if (poll(&fd, 1, timeoutMs) <= 0) return {};
        if (XPending(display) == 0) return {};
    }
    XEvent event;
    XNextEvent(display, &event);
    HostEvent result;
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window != host.window) break;
        if (event.xconfigure.width != host.width || event.xconfigure.height != host.height) {
            host.width = event.xconfigure.width;
            host.height = event.xconfigure.height;
            result.kind = HostEventKind::OutputReady;
        }
        break;
    case Expose:
        if (event.xexpose.window != host.window) break;
        result = {HostEventKind::Exposed, 0, event.xexpose.x, event.xexpose.y, true, event.xexpose.width,
                  event.xexpose.height};
        break;
    case MapNotify:
        // Keys end the run only if they reach the window: take the focus
        // once it shows, as a screen saver's window does.
        if (host.ownWindow && event.xmap.window == host.window)
            XSetInputFocus(display, host.window, RevertToPointerRoot, CurrentTime);
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == host.window) result.kind = HostEventKind::Closed;
        break;
    case ClientMessage:
        if (host.ownWindow && static_cast<Atom>(event.xclient.data.l[0]) == host.deleteWindow)
            result.kind = HostEventKind::Closed;
        break;
    case MotionNotify:
        if (host.ownWindow)
            result = {HostEventKind::PointerMoved, 0, event.xmotion.x_root, event.xmotion.y_root};
        break;
    case KeyPress:
    case ButtonPress:
        if (host.ownWindow) result.kind = HostEventKind::Input;
        break;
    default:
        break;
    }
    return result;
}

}  // namespace vermix::x11
