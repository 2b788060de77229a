// The settings store's registry over the current user's Windows registry.
#pragma once

#include "saver/settings_store.h"

namespace vermix {

struct Win32Registry final : Registry {
    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override;
    std::unique_ptr<RegistryKey> CreateForWrite(const char* path) override;
};

}  // namespace vermix
