// Takes an output of a compositor running on its X11 backend away, the way
// a user closing that output's window would: a WM_DELETE_WINDOW message to
// the window whose title ends with the output's name. The compositor then
// destroys the output, and its clients see the output's global go.
//   close_x11_output          only makes the atoms the backend looks up
//   close_x11_output NAME     closes the window of output NAME
// The backend looks its atoms up without making them, so on a fresh X
// server (where no window manager has made them) it would know neither
// the close message nor how to title its windows: run this once, without
// a name, before the compositor starts. Exits 1 when no window has that
// output's name, 2 without an X display.
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xlib.h>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Title(Display* display, Window window, Atom name, Atom utf8) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close_x11_output: no X display\n");
        return 2;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSync(display, False);
    if (argc < 2) {
        XCloseDisplay(display);
        return 0;
    }

    const std::string output = std::string(" ") + argv[1];
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int closed = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (!EndsWith(Title(display, children[i], netName, utf8), output)) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, children[i], False, NoEventMask, &event);
        ++closed;
    }
    if (children) XFree(children);
    XSync(display, False);
    XCloseDisplay(display);
    if (!closed) std::fprintf(stderr, "close_x11_output: no window of output %s\n", argv[1]);
    return closed ? 0 : 1;
}
