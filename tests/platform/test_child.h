#pragma once
// The helper program platform_test_child, started as a real child process with three pipes (see
// platform_test_child.cpp for what it can be told to do).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/pipe.h"

namespace PlatformTest {

// The helper program's full path: beside the running test program.
std::wstring HelperProgram();

class HelperChild {
 public:
  HelperChild() = default;
  ~HelperChild();
  HelperChild(const HelperChild&) = delete;
  HelperChild& operator=(const HelperChild&) = delete;

  // Starts the helper with `arguments` after its path; false when it could not be started.
  bool Start(const std::vector<std::wstring>& arguments);
  // One line of its standard output without the line end; empty at the end of the output.
  std::string ReadLine();
  // Everything it writes to its standard error until the stream ends.
  std::string ReadAllErrors();
  // Ends its standard input.
  void CloseInput();
  // Waits for it to end and gives its exit code.
  uint32_t Wait();

  Platform::ChildProcess& process() { return child_; }
  Platform::NativeHandle OutputEnd() const { return outputRead_; }
  Platform::NativeHandle ErrorEnd() const { return errorRead_; }

 private:
  Platform::ChildProcess child_;
  Platform::NativeHandle inputWrite_ = Platform::kInvalidHandle;
  Platform::NativeHandle outputRead_ = Platform::kInvalidHandle;
  Platform::NativeHandle errorRead_ = Platform::kInvalidHandle;
  std::string pending_;  // output read past the last line handed out
};

}  // namespace PlatformTest
