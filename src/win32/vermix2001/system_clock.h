// The seed's clock on Windows: the UTC time of day.
#pragma once

#include <windows.h>

#include "core/random.h"

struct SystemClock final : vermix::Clock {
    std::uint32_t MillisecondsOfDay() override {
        SYSTEMTIME now{};
        GetSystemTime(&now);
        return vermix::MillisecondsOfDay(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    }
};
