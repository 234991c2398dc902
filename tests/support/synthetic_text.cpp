#include "tests/support/synthetic_parts.h"

namespace velmora::testkit::synthetic_parts {

void addTextFiles(Files& files) { (void)files; }

}  // namespace velmora::testkit::synthetic_parts
