#include "tests/analytics/system_facts.h"

namespace analytics_test {

// The tests run in the prefix scripts/wine-session makes: Wine's default, which says Windows 7
// (6.1.7601) and is 64-bit (the 32-bit tests run as WOW64 programs), on the session's
// 1280x1024 display.
SystemFacts ExpectedSystemFacts() { return {"Windows", "7", "Mozilla/5.0(Windows 7; Win64;)", 1280, 1024, ".exe"}; }

}  // namespace analytics_test
