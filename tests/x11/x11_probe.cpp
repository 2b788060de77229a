// A small X client for the end-to-end tests of vermix:
//   x11_probe window WxH          makes a patterned window at (0, 0), prints its
//                                 id and keeps it until stdin closes
//   x11_probe root-pattern        paints the pattern on the root window
//   x11_probe snap ID FILE        writes the window's pixels as raw RGB bytes
//   x11_probe wait-equal ID FILE SECONDS
//                                 waits until the window shows exactly the raw
//                                 RGB picture in FILE; on a timeout reports the
//                                 differing pixels and exits 1
//   x11_probe cursor-hidden       exits 0 when the cursor shown now is invisible
// ID is a window id (hex or decimal) or "root".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* g_display = nullptr;  // the one connection of this short-lived tool

// A window id in hex or decimal, or "root".
unsigned long ParseId(const char* text) {
    if (std::strcmp(text, "root") == 0) return DefaultRootWindow(g_display);
    // Base 0 lets strtoul read a 0x prefix as hex and plain digits as decimal, so the decimal id
    // that the window command prints can be passed back unchanged.
    return std::strtoul(text, nullptr, 0);
}

// A picture no two neighbouring pixels of which share a colour, so that a
// shifted or mis-scaled background cannot pass for the right one.
void PatternPixel(int x, int y, unsigned char rgb[3]) {
    // The unsigned char casts wrap each channel modulo 256; for example (0, 0) gives 0,0,0 and (1,
    // 0) gives 7,0,3.
    rgb[0] = static_cast<unsigned char>(x * 7 + y);
    rgb[1] = static_cast<unsigned char>(y * 5 + (x >> 3));
    rgb[2] = static_cast<unsigned char>((x ^ y) * 3);
}

// Builds a pixel value by shifting each whole byte to the lowest set bit of its channel mask; with
// masks 0xFF0000, 0xFF00 and 0xFF the colour 1,2,3 packs to 0x010203.
unsigned long PackFor(Visual* visual, const unsigned char rgb[3]) {
    auto place = [](unsigned long mask, unsigned char value) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return (static_cast<unsigned long>(value) << shift);
    };
    return place(visual->red_mask, rgb[0]) | place(visual->green_mask, rgb[1]) | place(visual->blue_mask, rgb[2]);
}

// Draws the pattern pixel by pixel into a client-side image of the default visual and depth, then
// uploads it in one XPutImage; the caller owns the returned pixmap and must free it.
Pixmap PatternPixmap(Display* display, Window window, int width, int height) {
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    Pixmap pixmap = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(depth));
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    // XCreateImage was given no buffer, so one of bytes_per_line times height bytes is allocated
    // here, and XDestroyImage below frees it with the image.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3];
            PatternPixel(x, y, rgb);
            XPutPixel(image, x, y, PackFor(visual, rgb));
        }
    }
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XDestroyImage(image);
    return pixmap;
}

// Returns the pixels as row-major R, G, B bytes, three per pixel, the layout snap writes and
// wait-equal compares; width and height are set even when XGetImage fails and an empty vector
// comes back.
std::vector<unsigned char> Snap(Display* display, Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    std::vector<unsigned char> rgb;
    if (!image) return rgb;
    // Undoes PackFor for one channel: with green_mask 0xFF00 the shift is 8, so pixel 0x010203
    // yields 0x0102 & 0xFF, which is 2.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>((pixel >> shift) & mask);
    };
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(channel(pixel, attributes.visual->red_mask));
            rgb.push_back(channel(pixel, attributes.visual->green_mask));
            rgb.push_back(channel(pixel, attributes.visual->blue_mask));
        }
    }
    XDestroyImage(image);
    return rgb;
}

// Returns 2 on a malformed size; otherwise it blocks until stdin closes, and the window lasts only
// as long as this connection.
int MakeWindow(Display* display, const char* size) {
    int width = 0, height = 0;
    if (std::sscanf(size, "%dx%d", &width, &height) != 2) return 2;
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly at (0, 0), whatever manages windows
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    const Pixmap pattern = PatternPixmap(display, window, width, height);
    XSetWindowBackgroundPixmap(display, window, pattern);
    // The pixmap can be freed right after it becomes the background, because the server keeps its
    // own reference for the window.
    XFreePixmap(display, pattern);
    XMapRaised(display, window);
    XEvent event;
    // MapNotify arrives only because StructureNotifyMask was selected; waiting for it and then
    // syncing puts the window on screen before its id is printed.
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    // Keep the window until the test closes our stdin (or kills us).
    char buffer[64];
    // Ends on end of file or a read error; main then closes the display, which destroys the
    // window.
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

int RootPattern(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // The pattern covers the whole root window, XClearWindow repaints it with the new background,
    // and XSync makes both reach the server before the display is closed.
    const Pixmap pattern = PatternPixmap(display, root, attributes.width, attributes.height);
    XSetWindowBackgroundPixmap(display, root, pattern);
    XFreePixmap(display, pattern);
    XClearWindow(display, root);
    XSync(display, False);
    return 0;
}

int SnapToFile(Display* display, const char* id, const char* path) {
    int width = 0, height = 0;
    const auto rgb = Snap(display, ParseId(id), width, height);
    // No pixels read means exit status 1 and no file written.
    if (rgb.empty()) return 1;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()),
                                                static_cast<std::streamsize>(rgb.size()));
    return 0;
}

// Polls every 200 ms until the window matches FILE byte for byte or the deadline passes; SECONDS
// may be fractional such as 2.5, and at least one snapshot is taken even at 0.
int WaitEqual(Display* display, const char* id, const char* path, const char* seconds) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> expected((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(seconds));
    int width = 0, height = 0;
    std::vector<unsigned char> shown;
    for (;;) {
        shown = Snap(display, ParseId(id), width, height);
        if (shown == expected) return 0;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A size mismatch, for example after a resize, is reported on its own, since the per-pixel
    // loop below would index past the shorter vector.
    if (shown.size() != expected.size()) {
        std::fprintf(stderr, "window %dx%d shows %zu bytes, expected %zu\n", width, height, shown.size(),
                     expected.size());
        return 1;
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < shown.size(); i += 3) {
        // Counts every differing pixel but records only the first index, since the post-increment
        // yields zero just once.
        if (std::memcmp(&shown[i], &expected[i], 3) != 0 && differing++ == 0) first = i / 3;
    }
    // The first index becomes coordinates through the width: with width 4, pixel 6 is at (2, 1).
    std::fprintf(stderr, "%zu of %d pixels differ; first at (%zu, %zu): shown %d,%d,%d expected %d,%d,%d\n",
                 differing, width * height, first % width, first / width, shown[first * 3], shown[first * 3 + 1],
                 shown[first * 3 + 2], expected[first * 3], expected[first * 3 + 1], expected[first * 3 + 2]);
    return 1;
}

// Exits 2 when XFixes is missing or returns no cursor image, 1 when any cursor pixel has non-zero
// alpha, and 0 otherwise.
int CursorHidden(Display* display) {
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) return 2;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) return 2;
    bool visible = false;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        if ((cursor->pixels[i] >> 24) & 0xFF) visible = true;
    std::fprintf(stderr, "cursor %dx%d %s\n", cursor->width, cursor->height, visible ? "visible" : "invisible");
    XFree(cursor);
    return visible ? 1 : 0;
}

}  // namespace

// Status 2 covers bad arguments and a missing display, and the commands reuse it for their own
// setup failures; 1 means a check ran and failed.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    // Set before any command runs because ParseId needs the connection to resolve "root".
    g_display = display;
    if (!display) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 2;
    }
    const std::string command = argv[1];
    int status = 2;
    // Each command is accepted only with its exact argument count; anything else leaves status at
    // 2.
    if (command == "window" && argc == 3) status = MakeWindow(display, argv[2]);
    else if (command == "root-pattern" && argc == 2) status = RootPattern(display);
    else if (command == "cursor-hidden" && argc == 2) status = CursorHidden(display);
    else if (command == "snap" && argc == 4) status = SnapToFile(display, argv[2], argv[3]);
    else if (command == "wait-equal" && argc == 5) status = WaitEqual(display, argv[2], argv[3], argv[4]);
    else std::fprintf(stderr, "x11_probe: bad arguments\n");
    XCloseDisplay(display);
    return status;
}
