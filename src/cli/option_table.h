// The options a tool knows, as a table: a name, what it stands for and
// whether a value follows. Each tool keeps its own table and applies the
// values in one switch over the ids, so an option is added in two places
// that sit side by side.
#pragma once

#include <string_view>

namespace vermix::cli {

template <typename Id>
struct OptionEntry {
    std::string_view name;
    Id id;
    bool takesValue;
};

// The entry for `name`, or null.
template <typename Id, std::size_t N>
constexpr const OptionEntry<Id>* FindOption(const OptionEntry<Id> (&table)[N], std::string_view name) {
    for (const OptionEntry<Id>& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace vermix::cli
