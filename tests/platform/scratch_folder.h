#pragma once
// A fresh folder in the user's temporary folder for one test, removed with its contents after it.
// Built on the platform layer alone, so the same tests run on every system.

#include <string>
#include <string_view>

namespace PlatformTest {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& path() const { return path_; }
  // `name` inside the folder, joined with the separator the system's own paths use.
  std::wstring operator/(std::wstring_view name) const;

 private:
  std::wstring path_;
  wchar_t separator_;
};

// A name no other test run uses at the same time ("QvTest_<prefix>_<random>").
std::wstring UniqueName(std::wstring_view prefix);

}  // namespace PlatformTest
