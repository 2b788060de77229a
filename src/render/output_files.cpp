#include "output_files.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vermix::render {
namespace {

// Temporary files to remove if the run is interrupted (Ctrl-C on a long
// render). A signal handler reaches nothing but process-wide storage and may
// only call async-signal-safe functions, hence fixed arrays of names.
constexpr int kCleanupSlots = 8;
struct InterruptCleanup {
    char paths[kCleanupSlots][PATH_MAX] = {};
    volatile sig_atomic_t used[kCleanupSlots] = {};
};
InterruptCleanup interruptCleanup;

extern "C" void RemoveTemporariesAndDie(int signalNumber) {
    for (int i = 0; i < kCleanupSlots; ++i)
        if (interruptCleanup.used[i]) ::unlink(interruptCleanup.paths[i]);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void InstallInterruptCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal that the caller ignores (nohup) stays ignored.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int TrackTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kCleanupSlots; ++i)
        if (!interruptCleanup.used[i]) {
            std::memcpy(interruptCleanup.paths[i], path.c_str(), path.size() + 1);
            interruptCleanup.used[i] = 1;
            return i;
        }
    return -1;
}

void UntrackTemporary(int& slot) {
    if (slot >= 0) interruptCleanup.used[slot] = 0;
    slot = -1;
}

std::string Describe(const PendingOutput& output, int error) {
    return "cannot write " + output.flag + " '" + output.path + "': " + std::strerror(error);
}

void Discard(PendingOutput& output) {
    if (output.file != nullptr) {
        std::fclose(output.file);
        output.file = nullptr;
    }
    if (!output.tempPath.empty()) {
        ::unlink(output.tempPath.c_str());
        output.tempPath.clear();
    }
    UntrackTemporary(output.cleanupSlot);
}

mode_t CreationMode() {
    // mkstemp makes owner-only files; a finished output gets the mode any
    // new file would get under the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputSet::~OutputSet() {
    if (committed) return;
    for (PendingOutput& output : outputs) Discard(output);
}

std::string OpenOutput(OutputSet& set, const std::string& flag, const std::string& path) {
    PendingOutput output{flag, path, {}, nullptr};
    std::filesystem::path destination(path);
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return Describe(output, EISDIR);
        // A device or a pipe cannot be replaced by renaming a file over it
        // (and replacing /dev/null would be a disaster).
        if (!S_ISREG(existing.st_mode)) return "cannot write " + flag + " '" + path + "': not a regular file";
        // Through a symbolic link the file it points at is replaced, not
        // the link.
        std::error_code ignored;
        if (std::filesystem::is_symlink(destination, ignored)) destination = std::filesystem::canonical(destination, ignored);
    }

    std::filesystem::path directory = destination.parent_path();
    if (directory.empty()) directory = ".";
    // Hidden, beside the destination so that the final rename stays on one
    // file system.
    std::string hiddenName(".");
    hiddenName.append(destination.filename().string()).append(".XXXXXX");
    std::string name = (directory / hiddenName).string();
    InstallInterruptCleanup();
    // An interrupt between creating the file and tracking it would leave it
    // behind: hold signals back until it is tracked.
    sigset_t all, previousMask;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previousMask);
    const int fd = ::mkstemp(name.data());
    const int createError = errno;
    if (fd >= 0) output.cleanupSlot = TrackTemporary(name);
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (fd < 0) return Describe(output, createError);
    output.tempPath = name;
    output.path = destination.string();
    ::fchmod(fd, CreationMode());
    output.file = ::fdopen(fd, "wb");
    if (output.file == nullptr) {
        const int error = errno;
        ::close(fd);
        Discard(output);
        return Describe(output, error);
    }
    set.outputs.push_back(std::move(output));
    return {};
}

std::string CommitOutputs(OutputSet& set) {
    for (PendingOutput& output : set.outputs) {
        std::FILE* file = output.file;
        output.file = nullptr;
        // A full disk may only show when the buffered data is flushed or
        // synced; the file must be known complete before it replaces
        // anything.
        int error = 0;
        if (std::fflush(file) != 0)
            error = errno;
        else if (::fsync(::fileno(file)) != 0)
            error = errno;
        if (std::fclose(file) != 0 && error == 0) error = errno;
        if (error != 0) return Describe(output, error);
    }
    for (std::size_t i = 0; i < set.outputs.size(); ++i) {
        PendingOutput& output = set.outputs[i];
        if (std::rename(output.tempPath.c_str(), output.path.c_str()) != 0) {
            const int error = errno;
            for (std::size_t j = 0; j < i; ++j) ::unlink(set.outputs[j].path.c_str());
            return Describe(output, error);
        }
        output.tempPath.clear();
        UntrackTemporary(output.cleanupSlot);
    }
    set.committed = true;
    return {};
}

const char* WriteFailure() { return errno != 0 ? std::strerror(errno) : "write failed"; }

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code errorA, errorB;
    const auto canonicalA = std::filesystem::weakly_canonical(a, errorA);
    const auto canonicalB = std::filesystem::weakly_canonical(b, errorB);
    if (errorA || errorB) return a == b;
    return canonicalA == canonicalB;
}

}  // namespace vermix::render
