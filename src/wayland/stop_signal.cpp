/*
 * Turns the stop signals into a descriptor that polls readable; StopAsked never reads it, so a
 * signal stays pending. Blocking waits until signalfd succeeds, keeping default handling
 * otherwise.
 */
#include "stop_signal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

namespace vermix::wayland {

int OpenStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    const int fd = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return -1;
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    return fd;
}

bool StopAsked(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace vermix::wayland
