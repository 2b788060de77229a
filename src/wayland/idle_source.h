// The pieces -idle waits on, each in a file of its own, all read in the
// idle watch's one poll (idle_watch.cpp):
// - one idle source, the first there is: the compositor's idle notice over
//   a Wayland connection of its own (idle_wayland.cpp), else Mutter's idle
//   monitor over the session bus (idle_mutter.cpp);
// - the desktop's idle inhibitors over the session bus (idle_inhibitors.cpp):
//   applications, such as a video playing, that ask the desktop to keep the
//   session from idleness without a Wayland idle inhibitor, which no
//   compositor's idle notice heeds.
// The bus parts need GLib; a build without it has neither.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vermix::wayland {

// Something read in the idle watch's poll.
struct Polled {
    virtual ~Polled() = default;
    // Adds the descriptors to wait on to `fds`; returns how long the wait
    // may last at most, in milliseconds (-1: no limit). Each Prepare is
    // followed by one Handle.
    virtual int Prepare(std::vector<pollfd>& fds) = 0;
    // Reads and handles what came; `ready` points at its own descriptors
    // as Prepare added them, their revents filled in. False when the
    // source is lost, with `why`.
    virtual bool Handle(const pollfd* ready, std::string& why) = 0;
};

// What an idle source tells.
struct IdleEvents {
    virtual ~IdleEvents() = default;
    // The session has had no input for the time asked.
    virtual void Idled() = 0;
    // Input came again.
    virtual void Resumed() = 0;
};

struct IdleSource : Polled {
    // Its name, for messages and the tests.
    virtual const char* Name() const = 0;
    // After a run that input ended: counts the idle time afresh from now,
    // with the session not idle. A compositor that kept its notice back
    // while an inhibitor was held may never send it again otherwise (sway
    // 1.7 takes the session as still idle from before, input while it was
    // inhibited not counting).
    virtual void Restart() {}
};

// The compositor's ext_idle_notifier_v1, else its org_kde_kwin_idle; null
// with `why` when it has neither (or no seat, or does not answer).
std::unique_ptr<IdleSource> OpenWaylandIdle(std::uint32_t milliseconds, IdleEvents& events, std::string& why);

// Mutter's idle monitor (org.gnome.Mutter.IdleMonitor); null with `why`
// when it cannot be had (no GLib, no bus, no Mutter on it).
std::unique_ptr<IdleSource> OpenMutterIdle(std::uint32_t milliseconds, IdleEvents& events, std::string& why);

struct Inhibitors : Polled {
    // True while an application holds the session back from idleness.
    virtual bool Held() const = 0;
};

// The desktop's inhibitors, followed as they come and go; null where there
// is no session bus (or no GLib): nothing then inhibits but what the
// compositor itself heeds.
std::unique_ptr<Inhibitors> WatchInhibitors();

}  // namespace vermix::wayland
