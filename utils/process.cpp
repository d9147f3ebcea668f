/*
 * Combines a Platform::ChildProcess with three Pipe objects so that one thread can start a child
 * with redirected streams and read its output. CreatePipes must run before Start. Start gives the
 * child one end of each pipe and closes those ends here. Every later wait passes ErrorDrain, so
 * error-stream bytes are gathered into errorOutput_ meanwhile and trimmed to the newest
 * kErrorOutputKept; TakeErrorOutput empties that buffer.
 */
#include "utils/process.h"

#include <algorithm>

#include "utils/exception.h"

namespace Utils {

void Process::CreatePipes() {
  error_.Create();
  output_.Create();
  input_.Create();
}

void Process::Start(const std::wstring& commandLine) {
  // Refused rather than cut: a cut command line would run the program with other arguments.
  if (commandLine.size() >= kCommandLineCapacity) throw Exception();
  // One child per object, even after it has ended.
  if (child_.IsStarted()) throw Exception();
  // These are exactly the ends handed to the child; an invalid one means CreatePipes has not
  // succeeded.
  if (error_.WriteEnd() == Platform::kInvalidHandle || output_.WriteEnd() == Platform::kInvalidHandle ||
      input_.ReadEnd() == Platform::kInvalidHandle)
    throw Exception();
  // Zero-filling first, together with the size check above, guarantees at least one terminating
  // L'\0' after the copy.
  std::fill(std::begin(commandLine_), std::end(commandLine_), L'\0');
  std::copy(commandLine.begin(), commandLine.end(), commandLine_);

  Platform::ChildStreams streams;
  streams.input = input_.ReadEnd();
  streams.output = output_.WriteEnd();
  streams.error = error_.WriteEnd();
  if (!child_.Start(commandLine_, streams)) throw Exception();
  // These ends belong to the child now. Closing them here is what lets the output pipe break once
  // the child, and whatever it started with the stream, has exited.
  output_.CloseWriteEnd();
  error_.CloseWriteEnd();
  input_.CloseReadEnd();
}

bool Process::ReadOutput(void* buffer, size_t size, size_t& bytesRead) {
  const Platform::PipeDrain drain = ErrorDrain();
  return Platform::ReadPipe(output_.ReadEnd(), buffer, size, bytesRead, &drain);
}

Process::OutputRead Process::ReadOutputWhileRunning(void* buffer, size_t size, size_t& bytesRead) {
  bytesRead = 0;
  const Platform::PipeDrain drain = ErrorDrain();
  switch (child_.WaitForOutputOrExit(output_.ReadEnd(), &drain)) {
    case Platform::ChildWait::OutputReady:
      // A failed read is reported as Closed.
      return Platform::ReadPipe(output_.ReadEnd(), buffer, size, bytesRead) ? OutputRead::Bytes : OutputRead::Closed;
    case Platform::ChildWait::Exited:
      return OutputRead::ChildExited;
    // A failed wait also falls through to Closed.
    case Platform::ChildWait::Failed:
      break;
  }
  return OutputRead::Closed;
}

size_t Process::ReadOutputNow(void* buffer, size_t size) {
  return Platform::ReadPipeNow(output_.ReadEnd(), buffer, size);
}

bool Process::WriteInput(const void* data, size_t size, size_t& written) {
  return Platform::WritePipe(input_.WriteEnd(), data, size, written);
}

std::string Process::TakeErrorOutput() {
  char buffer[16384];
  // Bounded: a program the child left in the background may keep writing to the stream.
  size_t taken = 0;
  // Reads 16 KiB at a time until nothing is waiting or kErrorOutputTaken bytes have been read.
  // Each chunk passes through KeepErrorOutput, so only the newest kErrorOutputKept bytes survive.
  while (taken < kErrorOutputTaken) {
    const size_t got = Platform::ReadPipeNow(error_.ReadEnd(), buffer, sizeof(buffer));
    if (got == 0) break;
    KeepErrorOutput(std::string_view(buffer, got));
    taken += got;
  }
  std::string error;
  // The swap leaves errorOutput_ empty, so the next call returns only newer bytes.
  error.swap(errorOutput_);
  return error;
}

bool Process::GetExitCode(uint32_t& code) { return child_.GetExitCode(code); }

bool Process::Wait() {
  const Platform::PipeDrain drain = ErrorDrain();
  return child_.Wait(&drain);
}

bool Process::Kill() { return child_.Terminate(); }

void Process::Close() {
  child_.Close();
  error_.Close();
  output_.Close();
  input_.Close();
  errorOutput_.clear();
}

Platform::PipeDrain Process::ErrorDrain() {
  Platform::PipeDrain drain;
  drain.readEnd = error_.ReadEnd();
  // Captures `this`; the drain is used only during the call that builds it.
  drain.sink = [this](std::string_view bytes) { KeepErrorOutput(bytes); };
  return drain;
}

void Process::KeepErrorOutput(std::string_view bytes) {
  errorOutput_.append(bytes);
  // Drops the oldest bytes: at 70000 bytes it erases 70000 − 65536 = 4464 from the front.
  if (errorOutput_.size() > kErrorOutputKept) errorOutput_.erase(0, errorOutput_.size() - kErrorOutputKept);
}

}  // namespace Utils
