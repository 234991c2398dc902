#include "tests/support/synthetic_parts.h"

namespace velmora::testkit::synthetic_parts {

void addCrowdFiles(Files& files) { (void)files; }

}  // namespace velmora::testkit::synthetic_parts
