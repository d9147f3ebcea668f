/*
 * Builds a TestBehaviour from environment variables named by a program prefix plus a fixed suffix,
 * reading each variable once. Unset variables leave the struct's defaults, except LINE_END, which
 * is always assigned. Numbers are read as base-10 long long and cast to the field's type; a
 * malformed one is reported on stderr and leaves the field alone. Flags count as on for any value
 * but empty or "0".
 */
#include "tools/sample-package/test_behaviour.h"

#include <cstdlib>
#include <cstdio>

#include "tools/sample-package/process.h"

namespace SamplePackage {
namespace {

// A number from the environment; a malformed one is reported and ignored rather than guessed.
template <typename Number>
void ReadNumber(const std::string& prefix, const char* name, Number* out) {
  // strtoll accepts leading white space and a sign, but trailing text such as "10ms" fails because
  // `end` must reach the terminator.
  const std::optional<std::string> text = PrefixedVariable(prefix, name);
  if (!text) return;
  char* end = nullptr;
  const long long value = std::strtoll(text->c_str(), &end, 10);
  if (text->empty() || *end != '\0') {
    std::fprintf(stderr, "ignoring %s%s=%s: not a number\n", prefix.c_str(), name, text->c_str());
    return;
  }
  *out = static_cast<Number>(value);
}

// The optional is set whenever the variable exists. When its text is malformed, ReadNumber leaves
// `value` at zero, so HANG_AFTER=abc yields a hangAfter of 0.
template <typename Number>
void ReadOptionalNumber(const std::string& prefix, const char* name, std::optional<Number>* out) {
  if (!PrefixedVariable(prefix, name)) return;
  Number value{};
  ReadNumber(prefix, name, &value);
  *out = value;
}

// Only empty and "0" mean off; "false" or "no" turn the flag on.
bool ReadFlag(const std::string& prefix, const char* name) {
  const std::optional<std::string> text = PrefixedVariable(prefix, name);
  return text && !text->empty() && *text != "0";
}

// LINE_END's name of a line end; anything else ends lines as this system's console programs do.
std::string LineEnd(const std::string& name) {
  // Names are case-sensitive. With LINE_END unset, the empty name lands on kNativeLineEnd, which
  // replaces the struct's "\n" default.
  if (name == "LF") return "\n";
  if (name == "CRLF") return "\r\n";
  if (name == "CRCRLF") return "\r\r\n";
  return kNativeLineEnd;
}

}  // namespace

std::optional<std::string> PrefixedVariable(const std::string& prefix, const char* name) {
  return EnvironmentVariable(prefix + name);
}

TestBehaviour TestBehaviour::FromEnvironment(const std::string& prefix) {
  TestBehaviour b;
  b.argvFile = PrefixedVariable(prefix, "ARGV_FILE").value_or("");
  ReadOptionalNumber(prefix, "SILENT_EXIT", &b.silentExit);
  b.fail = ReadFlag(prefix, "FAIL");
  b.error = PrefixedVariable(prefix, "ERROR");
  // The "UTF8" default is a name with no digits, which the protocol writer treats as no
  // conversion.
  b.encode = PrefixedVariable(prefix, "ENCODE").value_or("UTF8");
  ReadNumber(prefix, "SPLIT_WRITES", &b.splitWrites);
  ReadNumber(prefix, "SPLIT_PAUSE_MS", &b.splitPauseMs);
  b.splitCharacter = ReadFlag(prefix, "SPLIT_CHAR");
  ReadNumber(prefix, "LONG_VALUE", &b.longValue);
  b.extraLines = PrefixedVariable(prefix, "LINES").value_or("");
  ReadNumber(prefix, "FLOOD_STDOUT", &b.floodStdout);
  ReadNumber(prefix, "FLOOD_STDERR", &b.floodStderr);
  ReadNumber(prefix, "AFTER_VERDICT", &b.afterVerdict);
  ReadOptionalNumber(prefix, "HANG_AFTER", &b.hangAfter);
  ReadNumber(prefix, "PROGRESS_PAUSE_MS", &b.progressPauseMs);
  ReadOptionalNumber(prefix, "EXIT_CODE", &b.exitCode);
  b.lineEnd = LineEnd(PrefixedVariable(prefix, "LINE_END").value_or(""));
  b.afterLines = PrefixedVariable(prefix, "AFTER_LINES").value_or("");
  ReadNumber(prefix, "AFTER_PAUSE_MS", &b.afterPauseMs);
  b.backgroundHolder = PrefixedVariable(prefix, "BACKGROUND_HOLDER").value_or("");
  ReadNumber(prefix, "HOLDER_MS", &b.holderMs);
  ReadNumber(prefix, "LINGER_MS", &b.lingerMs);
  b.exitMarker = PrefixedVariable(prefix, "EXIT_MARKER").value_or("");
  return b;
}

}  // namespace SamplePackage
