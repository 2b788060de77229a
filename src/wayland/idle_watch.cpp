#include "idle_watch.h"

#include <cerrno>

#include "idle_source.h"

namespace vermix::wayland {
namespace {

int Shorter(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

struct Watch final : IdleWatch, IdleEvents {
    std::unique_ptr<IdleSource> source;
    std::unique_ptr<Inhibitors> inhibitors;  // null: none but the compositor's
    int stopFd = -1;
    bool idle = false;      // the source's last word was idle
    bool idledNow = false;  // it said so during this Wait
    bool ran = false;       // a run came before this Wait

    void Idled() override { idle = idledNow = true; }
    void Resumed() override { idle = false; }
    const char* Name() const override { return source->Name(); }
    bool Held() const { return inhibitors && inhibitors->Held(); }

    // One poll over every part, waiting at most `timeout` milliseconds
    // (negative: until something comes). False when the source is lost.
    bool Turn(int timeout, bool& stopped, std::string& why) {
        Polled* parts[] = {source.get(), inhibitors.get()};
        std::vector<pollfd> fds;
        std::size_t first[2] = {};
        for (std::size_t i = 0; i < 2; ++i) {
            first[i] = fds.size();
            if (parts[i]) timeout = Shorter(timeout, parts[i]->Prepare(fds));
        }
        const std::size_t stopAt = fds.size();
        if (stopFd >= 0) fds.push_back({stopFd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), timeout) < 0)
            for (pollfd& fd : fds) fd.revents = 0;  // a signal: read nothing, wait again
        stopped = stopFd >= 0 && (fds[stopAt].revents & POLLIN);
        bool alive = true;
        for (std::size_t i = 0; i < 2; ++i)
            if (parts[i] && !parts[i]->Handle(&fds[first[i]], why)) alive = false;
        return alive;
    }

    IdleNews Wait(std::string& why) override {
        bool stopped = false;
        // What came while a run was on screen is old news; the input
        // that ended it is the last.
        if (!Turn(0, stopped, why)) return IdleNews::Lost;
        if (ran) {
            source->Restart();
            idle = false;
        }
        ran = true;
        idledNow = false;
        bool held = Held();
        while (!stopped) {
            if (!Turn(-1, stopped, why)) return IdleNews::Lost;
            const bool heldNow = Held();
            // The last inhibitor let go while the session has long been
            // idle: that counts as becoming idle now, as GNOME takes it.
            if (idle && !heldNow && (idledNow || held)) return IdleNews::Idle;
            held = heldNow;
        }
        return IdleNews::Stopped;
    }
};

}  // namespace

std::unique_ptr<IdleWatch> OpenIdleWatch(int seconds, int stopFd, std::string& error) {
    auto watch = std::make_unique<Watch>();
    watch->stopFd = stopFd;
    const auto milliseconds = static_cast<std::uint32_t>(seconds) * 1000u;
    std::string wayland, gnome;
    watch->source = OpenWaylandIdle(milliseconds, *watch, wayland);
    if (!watch->source) watch->source = OpenMutterIdle(milliseconds, *watch, gnome);
    if (!watch->source) {
        error = "no idle source for -idle: " + wayland + ", and " + gnome;
        return nullptr;
    }
    watch->inhibitors = WatchInhibitors();
    return watch;
}

}  // namespace vermix::wayland
