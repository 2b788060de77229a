// The browser's localStorage as the saver's registry: the three options
// are kept under the registry's key path, each as the decimal word the
// registry would hold, and read back through the same rules as on Windows
// (settings_store). A browser that refuses storage (private windows, a
// page from disk in some browsers) reads as a missing key: the defaults.
#pragma once

#include "saver/settings_store.h"

namespace vermix::web {

struct LocalStorageRegistry final : Registry {
    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override;
    std::unique_ptr<RegistryKey> CreateForWrite(const char* path) override;
};

}  // namespace vermix::web
