/*
 * Lays out one option's line of a usage text: the synopsis padded out to a column, with each
 * further help line indented to where the first began.
 */
#include "cli/option_table.h"

#include <algorithm>

namespace vermix::cli {

std::string UsageLine(std::string_view synopsis, std::string_view help, std::size_t column) {
    std::string line = "  ";
    line += synopsis;
    // At least one space always follows the synopsis.
    line.resize(2 + std::max(synopsis.size() + 1, column), ' ');
    const std::size_t indent = line.size();
    for (std::size_t start = 0;;) {
        const std::size_t end = help.find('\n', start);
        line += help.substr(start, end - start);
        line += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
        line.append(indent, ' ');
    }
    return line;
}

}  // namespace vermix::cli
