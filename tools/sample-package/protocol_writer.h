#pragma once
// The child side of the installer's progress protocol: "Key=value" lines on standard output, each
// sent with one write unless a test behaviour asks for it to be cut, in the encoding announced by
// the first line ("Encode=").

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/sample-package/test_behaviour.h"

namespace SamplePackage {

class ProtocolWriter {
 public:
  explicit ProtocolWriter(const TestBehaviour& behaviour);
  ~ProtocolWriter();
  ProtocolWriter(const ProtocolWriter&) = delete;
  ProtocolWriter& operator=(const ProtocolWriter&) = delete;

  // "Encode=<value>", then a pause: the installer applies a new encoding from its next read on,
  // so the lines after it must not arrive in the same read.
  void AnnounceEncoding();
  // `key` includes its "=" ("InstPath="); `value` is UTF-8 and is converted to the announced encoding.
  void Line(std::string_view key, std::string_view value);
  void Progress(double fraction);
  // Several lines written with one write (an error and a failure state in the same read).
  void Lines(std::string_view text);
  // The test behaviours that come before the verdict: extra lines, a long value, floods.
  void BeforeVerdict();
  // The test behaviours after the verdict: progress lines, late lines, a background holder of the
  // streams, a pause and a marker file before the exit.
  void AfterVerdict();

 private:
  void Emit(std::string text);  // text of one or more whole lines, line feeds included
  std::string Encode(std::string_view utf8);
  void HangIfDue();
  void ProgressAfterVerdict();

  const TestBehaviour& behaviour_;
  unsigned codePage_ = 0;  // the announced page the lines are converted to; 0: they stay UTF-8
  uint64_t linesWritten_ = 0;
};

void SleepMs(int milliseconds);

}  // namespace SamplePackage
