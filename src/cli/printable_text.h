// Text from outside (an argument, a file name, an environment variable) put
// into a message: control characters are written as escapes, so that an
// error stays on one line and cannot play tricks on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace vermix {

inline std::string PrintableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\n') {
            printable += "\\n";
        } else if (c == '\t') {
            printable += "\\t";
        } else if (c == '\r') {
            printable += "\\r";
        } else if (code < 0x20 || code == 0x7F) {
            printable += "\\x";
            printable += kHex[code >> 4];
            printable += kHex[code & 0xF];
        } else {
            printable += c;
        }
    }
    return printable;
}

// The text between two `quote` characters, escaped as above.
inline std::string QuotedText(std::string_view text, char quote) {
    std::string quoted(1, quote);
    quoted += PrintableText(text);
    quoted += quote;
    return quoted;
}

}  // namespace vermix
