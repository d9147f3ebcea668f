#pragma once
// What the sample programs need of their own process that differs between systems: their
// arguments as UTF-8, unbuffered writes to the standard streams, and a process of their own left
// behind holding those streams. posix/process.cpp and win32/process.cpp implement it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SamplePackage {

// How this system's console programs end a line they write to a pipe: "\n" here, "\r\n" from a
// Windows program's text stream.
extern const char kNativeLineEnd[];

// The program's arguments, argv[0] first, in UTF-8 (on Windows from the wide command line: argv
// holds the ANSI page's approximation of names it cannot represent).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// An environment variable's value in UTF-8 (on Windows from the wide environment).
std::optional<std::string> EnvironmentVariable(const std::string& name);

// A reader that went away must make writes fail, not end the program.
void IgnoreBrokenPipes();

// Each call is one write to the stream (repeated only after a short write), so a test can tell how
// the bytes were cut. False when the stream stops taking bytes (a closed pipe, a full disk).
bool WriteStandardOutput(std::string_view bytes);
bool WriteStandardError(std::string_view bytes);

// Leaves a process of ours that keeps standard output and error open for `holdMs` after we exit,
// as a program a package starts in the background does; its process id goes to `pidFile`.
void LeaveBackgroundHolder(const std::string& pidFile, int holdMs);
// Where starting a program again is the only way to leave such a process (Windows), the started
// copy is told so by its arguments: true when this process is that holder, after it held the
// streams for its time. False for every ordinary run.
bool ServedAsBackgroundHolder(const std::vector<std::string>& arguments);

}  // namespace SamplePackage
