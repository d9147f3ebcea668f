/*
 * Runs the helper program as a real child process whose standard input, output and error are
 * pipes. Start creates the three pipes, passes the child's ends to ChildProcess::Start and then
 * closes them here, so the parent's reads end once the child is gone. The parent keeps the input's
 * write end and the two read ends as members. ReadLine keeps bytes read past a line in `pending_`
 * between calls. The destructor closes input, waits for a started child, then closes the read
 * ends.
 */
#include "tests/platform/test_child.h"

#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace PlatformTest {

// The separator is the character just after the directory part of our own path: for
// "C:\t\tests.exe" with folder "C:\t" it is self[4], the backslash. '/' is used when DirectoryOf
// gives back the whole path.
std::wstring HelperProgram() {
  const std::wstring self = Platform::ModuleFileName();
  const std::wstring folder = Platform::DirectoryOf(self);
  // The separator the system used in our own path.
  const wchar_t separator = self.size() > folder.size() ? self[folder.size()] : L'/';
  return folder + separator + QV_TEST_CHILD_NAME;
}

HelperChild::~HelperChild() {
  // Closing input first lets a child that reads until its input ends finish, so the Wait below can
  // return.
  CloseInput();
  if (child_.IsStarted()) child_.Wait();
  Platform::CloseNativeHandle(outputRead_);
  Platform::CloseNativeHandle(errorRead_);
}

bool HelperChild::Start(const std::vector<std::wstring>& arguments) {
  Platform::NativeHandle inputRead, outputWrite, errorWrite;
  // Only the parent's ends become members; the child's ends stay locals and are closed below,
  // whether or not the start succeeded.
  if (!Platform::CreatePipe(inputRead, inputWrite_)) return false;
  if (!Platform::CreatePipe(outputRead_, outputWrite)) return false;
  if (!Platform::CreatePipe(errorRead_, errorWrite)) return false;
  std::vector<std::wstring> line{HelperProgram()};
  line.insert(line.end(), arguments.begin(), arguments.end());
  const bool started = child_.Start(Platform::JoinCommandLine(line), {inputRead, outputWrite, errorWrite});
  // The child's ends are the child's now: the pipes break once it is gone.
  Platform::CloseNativeHandle(inputRead);
  Platform::CloseNativeHandle(outputWrite);
  Platform::CloseNativeHandle(errorWrite);
  return started;
}

// Hands out the first complete line in `pending_`, otherwise reads up to 4096 more bytes and tries
// again. With pending "held\r\nrest" it returns "held" and keeps "rest". When a read fails, it
// returns whatever is left and empties `pending_`, so a last line without '\n' still comes out and
// the next call gives "".
std::string HelperChild::ReadLine() {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows text stream
      return line;
    }
    char buffer[4096];
    size_t got = 0;
    if (!Platform::ReadPipe(outputRead_, buffer, sizeof(buffer), got)) {
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
    pending_.append(buffer, got);
  }
}

std::string HelperChild::ReadAllErrors() {
  std::string all;
  char buffer[4096];
  size_t got = 0;
  while (Platform::ReadPipe(errorRead_, buffer, sizeof(buffer), got)) all.append(buffer, got);
  return all;
}

void HelperChild::CloseInput() { Platform::CloseNativeHandle(inputWrite_); }

uint32_t HelperChild::Wait() {
  // Preset so that the value returned when GetExitCode fails is kStillActive.
  uint32_t code = Platform::kStillActive;
  child_.Wait();
  child_.GetExitCode(code);
  return code;
}

}  // namespace PlatformTest
