#pragma once
// Whether the test runs under Wine, which differs from Windows in a few known ways
// (each test that skips for one says what Windows does instead).

namespace TestSupport {

// True only in a Windows program run by Wine; false on Linux and on Windows.
bool RunningUnderWine();

}  // namespace TestSupport
