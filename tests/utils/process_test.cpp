// A child process with pipes: bytes both ways, the command line, exit codes, a flooded error
// stream. What the child inherits of the parent's descriptors is checked in posix/.
#include "utils/process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/utils/test_child.h"
#include "utils/exception.h"

namespace {

TEST(ProcessTest, PipesCarryBytesBothWays) {
  std::string payload;
  for (int round = 0; round < 100; ++round)
    for (int byte = 0; byte < 256; ++byte) payload.push_back(static_cast<char>(byte));
  Utils::Process process;
  process.CreatePipes();
  process.Start(HelperCommand(L"echo"));
  // Written by a thread of its own (this test joins it) while this one reads: a pipe may hold as
  // little as 4 KiB (Windows), and the child's echo would otherwise stall both ends.
  size_t written = 0;
  bool wrote = false;
  std::thread writer([&] {
    wrote = process.WriteInput(payload.data(), payload.size(), written);
    process.CloseInput();
  });
  const std::string echoed = ReadAllOutput(process);
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(written, payload.size());
  EXPECT_EQ(echoed, payload);
  ASSERT_TRUE(process.Wait());
  uint32_t code = 1;
  ASSERT_TRUE(process.GetExitCode(code));
  EXPECT_EQ(code, 0u);
}

TEST(ProcessTest, ArgumentsArriveAsTheCommandLineSplitsThem) {
  EXPECT_EQ(RunHelper(L"args \"two words\" back\\slash \"say \\\"hi\\\"\" \"\" 安装"),
            "two words\nback\\slash\nsay \"hi\"\n\n安装\n");
}

TEST(ProcessTest, CommandLineOf1023CharactersRunsAnd1024IsRefused) {
  const std::wstring head = HelperCommand(L"args ");
  const std::wstring longest = head + std::wstring(1023 - head.size(), L'x');
  ASSERT_EQ(longest.size(), 1023u);
  EXPECT_EQ(RunHelper(longest.substr(head.size() - 5)), std::string(1023 - head.size(), 'x') + "\n");

  Utils::Process process;
  process.CreatePipes();
  EXPECT_THROW(process.Start(longest + L"x"), Utils::Exception);
  EXPECT_EQ(process.ProcessId(), 0u);
}

TEST(ProcessTest, ExitCodeIsStillActiveUntilTheChildEnds) {
  Utils::Process sleeper;
  sleeper.CreatePipes();
  sleeper.Start(HelperCommand(L"sleep"));
  uint32_t code = 0;
  ASSERT_TRUE(sleeper.GetExitCode(code));
  EXPECT_EQ(code, Utils::Process::kStillActive);
  EXPECT_TRUE(sleeper.Kill());
  EXPECT_TRUE(sleeper.Wait());
  ASSERT_TRUE(sleeper.GetExitCode(code));
  EXPECT_EQ(code, static_cast<uint32_t>(QV_KILLED_EXIT_CODE));
  EXPECT_FALSE(sleeper.Kill());

  // A child that writes nothing: the read fails once it has exited, and the code is its own.
  Utils::Process silent;
  silent.CreatePipes();
  silent.Start(HelperCommand(L"exit 3"));
  char buffer[16];
  size_t got = 99;
  EXPECT_FALSE(silent.ReadOutput(buffer, sizeof(buffer), got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(silent.Wait());
  ASSERT_TRUE(silent.GetExitCode(code));
  EXPECT_EQ(code, 3u);

  Utils::Process none;
  EXPECT_FALSE(none.GetExitCode(code));
  EXPECT_FALSE(none.Wait());
}

TEST(ProcessTest, ChildFloodingItsErrorStreamNeverBlocks) {
  // A megabyte is far more than a pipe holds: the child would block for ever if nobody read it.
  for (const bool readOutputFirst : {true, false}) {
    SCOPED_TRACE(readOutputFirst ? "reading the output" : "only waiting");
    Utils::Process process;
    process.CreatePipes();
    process.Start(HelperCommand(L"stderr 1048576"));
    if (readOutputFirst) {
      EXPECT_EQ(ReadAllOutput(process), "done\n");
    }
    ASSERT_TRUE(process.Wait());
    const std::string errors = process.TakeErrorOutput();
    EXPECT_EQ(errors, std::string(Utils::Process::kErrorOutputKept, 'e'));
    EXPECT_EQ(process.TakeErrorOutput(), "");
  }
}

TEST(ProcessTest, StartNeedsPipesAndHappensOnce) {
  Utils::Process withoutPipes;
  EXPECT_THROW(withoutPipes.Start(HelperCommand(L"exit 0")), Utils::Exception);

  Utils::Process process;
  process.CreatePipes();
  process.Start(HelperCommand(L"exit 0"));
  EXPECT_THROW(process.Start(HelperCommand(L"exit 0")), Utils::Exception);
  EXPECT_TRUE(process.Wait());
}

}  // namespace
