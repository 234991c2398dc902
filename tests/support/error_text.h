#pragma once

#include <string>

#include "core/result.h"

namespace velmora::testkit {

// A reader's error message, or "(parsed)" when it succeeded, so that a table of cases can
// compare one string per case.
template <typename T>
std::string errorOf(const Result<T>& result) {
    return result.ok() ? std::string("(parsed)") : result.error().message;
}

}  // namespace velmora::testkit
