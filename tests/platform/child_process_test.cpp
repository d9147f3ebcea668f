// Child processes with pipes for their standard streams, started for real.

#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/command_line.h"
#include "platform/path.h"
#include "tests/platform/test_child.h"

namespace {

using PlatformTest::HelperChild;

TEST(ChildProcess, ExitCodesComeBackWhole) {
  for (const uint32_t code : {0u, 1u, 7u, 200u}) {
    HelperChild child;
    ASSERT_TRUE(child.Start({L"exit", std::to_wstring(code)}));
    EXPECT_EQ(child.Wait(), code);
  }
}

TEST(ChildProcess, AMissingProgramIsNotStarted) {
  Platform::NativeHandle read, write;
  ASSERT_TRUE(Platform::CreatePipe(read, write));
  Platform::ChildProcess child;
  const std::wstring missing = Platform::DirectoryOf(PlatformTest::HelperProgram()) + L"/no-such-program-here";
  EXPECT_FALSE(child.Start(Platform::JoinCommandLine({missing}), {read, write, write}));
  EXPECT_FALSE(child.IsStarted());
  EXPECT_NE(Platform::ChildProcess::LastError(), 0);
  EXPECT_FALSE(child.Start(L"  ", {read, write, write}));
  Platform::CloseNativeHandle(read);
  Platform::CloseNativeHandle(write);
}

// The child's standard input stays open while the parent holds its end: the child runs until the
// parent lets go, and its exit code reads as still running meanwhile.
TEST(ChildProcess, RunsUntilItsInputEnds) {
  HelperChild child;
  ASSERT_TRUE(child.Start({L"wait-input"}));
  uint32_t code = 0;
  ASSERT_TRUE(child.process().GetExitCode(code));
  EXPECT_EQ(code, Platform::kStillActive);
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 7u);
}

// A child writes a megabyte to its standard error, far more than a pipe holds, and only then its
// one line of output. Each way of waiting for it serves the error stream meanwhile, or the child
// would block on its full error pipe and the wait would never end.
TEST(ChildProcess, EveryWaitDrainsTheErrorStream) {
  constexpr size_t kErrorBytes = 1 << 20;
  const struct {
    const char* name;
    std::function<void(HelperChild&, const Platform::PipeDrain&)> wait;
  } waits[] = {
      {"WaitForOutputOrExit",
       [](HelperChild& child, const Platform::PipeDrain& drain) {
         EXPECT_EQ(child.process().WaitForOutputOrExit(child.OutputEnd(), &drain), Platform::ChildWait::OutputReady);
       }},
      {"ReadPipe",
       [](HelperChild& child, const Platform::PipeDrain& drain) {
         char byte = 0;
         size_t got = 0;
         ASSERT_TRUE(Platform::ReadPipe(child.OutputEnd(), &byte, 1, got, &drain));
         EXPECT_EQ(byte, 'd');
       }},
      {"Wait", [](HelperChild& child, const Platform::PipeDrain& drain) { EXPECT_TRUE(child.process().Wait(&drain)); }},
  };
  for (const auto& w : waits) {
    SCOPED_TRACE(w.name);
    HelperChild child;
    ASSERT_TRUE(child.Start({L"flood-error", std::to_wstring(kErrorBytes), L"done"}));
    size_t drained = 0;
    const Platform::PipeDrain drain{child.ErrorEnd(), [&](std::string_view bytes) { drained += bytes.size(); }};
    w.wait(child, drain);
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0u);
    drained += child.ReadAllErrors().size();
    EXPECT_EQ(drained, kErrorBytes);
  }
}

// The wait for output ends when the child ends, even while someone else (here: this test) still
// holds the output pipe open, as a program the child left in the background would.
TEST(ChildProcess, WaitingForOutputEndsWhenTheChildEndsWithThePipeStillOpen) {
  Platform::NativeHandle inputRead, inputWrite, outputRead, outputWrite;
  ASSERT_TRUE(Platform::CreatePipe(inputRead, inputWrite));
  ASSERT_TRUE(Platform::CreatePipe(outputRead, outputWrite));
  Platform::ChildProcess child;
  ASSERT_TRUE(child.Start(Platform::JoinCommandLine({PlatformTest::HelperProgram(), L"exit", L"5"}),
                          {inputRead, outputWrite, outputWrite}));
  EXPECT_EQ(child.WaitForOutputOrExit(outputRead), Platform::ChildWait::Exited);
  uint32_t code = 0;
  ASSERT_TRUE(child.GetExitCode(code));
  EXPECT_EQ(code, 5u);
  // Once the last writer is gone, the pipe reads as broken.
  Platform::CloseNativeHandle(outputWrite);
  char byte;
  size_t got = 1;
  EXPECT_FALSE(Platform::ReadPipe(outputRead, &byte, 1, got));
  EXPECT_EQ(got, 0u);
  for (Platform::NativeHandle* h : {&inputRead, &inputWrite, &outputRead}) Platform::CloseNativeHandle(*h);
}

TEST(ChildProcess, TerminateEndsARunningChildOnly) {
  HelperChild child;
  ASSERT_TRUE(child.Start({L"wait-input"}));
  EXPECT_TRUE(child.process().Terminate());
  EXPECT_NE(child.Wait(), 7u);  // it never got to its own ending
  EXPECT_FALSE(child.process().Terminate());
}

}  // namespace
