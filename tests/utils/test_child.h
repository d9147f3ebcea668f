#pragma once
// Running the test child (posix/child_helper.cpp, win32/child_helper.cpp) with Utils::Process.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "utils/process.h"

inline std::wstring HelperCommand(const std::wstring& arguments) {
  return L"\"" + Platform::Utf8ToWide(QV_TEST_CHILD) + L"\" " + arguments;
}

inline std::string ReadAllOutput(Utils::Process& process) {
  std::string all;
  char buffer[1024];
  size_t got = 0;
  while (process.ReadOutput(buffer, sizeof(buffer), got)) all.append(buffer, got);
  EXPECT_EQ(got, 0u);
  return all;
}

// Runs the helper with `arguments` to its end and returns its standard output.
inline std::string RunHelper(const std::wstring& arguments) {
  Utils::Process process;
  process.CreatePipes();
  process.Start(HelperCommand(arguments));
  std::string output = ReadAllOutput(process);
  EXPECT_TRUE(process.Wait());
  return output;
}
