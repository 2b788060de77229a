// Whether the display is on, as the system's power-setting broadcasts say.
// A saver keeps stepping and drawing onto a screen the power plan has turned
// off unless it listens; these rules say which setting to listen for and how
// to read a broadcast, apart from the system so that they are tested natively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vermix {

// A GUID as it lies in memory: Data1, Data2 and Data3 little-endian, then
// Data4's eight bytes.
using GuidBytes = std::array<std::uint8_t, 16>;

// The setting that reports the console display's state (0 off, 1 on,
// 2 dimmed), from Windows 8 on.
extern const GuidBytes kConsoleDisplayState;
// The older setting that reports whether the monitors are on (0 off, 1 on),
// from Windows Vista; deprecated after 7 in favour of the one above.
extern const GuidBytes kMonitorPowerOn;

// The setting to register for on a Windows of this version, or null where
// there is none (before Vista: the saver runs as it always did).
const GuidBytes* DisplaySettingFor(unsigned major, unsigned minor);

enum class DisplayPower { Unknown, Off, On };

// What one power-setting broadcast says about the display: Off only for a
// known display setting whose value is 0; On for any other value of one
// (dimmed is on: the picture is still seen), so that an unexpected value
// never leaves the saver stopped; Unknown for another setting, or for data
// too short to hold the value.
DisplayPower ReadDisplayPower(const GuidBytes& setting, const std::uint8_t* data, std::size_t length);

}  // namespace vermix
