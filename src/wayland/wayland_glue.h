// Small pieces every file of vermix-wayland that talks the Wayland protocol
// uses: a listener entry for events of no interest, and memory shared with
// the compositor.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace vermix::wayland {

// A listener's entry for an event the program has no use for.
template <typename F>
struct Ignore;
template <typename... A>
struct Ignore<void (*)(A...)> {
    static void Call(A...) {}
};

// Memory the compositor maps too: an anonymous file and its mapping.
struct SharedMemory {
    int fd = -1;
    void* data = MAP_FAILED;
    std::size_t size = 0;

    bool Make(std::size_t bytes) {
        fd = memfd_create("vermix-wayland", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
        data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        size = bytes;
        return data != MAP_FAILED;
    }
    void Free() {
        if (data != MAP_FAILED) munmap(data, size);
        if (fd >= 0) close(fd);
        fd = -1;
        data = MAP_FAILED;
        size = 0;
    }
};

}  // namespace vermix::wayland
