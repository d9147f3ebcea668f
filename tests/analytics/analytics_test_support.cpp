/*
 * Shared helpers for the analytics tests. A global environment fixes the time zone and brings
 * libcurl up before the first test and down after the last. ScratchFolder makes a uniquely named
 * temp folder and removes it when destroyed, and whole files are read and written in binary mode.
 */
#include "tests/analytics/analytics_test_support.h"

#include "platform/curl_library.h"
#include "tests/support/environment_variables.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace analytics_test {
namespace {

// Every analytics test program shares these process-wide conditions: date-times are written in
// local time, so the zone is fixed; libcurl is initialised once, as the installer's entry does.
class AnalyticsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    TestSupport::SetEnvironmentValue("TZ", "UTC");
    // The C runtime rereads TZ only here, so the zone must be set before this call.
    tzset();
    curl_global_init(CURL_GLOBAL_ALL);
  }
  void TearDown() override { curl_global_cleanup(); }
};

// Registered during static initialisation; Google Test takes ownership of the environment.
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new AnalyticsEnvironment);

}  // namespace

ScratchFolder::ScratchFolder() {
  std::random_device random;
  // Two random draws in the name keep parallel test runs from sharing a folder.
  path_ = std::filesystem::temp_directory_path() / ("qv-analytics-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  // An unopened file gives an empty string.
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  // Binary mode keeps any "\r" at a line's end, since getline strips only "\n".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace analytics_test
