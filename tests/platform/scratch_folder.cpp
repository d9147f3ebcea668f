/*
 * Gives each test a fresh folder under the system's temporary folder, named by UniqueName, and
 * removes that folder with all its contents when the object is destroyed. The constructor keeps
 * the temporary path's last character as the separator, so `operator/` joins names the same way
 * the system's own paths do.
 */
#include "tests/platform/scratch_folder.h"

#include <stdexcept>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/guid.h"
#include "platform/wide_format.h"

namespace PlatformTest {

// Formats data1, data2 and data3 and the last two bytes of data4 as zero-padded lowercase hex, 20
// digits in all: with data1 0x1a, data2 0x2, data3 0x4003, data4[6] 0xab and data4[7] 0x1, prefix
// "folder" gives "QvTest_folder_0000001a00024003ab01". It throws when no GUID can be made.
std::wstring UniqueName(std::wstring_view prefix) {
  Platform::Guid guid;
  if (!Platform::CreateGuid(guid)) throw std::runtime_error("no GUID");
  return L"QvTest_" + std::wstring(prefix) +
         Platform::FormatWide(L"_%08x%04x%04x%02x%02x", guid.data1, guid.data2, guid.data3, guid.data4[6], guid.data4[7]);
}

ScratchFolder::ScratchFolder() {
  const std::wstring temp = Platform::GetTempPath();
  if (temp.empty()) throw std::runtime_error("no temporary folder");
  // The temporary path is treated as ending in its separator: the unique name is appended right
  // after it, and that last character is what `operator/` uses.
  separator_ = temp.back();
  path_ = temp + UniqueName(L"folder");
  // Throwing here means the destructor never runs, so RemoveTree only ever sees a folder this
  // object created.
  if (!Platform::CreateOneDirectory(path_)) throw std::runtime_error("cannot create a scratch folder");
}

ScratchFolder::~ScratchFolder() { Platform::RemoveTree(path_); }

std::wstring ScratchFolder::operator/(std::wstring_view name) const { return path_ + separator_ + std::wstring(name); }

}  // namespace PlatformTest
