#include "app/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <regex>

#include "platform/codepage.h"
#include "platform/debug_output.h"
#include "platform/wide_format.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

// Captures what the log writes to standard error while alive.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  std::string Finish() {
    std::fflush(stderr);  // the C stream may hold what was written to it (Windows' does)
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::string out;
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file_)) > 0) out.append(buffer, n);
    std::fclose(file_);
    return out;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

namespace Outer {
struct Probe {
  static void Emit(int n) { WRITE_LOG(L"DL_TYPE=%d\r\n", n); }
  int EmitPath(const std::wstring& path) { WRITE_LOG(L"ExePath: %s", path.c_str()); return __LINE__; }
  static void EmitProgress(double share) { WRITE_LOG(L"progress:%f%% speed:%g\r\n", share * 100, 1.5); }
};
}  // namespace Outer

TEST(Log, LineHasTheExactPrefixAndTheCallersQualifiedName) {
  StderrCapture capture;
  Outer::Probe::Emit(3);
  const std::string out = capture.Finish();
  const std::regex shape(
      R"(<P\d{5,}><T\d{5,}><\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}>\(Outer::Probe::Emit\)<\d{4}>: DL_TYPE=3\r\n)");
  EXPECT_TRUE(std::regex_match(out, shape)) << out;
  EXPECT_NE(out.find("<P" + std::string(getpid() < 10000 ? "0" : "")), std::string::npos);
}

TEST(Log, MessageWithoutLineEndAndWideArgumentsStayAsGivenOnALineOfTheirOwn) {
  StderrCapture capture;
  const int line = Outer::Probe().EmitPath(L"/opt/安装/Quorvane.exe");
  std::fputs("quorvane-installer: next\n", stderr);
  const std::string out = capture.Finish();
  char lineText[16];
  std::snprintf(lineText, sizeof(lineText), "%04d", line);
  const std::string tail = "(Outer::Probe::EmitPath)<" + std::string(lineText) +
                           ">: ExePath: /opt/\xE5\xAE\x89\xE8\xA3\x85/Quorvane.exe\nquorvane-installer: next\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Every call is one line on standard error: a text that does not end its line gets a line feed,
// one that does is written as it is, so nothing written next runs into it.
TEST(Log, EachDebugOutputEndsItsLine) {
  const struct {
    const wchar_t* text;
    const char* written;
  } cases[] = {
      {L"[Metrics] Sending messages asynchronously", "[Metrics] Sending messages asynchronously\n"},
      {L"DL_TYPE=3\r\n", "DL_TYPE=3\r\n"},
      {L"two\nlines\n", "two\nlines\n"},
      {L"ends with a return\r", "ends with a return\r\n"},
      {L"", ""},
  };
  for (const auto& c : cases) {
    StderrCapture capture;
    Platform::OutputDebugText(c.text);
    EXPECT_EQ(capture.Finish(), c.written) << Platform::WideToUtf8(c.text);
  }
}

TEST(Log, WidthsAreMinimumsAndTheFormatArgumentsComeFirst) {
  StderrCapture capture;
  WriteLog((std::wstring(kLogPrefixFormat) + L"plain").c_str(), 1234567, 7, 2026, 1, 2, 3, 4, 5, 6,
           L"Utils::CheckNetwork", 12345);
  EXPECT_EQ(capture.Finish(), "<P1234567><T00007><2026-01-02 03:04:05.006>(Utils::CheckNetwork)<12345>: plain\n");
}

struct NameCase {
  const char* pretty;
  const wchar_t* name;
};

TEST(Log, QualifiedNamesFromCompilerSignatures) {
  const NameCase cases[] = {
      {"void CDownloadInstaller::Start()", L"CDownloadInstaller::Start"},
      {"static unsigned int Utils::Thread::CallBack(void*)", L"Utils::Thread::CallBack"},
      {"CurlClient::CurlClient(const std::wstring&, void*)", L"CurlClient::CurlClient"},
      {"std::map<std::__cxx11::basic_string<wchar_t>, int> A::B::Get(int) const", L"A::B::Get"},
      {"void Foo::operator()(int)", L"Foo::operator()"},
      {"int Utils::CheckNetwork()", L"Utils::CheckNetwork"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(Log::QualifiedFunctionName(c.pretty), c.name) << c.pretty;
}

TEST(WideFormat, StringConversionsFollowTheWindowsConvention) {
  EXPECT_EQ(Platform::FormatWide(L"[%s|%S|%ls|%hs|%5s|%%s]", L"wide", "narrow", L"l", "h", L"ab"),
            L"[wide|narrow|l|h|   ab|%s]");
  EXPECT_EQ(Platform::FormatWide(L"%d %.2f %05d", -3, 0.5, 42), L"-3 0.50 00042");
  const std::wstring big(100000, L'x');
  EXPECT_EQ(Platform::FormatWide(L"%s!", big.c_str()).size(), big.size() + 1);
}

// GTK's start switches the process to the desktop's locale; what the installer formats for the
// collector and the log keeps the "C" conventions in any of them. (Narrow strings stay UTF-8 on
// POSIX: posix/narrow_format_test.cpp; Windows reads them in the ANSI code page, as its C runtime does.)
TEST(WideFormat, NumbersAndNarrowStringsReadTheSameInEveryLocale) {
  TestSupport::DecimalCommaLocale decimalComma;
  ASSERT_EQ(decimalComma.Problem(), "");
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 0.5);
  ASSERT_STREQ(probe, "0,50") << "the process is not in a decimal-comma locale";
  for (const char* locale : {TestSupport::DecimalCommaLocale::kName, "C"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    EXPECT_EQ(Platform::FormatWide(L"3.缓存磁盘容量=%.2fG；%g；%d；%hs", 68.37, 1234.5, 1234567, "ok"),
              L"3.缓存磁盘容量=68.37G；1234.5；1234567；ok");
    StderrCapture capture;
    Outer::Probe::EmitProgress(0.5);
    const std::string line = capture.Finish();
    EXPECT_NE(line.find(": progress:50.000000% speed:1.5\r\n"), std::string::npos) << line;
  }
}

}  // namespace
