// How vermix-wayland -idle learns that the session has been idle long
// enough, from the first source there is, in this order:
// - the compositor's ext_idle_notifier_v1 (KWin, newer wlroots ones);
// - its org_kde_kwin_idle (sway 1.7 and other wlroots compositors);
// - on GNOME, Mutter's org.gnome.Mutter.IdleMonitor over D-Bus (needs GLib).
// Inhibition is the desktop's: a compositor sends no idle notice while a
// window holds a Wayland idle inhibitor, and the inhibitors applications
// ask of GNOME's session manager or of KDE Plasma's power management over
// D-Bus (a video playing) hold the watch back too (idle_source.h).
#pragma once

#include <memory>
#include <string>

namespace vermix::wayland {

enum class IdleNews {
    Idle,     // the session has been idle for the time asked
    Stopped,  // a stop signal came
    Lost,     // the source went away (the compositor or the bus ended)
};

struct IdleWatch {
    virtual ~IdleWatch() = default;
    // Waits for the next time the session becomes idle for the time asked,
    // counted from its last input, with no inhibitor held: what came before
    // this call (while a run was on screen) does not count. `why` says, for
    // Lost, what went.
    virtual IdleNews Wait(std::string& why) = 0;
    // The source's name, for messages and the tests.
    virtual const char* Name() const = 0;
};

// The first idle source there is, waiting for `seconds` without input; a
// readable `stopFd` ends any wait. Null when there is none, with `error`
// saying, in one line, what was looked for.
std::unique_ptr<IdleWatch> OpenIdleWatch(int seconds, int stopFd, std::string& error);

}  // namespace vermix::wayland
