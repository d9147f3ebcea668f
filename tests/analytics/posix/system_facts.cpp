#include "tests/analytics/system_facts.h"

#include <sys/utsname.h>

#include "platform/codepage.h"
#include "platform/device_info.h"

namespace analytics_test {

// The version is the distribution's, which differs from machine to machine (the platform tests
// check how it is found); no display is reachable (TrackerHome unsets DISPLAY).
SystemFacts ExpectedSystemFacts() {
  utsname names{};
  ::uname(&names);
  const std::string version = Platform::WideToUtf8(Platform::DeviceInfo::OperatingSystemVersion());
  const std::string width = std::string(names.machine).find("64") != std::string::npos ? "64" : "32";
  return {"Linux", version, "Mozilla/5.0(Linux " + version + "; Linux" + width + ";)", 0, 0, ""};
}

}  // namespace analytics_test
