#pragma once

// The reason a GPU or window test skips. Such a test skips where no display, window or GPU
// device can be had; on CI one always can, and CI counts every skipped case (VELMORA_SKIP_LOG,
// tests/support/skip_log.cpp), so a skip there fails the run.
//
//     if (!device) GTEST_SKIP() << testkit::gpuSkip("no GPU device: ", SDL_GetError());

#include <sstream>
#include <string>

namespace velmora::testkit {

// The skip message made of `parts`.
template <typename... Parts>
std::string gpuSkip(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

}  // namespace velmora::testkit
