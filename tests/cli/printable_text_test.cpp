/*
 * Feeds PrintableText pairs of raw and expected text: control bytes become backslash escapes,
 * while printable text, backslashes and UTF-8 bytes come back unchanged.
 */
#include "cli/printable_text.h"

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(PrintableText, EscapesControlCharactersOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain name.png", "plain name.png"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\r", "tab\\there\\r"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"C:\\Windows\\caf\xc3\xa9", "C:\\Windows\\caf\xc3\xa9"},  // backslashes and UTF-8 stay
    };
    for (const auto& [text, printable] : cases) EXPECT_EQ(PrintableText(text), printable);
}

}  // namespace
}  // namespace vermix
