// The install record's store: string values under HKEY_CURRENT_USER, read back by the system's
// own call as well as ours.

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"

namespace {

// Each test works under its own key, Software\Plenwick plus a unique name, and TearDown deletes
// that whole tree so no value outlives its test.
class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  // What the system itself reads: the value's type and its characters without the terminator.
  std::pair<DWORD, std::wstring> SystemRead(const wchar_t* name) {
    // The zeroed buffer (512 characters, passed as 1024 bytes) makes the wstring end at the first
    // terminator. RRF_NOEXPAND keeps expandable text as stored. Any failure, a missing value
    // included, gives REG_NONE with "<unreadable>", which the deletion test relies on.
    wchar_t buffer[512] = {};
    DWORD type = 0, bytes = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &bytes) !=
        ERROR_SUCCESS)
      return {REG_NONE, L"<unreadable>"};
    return {type, std::wstring(buffer)};
  }

  const std::wstring key_ = L"Software\\Plenwick\\" + PlatformTest::UniqueName(L"Registry");
};

TEST_F(RegistryTest, StringValuesRoundTripWithChineseText) {
  // The path mixes Chinese text with a character outside the Basic Multilingual Plane, stored as a
  // surrogate pair in UTF-16, so the round trip must keep both kinds.
  const std::wstring path = L"C:\\程序\\Quorvane 安装 \U0001F600";
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"InstallPath", path));
  EXPECT_EQ(Platform::RegistryReadString(key_, L"InstallPath").value_or(L"<none>"), path);
  // The system's own call must see type REG_SZ and the same characters, not just our reader.
  EXPECT_EQ(SystemRead(L"InstallPath"), (std::pair<DWORD, std::wstring>{REG_SZ, path}));
  // Replacing a value, the empty text included.
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"InstallPath", L""));
  EXPECT_EQ(Platform::RegistryReadString(key_, L"InstallPath").value_or(L"<none>"), L"");
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeysTakeEitherSeparator) {
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"UnInstallEp", L"C:\\Apps\\uninst.exe"));
  std::wstring forward = key_;
  for (wchar_t& c : forward)
    if (c == L'\\') c = L'/';
  // substr(9) drops the first nine characters, "Software/", so the key is rebuilt as
  // "SOFTWARE/Plenwick/<name>/": other case, forward slashes, a trailing separator, and the value
  // name in lower case.
  EXPECT_EQ(Platform::RegistryReadString(L"SOFTWARE/" + forward.substr(9) + L"/", L"uninstallep").value_or(L"<none>"),
            L"C:\\Apps\\uninst.exe");
}

TEST_F(RegistryTest, DeletingAValueKeepsTheOthers) {
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"InstallPath", L"C:\\Apps\\Quorvane"));
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"UnInstallEp", L"C:\\Apps\\Quorvane\\uninst.ep"));
  EXPECT_TRUE(Platform::RegistryDeleteValue(key_, L"INSTALLPATH"));
  EXPECT_EQ(SystemRead(L"InstallPath"), (std::pair<DWORD, std::wstring>{REG_NONE, L"<unreadable>"}));
  EXPECT_EQ(Platform::RegistryReadString(key_, L"UnInstallEp").value_or(L"<none>"), L"C:\\Apps\\Quorvane\\uninst.ep");
  // Gone already, or never there: nothing to do.
  EXPECT_TRUE(Platform::RegistryDeleteValue(key_, L"InstallPath"));
  // A key that was never created also counts as nothing to delete.
  EXPECT_TRUE(Platform::RegistryDeleteValue(key_ + L"\\Missing", L"InstallPath"));
}

TEST_F(RegistryTest, MissingOrNonTextValuesReadAsNothing) {
  EXPECT_FALSE(Platform::RegistryReadString(key_, L"InstallPath").has_value());
  ASSERT_TRUE(Platform::RegistryWriteString(key_, L"Other", L"x"));
  EXPECT_FALSE(Platform::RegistryReadString(key_, L"InstallPath").has_value());
  const DWORD number = 7;
  // A REG_DWORD set by the system's call exists, but a string read must still report nothing for
  // it.
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Number", REG_DWORD, &number, sizeof(number)),
            ERROR_SUCCESS);
  EXPECT_FALSE(Platform::RegistryReadString(key_, L"Number").has_value());
  // An empty key, and one made only of separators, cannot be written.
  EXPECT_FALSE(Platform::RegistryWriteString(L"", L"x", L"y"));
  EXPECT_FALSE(Platform::RegistryWriteString(L"\\/", L"x", L"y"));
}

}  // namespace
