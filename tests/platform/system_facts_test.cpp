// Smaller facilities of the platform layer, each against a fact the test can know independently.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/debug_output.h"
#include "platform/file.h"
#include "platform/guid.h"
#include "platform/md5.h"
#include "platform/network_connectivity.h"
#include "platform/path.h"
#include "platform/process_list.h"
#include "platform/resource.h"
#include "platform/shell.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform/test_child.h"

namespace {

std::string Hex(const Platform::Md5::Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) out += {kDigits[b >> 4], kDigits[b & 0xF]};
  return out;
}

// RFC 1321's test suite, fed whole and in uneven pieces.
TEST(Md5, MatchesTheReferenceDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, expected] : cases) {
    Platform::Md5 whole, pieces;
    ASSERT_TRUE(whole.Update(text.data(), text.size()));
    for (size_t at = 0; at < text.size(); at += 7) ASSERT_TRUE(pieces.Update(text.data() + at, std::min<size_t>(7, text.size() - at)));
    Platform::Md5::Digest a, b;
    ASSERT_TRUE(whole.Final(a));
    ASSERT_TRUE(pieces.Final(b));
    EXPECT_EQ(Hex(a), expected) << text;
    EXPECT_EQ(Hex(b), expected) << text;
    EXPECT_FALSE(whole.Update("x", 1));  // finished
    EXPECT_FALSE(whole.Final(a));
  }
}

// Whatever network this machine has, the system can be asked, and an answer of "internet" comes
// with an internet flag.
TEST(Connectivity, TheSystemAnswersConsistently) {
  const Platform::Connectivity state = Platform::QueryConnectivity();
  EXPECT_TRUE(state.available);
  if (state.internet) {
    EXPECT_NE(state.flags & (Platform::kIpv4Internet | Platform::kIpv6Internet), 0u) << state.flags;
  }
}

// An instant given in seconds since 1970 reads as the same wall-clock time the system gives for now.
TEST(Clock, AnInstantReadsAsTheLocalTimeOfNow) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Platform::LocalTime before = Platform::GetLocalTime();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
    const Platform::LocalTime after = Platform::GetLocalTime();
    if (before.second != after.second) continue;  // a second boundary passed in between: again
    const Platform::LocalTime instant = Platform::LocalTimeOf(seconds, 123);
    EXPECT_EQ(std::vector<int>({instant.year, instant.month, instant.day, instant.hour, instant.minute, instant.second}),
              std::vector<int>({before.year, before.month, before.day, before.hour, before.minute, before.second}));
    EXPECT_EQ(instant.millisecond, 123);
    return;
  }
  FAIL() << "every attempt straddled a second";
}

TEST(Clock, MonotonicMillisecondsAdvance) {
  const uint64_t start = Platform::MonotonicMilliseconds();
  Platform::SleepMilliseconds(100);
  const uint64_t elapsed = Platform::MonotonicMilliseconds() - start;
  // The system's clock may tick every 15.6 ms, so a reading can lag the time slept by one tick.
  EXPECT_GE(elapsed, 84u);
}

TEST(Guid, IsRandomVersionFour) {
  Platform::Guid a, b;
  ASSERT_TRUE(Platform::CreateGuid(a));
  ASSERT_TRUE(Platform::CreateGuid(b));
  EXPECT_EQ(a.data3 >> 12, 4);
  EXPECT_EQ(a.data4[0] & 0xC0, 0x80);
  EXPECT_FALSE(a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3);
}

TEST(ModuleResource, ARegistrationAnswersByTypeInAnyCaseAndALaterOneReplacesIt) {
  static const char kFirst[] = "first", kSecond[] = "second";
  EXPECT_FALSE(Platform::FindModuleResource(L"QVTESTRES", 901).has_value());
  Platform::RegisterModuleResource(L"QvTestRes", 901, kFirst, 5);
  auto found = Platform::FindModuleResource(L"qvtestres", 901);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::string(static_cast<const char*>(found->first), found->second), "first");
  Platform::RegisterModuleResource(L"QVTESTRES", 901, kSecond, 6);
  found = Platform::FindModuleResource(L"QvTestRes", 901);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::string(static_cast<const char*>(found->first), found->second), "second");
  EXPECT_FALSE(Platform::FindModuleResource(L"QvTestRes", 902).has_value());
}

TEST(ProcessList, FindsARunningProgramByItsWholeFileName) {
  PlatformTest::HelperChild child;
  ASSERT_TRUE(child.Start({L"wait-input"}));
  const std::wstring name = Platform::FileNameOf(PlatformTest::HelperProgram());
  EXPECT_NE(Platform::FindProcessByExecutableName(name), 0u);
  std::wstring otherCase = name;
  otherCase[0] = static_cast<wchar_t>(otherCase[0] - L'a' + L'A');
  EXPECT_EQ(Platform::FindProcessByExecutableName(otherCase), 0u);
  EXPECT_EQ(Platform::FindProcessByExecutableName(name.substr(1)), 0u);
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 7u);
}

// Silent runs collect the diagnostic lines from a redirected standard error: one UTF-8 line per
// call, with a line end added where the text has none.
TEST(DebugOutput, ReachesARedirectedStandardErrorAsOneUtf8Line) {
  const struct {
    const wchar_t* text;
    const char* line;
  } cases[] = {
      {L"CDownloadInstaller::Start 安装", "CDownloadInstaller::Start \xE5\xAE\x89\xE8\xA3\x85\n"},
      {L"ends its own line\n", "ends its own line\n"},
  };
  for (const auto& c : cases) {
    PlatformTest::HelperChild child;
    ASSERT_TRUE(child.Start({L"debug-output", c.text}));
    EXPECT_EQ(child.ReadAllErrors(), c.line);
    EXPECT_EQ(child.Wait(), 0u);
  }
}

// The shell starts a program on its own, in the folder it is given; the test sees it by what it
// leaves behind.
TEST(Shell, StartsAProgramInTheGivenFolder) {
  PlatformTest::ScratchFolder folder;
  const std::wstring report = folder / L"folder.txt";
  ASSERT_TRUE(Platform::ShellOpen(PlatformTest::HelperProgram(), L"write-folder \"" + report + L"\"", folder.path(),
                                  Platform::ShowCommand::Normal));
  std::optional<std::string> written;
  for (int i = 0; i < 500 && !(written = Platform::ReadWholeFile(report)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(written.has_value()) << "the program left no report";
  EXPECT_EQ(Platform::FileNameOf(Platform::Utf8ToWide(*written)), Platform::FileNameOf(folder.path()));
  EXPECT_FALSE(Platform::ShellOpen(L"", L"", L"", Platform::ShowCommand::Normal));
}

}  // namespace
