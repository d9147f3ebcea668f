#pragma once
// What the tracker reports of the system in the tests' set-up (TrackerHome), as each system's
// tests expect it: posix/system_facts.cpp and win32/system_facts.cpp.

#include <string>

namespace analytics_test {

struct SystemFacts {
  std::string os;               // $os and pw_app_platform
  std::string osVersion;        // $os_version
  std::string userAgent;        // the whole User-Agent text
  int screenWidth = 0;          // $screen_width and $screen_height
  int screenHeight = 0;
  std::string executableSuffix; // after a program's name in pw_app_store
};

SystemFacts ExpectedSystemFacts();

}  // namespace analytics_test
