/*
 * Writes the installer's progress protocol for the sample programs, shaped by a TestBehaviour.
 * Every protocol text passes through Emit, which counts emits for the hang trigger, rewrites line
 * ends, and may cut the text into several writes with pauses. Line and Lines first run their UTF-8
 * text through Encode, which converts it to the numbered code page chosen from the "Encode=" value
 * when the writer is built. AnnounceEncoding comes first: its line is emitted unconverted and is
 * followed by a pause. BeforeVerdict and AfterVerdict surround the caller's verdict line with the
 * behaviour's extra output, and the writer keeps a reference to that behaviour, which must outlive
 * it.
 */
#include "tools/sample-package/protocol_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/codepage.h"
#include "tools/sample-package/install_layout.h"
#include "tools/sample-package/process.h"

namespace SamplePackage {
namespace {

// Write errors are ignored: an installer that stopped reading must not make the child fail.

constexpr int kPauseAfterEncoding = 150;  // longer than the installer's pause between reads

// Builds exactly `bytes` bytes: whole 100-byte lines while they fit, then dots for the rest, so
// 250 gives two lines and 50 dots, with no final line feed.
std::string FillerLines(uint64_t bytes) {
  std::string text;
  const std::string line = "log: " + std::string(94, '.') + "\n";  // 100 bytes, no protocol key
  while (text.size() + line.size() <= bytes) text += line;
  text += std::string(bytes - text.size(), '.');
  return text;
}

// Writes 64 KiB blocks of filler, then one shorter piece for the remainder; 150000 bytes go out as
// two 65536-byte blocks and then 18928 bytes, and a remainder of 0 makes an empty last write.
void Flood(bool (*write)(std::string_view), uint64_t bytes) {
  const std::string block = FillerLines(64 * 1024);
  for (; bytes >= block.size(); bytes -= block.size()) write(block);
  write(FillerLines(bytes));
}

// Each line feed becomes `lineEnd`, so with CRLF the text "a\nb\n" goes out as "a\r\nb\r\n".
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += lineEnd;
    else
      out += c;
  }
  return out;
}

// The length of the UTF-8 sequence at the start of `text`, 0 when it does not start with one.
size_t Utf8SequenceLength(std::string_view text) {
  // `text` must not be empty; Encode only calls this with at least one byte left.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  char32_t point = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) length = 2, point = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, point = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, point = lead & 0x07;
  else return 0;
  // A sequence cut off by the end of the text counts as invalid, so Encode copies those bytes one
  // at a time.
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum for two bytes), surrogates
  // and values past U+10FFFF; the table is indexed by sequence length 2 to 4.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// The code page an "Encode=" value names for conversion: a number of a page the system converts,
// other than UTF-8's; 0 otherwise.
unsigned ConvertedCodePage(const std::string& encode) {
  // The default "UTF8" parses no digits, so `end` points at 'U' and the result is 0 without a
  // message; "65001" is also 0 silently, while "-5" or an unknown page prints the warning.
  char* end = nullptr;
  const long long page = std::strtoll(encode.c_str(), &end, 10);
  if (encode.empty() || *end != '\0' || page == 65001) return 0;
  if (page < 1 || page > 65535 || !Platform::IsKnownCodePage(static_cast<unsigned>(page))) {
    std::fprintf(stderr, "no converter for code page %s; writing UTF-8\n", encode.c_str());
    return 0;
  }
  return static_cast<unsigned>(page);
}

}  // namespace

// Zero or negative means no pause at all.
void SleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The target page is fixed here, once, from the behaviour's ENCODE value.
ProtocolWriter::ProtocolWriter(const TestBehaviour& behaviour)
    : behaviour_(behaviour), codePage_(ConvertedCodePage(behaviour.encode)) {}

ProtocolWriter::~ProtocolWriter() = default;

// The announcement goes through Emit directly, not Encode, so it always stays in its original
// bytes.
void ProtocolWriter::AnnounceEncoding() {
  Emit("Encode=" + behaviour_.encode + "\n");
  SleepMs(kPauseAfterEncoding);
}

void ProtocolWriter::Line(std::string_view key, std::string_view value) {
  Emit(Encode(std::string(key) + std::string(value) + "\n"));
}

// The pause comes before the line, so every progress line, the first included, arrives after its
// own delay; 0.1 is written as "Progress=0.100".
void ProtocolWriter::Progress(double fraction) {
  SleepMs(behaviour_.progressPauseMs);
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", fraction);
  Line("Progress=", text);
}

void ProtocolWriter::Lines(std::string_view text) { Emit(Encode(text)); }

// Order is extra lines, long message, stdout flood, stderr flood. A missing final line feed is
// added to LINES so what follows starts on its own line. Floods bypass Emit, so they are not
// counted for HANG_AFTER, not converted and not cut.
void ProtocolWriter::BeforeVerdict() {
  if (!behaviour_.extraLines.empty()) {
    std::string lines = behaviour_.extraLines;
    if (lines.back() != '\n') lines += '\n';
    Lines(lines);
  }
  if (behaviour_.longValue > 0) Line("Message=", std::string(behaviour_.longValue, 'x'));
  if (behaviour_.floodStdout > 0) Flood(WriteStandardOutput, behaviour_.floodStdout);
  if (behaviour_.floodStderr > 0) Flood(WriteStandardError, behaviour_.floodStderr);
}

// Order is progress lines, late lines after their pause, background holder, linger, then the
// marker file, so the marker appears only once everything else is done.
void ProtocolWriter::AfterVerdict() {
  ProgressAfterVerdict();
  if (!behaviour_.afterLines.empty()) {
    SleepMs(behaviour_.afterPauseMs);  // a read of its own, well after the verdict's
    std::string lines = behaviour_.afterLines;
    if (lines.back() != '\n') lines += '\n';
    Lines(lines);
  }
  if (!behaviour_.backgroundHolder.empty()) LeaveBackgroundHolder(behaviour_.backgroundHolder, behaviour_.holderMs);
  SleepMs(behaviour_.lingerMs);
  if (!behaviour_.exitMarker.empty()) std::ofstream(PathFromUtf8(behaviour_.exitMarker)) << "exiting\n";
}

// `afterVerdict` is a byte budget spent in whole 11-byte lines, and a remainder under 11 bytes is
// dropped (100 gives 9 lines). With a pause each line goes through Emit; without one, 4092-byte
// blocks of 372 lines are written straight to standard output, then single lines.
void ProtocolWriter::ProgressAfterVerdict() {
  const std::string line = "Progress=1\n";
  uint64_t left = behaviour_.afterVerdict;
  if (behaviour_.progressPauseMs > 0) {  // one line per read
    for (; left >= line.size(); left -= line.size()) {
      SleepMs(behaviour_.progressPauseMs);
      Emit(line);
    }
    return;
  }
  std::string block;
  while (block.size() + line.size() <= 4096) block += line;
  for (; left >= block.size(); left -= block.size()) WriteStandardOutput(block);
  for (; left >= line.size(); left -= line.size()) WriteStandardOutput(line);
}

// Converts the longest valid UTF-8 run, then copies one invalid byte as it is, and repeats;
// "a\xFFb" becomes converted "a", the raw 0xFF, then converted "b".
std::string ProtocolWriter::Encode(std::string_view utf8) {
  if (codePage_ == 0) return std::string(utf8);
  std::string out;
  while (!utf8.empty()) {
    size_t valid = 0;
    for (size_t length; valid < utf8.size() && (length = Utf8SequenceLength(utf8.substr(valid))) > 0;) valid += length;
    out += Platform::FromWide(Platform::Utf8ToWide(utf8.substr(0, valid)), codePage_);
    utf8.remove_prefix(valid);
    // Bytes that are not UTF-8 go out as they are.
    if (!utf8.empty()) {
      out += utf8.front();
      utf8.remove_prefix(1);
    }
  }
  return out;
}

// Counts Emit calls, not lines of text: a Lines call with several lines counts once. The check
// precedes the increment, so HANG_AFTER=2 lets two emits out and hangs on the third; 0 hangs
// before the "Encode=" line.
void ProtocolWriter::HangIfDue() {
  if (!behaviour_.hangAfter || linesWritten_ < *behaviour_.hangAfter) return;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // until killed
}

// Steps run in this order: hang check, count, line-end rewrite, then splitting. A character split
// takes precedence over SPLIT_WRITES, which still applies when the text has no byte of 0x80 or
// above.
void ProtocolWriter::Emit(std::string text) {
  HangIfDue();
  ++linesWritten_;
  if (behaviour_.lineEnd != "\n") text = WithLineEnds(text, behaviour_.lineEnd);
  if (behaviour_.splitCharacter) {
    const auto first = std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const size_t multiByte = first == text.end() ? std::string::npos : static_cast<size_t>(first - text.begin());
    if (multiByte != std::string::npos) {
      // Cut right after the character's first byte, so no encoding can decode either half alone.
      WriteStandardOutput(std::string_view(text).substr(0, multiByte + 1));
      SleepMs(behaviour_.splitPauseMs);
      WriteStandardOutput(std::string_view(text).substr(multiByte + 1));
      return;
    }
  }
  if (behaviour_.splitWrites > 0) {
    // Pieces of `splitWrites` bytes with a pause only between them; a 10-byte text with 4 goes out
    // as 4, 4 and 2 bytes.
    for (size_t at = 0; at < text.size(); at += behaviour_.splitWrites) {
      if (at > 0) SleepMs(behaviour_.splitPauseMs);
      WriteStandardOutput(std::string_view(text).substr(at, behaviour_.splitWrites));
    }
    return;
  }
  WriteStandardOutput(text);
}

}  // namespace SamplePackage
