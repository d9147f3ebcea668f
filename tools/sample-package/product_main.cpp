// The sample product (installed as Quorvane.exe): shows nothing, notes in product-runs.log beside
// itself that it ran (process id, working folder, arguments), and exits after a moment
// (QV_PRODUCT_LINGER_MS, default 300).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/thread_identity.h"
#include "tools/sample-package/install_layout.h"
#include "tools/sample-package/process.h"

int main(int argc, char** argv) {
  using namespace SamplePackage;
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::error_code ec;
  const std::filesystem::path self = PathFromUtf8(Platform::WideToUtf8(Platform::ModuleFileName()));
  const std::filesystem::path folder = self.empty() ? std::filesystem::current_path(ec) : self.parent_path();
  {
    std::ofstream log(folder / kProductRunLog, std::ios::app);
    log << "started pid=" << Platform::CurrentProcessId() << " cwd=" << Utf8Of(std::filesystem::current_path(ec)) << " args=";
    for (size_t i = 1; i < arguments.size(); ++i) log << (i > 1 ? " " : "") << arguments[i];
    log << "\n";
  }
  const char* linger = std::getenv("QV_PRODUCT_LINGER_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(linger ? std::atoi(linger) : 300));
  return 0;
}
