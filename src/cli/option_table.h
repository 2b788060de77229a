// The options a tool knows, as a table: a name, what it stands for, the
// name of the value that follows it and one line of help. Each tool keeps
// its own table and applies the values in one switch over the ids; its
// usage text (and its manual page's option list, where one is made) is
// written from the table, so an option is added in two places that sit
// side by side.
//
// Names are written without their dashes ("seed"): how many a tool puts in
// front ("-seed", "--seed") is the tool's own syntax.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vermix::cli {

template <typename Id>
struct OptionEntry {
    std::string_view name;
    Id id;
    const char* valueName;  // as the usage names the value ("MS"); null: no value follows
    const char* help;       // the usage's text; "\n" starts a further line; null: not listed
};

// The entry for `name`, or null.
template <typename Id, std::size_t N>
constexpr const OptionEntry<Id>* FindOption(const OptionEntry<Id> (&table)[N], std::string_view name) {
    for (const OptionEntry<Id>& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The option as the usage writes it: its dashes, its name and its value's
// name ("--seed MS").
template <typename Id>
std::string Synopsis(const OptionEntry<Id>& entry, std::string_view dashes) {
    std::string synopsis(dashes);
    synopsis += entry.name;
    if (entry.valueName) {
        synopsis += ' ';
        synopsis += entry.valueName;
    }
    return synopsis;
}

// One option of a usage text: indented two spaces, the synopsis, its help
// from `column` on (further on a longer synopsis) and the help's further
// lines lined up under its first. Ends with a newline.
std::string UsageLine(std::string_view synopsis, std::string_view help, std::size_t column);

}  // namespace vermix::cli
