// Table-driven tests name and print each case by its label.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vermix::testing {

template <typename Case>
std::string LabelName(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace vermix::testing
