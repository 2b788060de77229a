// The saver's command line: how the operating system's display settings say
// what to do (run the saver, draw a preview, show the settings or the
// password change), read the way the original run-time read its arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vermix {

enum class RunMode : std::uint8_t { None = 0, Configure = 1, ChangePassword = 2, Preview = 3, Saver = 4 };

struct StartupValues {
    RunMode mode = RunMode::None;
    // A window handle as a number (a 32-bit handle, sign-extended), or 0.
    std::intptr_t parentWindow = 0;
    bool preview = false;
};

// Longest argument kept; the rest of a longer one is dropped.
constexpr std::size_t kMaxArgumentLength = 4096;
// The first argument is looked at through a zero-filled buffer of this size.
constexpr std::size_t kFirstArgumentBuffer = 16;

// Splits a whole command line, program name first. Characters with codes 1
// to 32 separate arguments; a double-quoted stretch stays in one argument
// without its quotes; pairs of double quotes in front of an argument are
// skipped; a NUL ends the line.
std::vector<std::string> SplitArguments(std::string_view commandLine);

// The run-time integer conversion: blanks in front, then an optional sign and
// decimal digits within the signed 32-bit range, or (without a sign) up to 8
// significant hexadecimal digits after "$", "x", "X", "0x" or "0X". Anything
// that does not convert completely gives nullopt.
std::optional<std::int32_t> ConvertInteger(std::string_view text);

// Where the Configure mode's owner comes from when no handle is given.
using ForegroundWindowFn = std::function<std::intptr_t()>;

// Reads the run mode, parent window and preview flag from a whole command
// line (program name first). `foregroundWindow` is asked only for /c without
// a usable handle.
StartupValues ParseSaverCommandLine(std::string_view commandLine, const ForegroundWindowFn& foregroundWindow);

}  // namespace vermix
