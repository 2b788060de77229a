// The saver's command line: arbitrary bytes after the program name, through
// the splitting into arguments, the 16-byte first-argument buffer and the
// run-time integer conversion of the window handle.
#include <cstdint>
#include <limits>
#include <string>

#include "saver/command_line.h"
#include "require.h"

using vermix::fuzz::Require;

namespace {

constexpr std::intptr_t kForeground = 0x0BADF00D;

bool FitsHandle(std::intptr_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As Windows passes it: the quoted program path, a blank, then the rest.
    std::string line = "\"C:\\WINDOWS\\vermix2001.scr\" ";
    line.append(reinterpret_cast<const char*>(data), size);

    int asked = 0;
    const vermix::StartupValues values = vermix::ParseSaverCommandLine(line, [&] {
        ++asked;
        return kForeground;
    });

    using vermix::RunMode;
    Require(values.mode <= RunMode::Saver, "the run mode is one of the five");
    Require(values.preview == (values.mode == RunMode::Preview), "the preview flag is set in Preview only");
    Require(asked <= 1, "the foreground window is asked for at most once");
    Require(asked == 0 || values.mode == RunMode::Configure, "only Configure asks for the foreground window");
    if (asked == 1) Require(values.parentWindow == kForeground, "Configure without a handle is owned by the foreground");
    if (values.mode == RunMode::Saver || values.mode == RunMode::None)
        Require(values.parentWindow == 0, "Saver and None have no parent window");
    else if (asked == 0)
        Require(FitsHandle(values.parentWindow), "a handle from the command line is a 32-bit value");

    const std::vector<std::string> arguments = vermix::SplitArguments(line);
    Require(!arguments.empty() && arguments[0] == "C:\\WINDOWS\\vermix2001.scr", "the program name is one argument");
    for (const std::string& argument : arguments) {
        Require(argument.size() <= vermix::kMaxArgumentLength, "an argument is cut at 4096 characters");
        Require(argument.find('\0') == std::string::npos, "a NUL ends the line");
        // What converts reads back the same when written out plainly.
        if (const auto value = vermix::ConvertInteger(argument)) {
            Require(vermix::ConvertInteger(std::to_string(*value)) == value, "a converted handle reads back");
        }
    }
    // No argument: the settings dialog, owned by no window.
    if (arguments.size() == 1) Require(values.mode == RunMode::Configure && values.parentWindow == 0 && asked == 0,
                                       "no argument opens the settings dialog without an owner");
    return 0;
}
