// An argument vector from fuzz bytes: the arguments after the program name,
// separated by NUL bytes, as the kernel hands them to main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vermix::fuzz {

inline std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size == 0) return args;
    args.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    return args;
}

}  // namespace vermix::fuzz
