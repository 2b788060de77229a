// Output files that appear complete or not at all: each is written to a
// temporary file beside its destination and moved into place only once every
// output of the run has been written. An interrupted run (SIGINT, SIGTERM,
// SIGHUP) removes its temporary files before it dies.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vermix::render {

struct PendingOutput {
    std::string flag;  // the command-line flag that named it, for messages
    std::string path;
    std::string tempPath;
    std::FILE* file = nullptr;
    int cleanupSlot = -1;  // where an interruption finds the temporary file
};

// All outputs of one run. Whatever has not been committed when the set is
// destroyed (an error, an exception) is removed.
struct OutputSet {
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    std::vector<PendingOutput> outputs;
    bool committed = false;
};

// Checks that `path` can be written (it is not a directory, its directory
// exists and takes new files) by creating the temporary file now, before
// any work is done. Returns an error message, empty on success; on success
// the new output is the set's last.
std::string OpenOutput(OutputSet& set, const std::string& flag, const std::string& path);

// Closes every temporary file, checking that its data reached the disk, and
// renames each onto its destination. On failure nothing is left: the
// temporary files are removed and so are destinations already renamed.
std::string CommitOutputs(OutputSet& set);

// Why the write that just failed failed (a full disk, a quota): errno's
// text, or "write failed" when errno does not say.
const char* WriteFailure();

// True when the two paths name the same file, existing or not.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vermix::render
