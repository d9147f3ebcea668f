// The installer's private temporary folder is private by its access list: the user owns it, and no
// one else may write in it (the copied uninstaller is run from there).

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform/win32/wine.h"

namespace {

struct Security {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ~Security() { ::LocalFree(descriptor); }
};

bool ReadSecurity(const std::wstring& path, Security& out) {
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &out.owner, nullptr, &out.dacl, nullptr, &out.descriptor) != ERROR_SUCCESS)
    return false;
  DWORD revision = 0;
  return ::GetSecurityDescriptorControl(out.descriptor, &out.control, &revision) != 0;
}

std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char buffer[256];
  DWORD size = 0;
  std::wstring text;
  if (token && ::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) {
    LPWSTR sid = nullptr;
    if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
      text = sid;
      ::LocalFree(sid);
    }
  }
  if (token) ::CloseHandle(token);
  return text;
}

std::wstring SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return L"<bad sid>";
  std::wstring out(text);
  ::LocalFree(text);
  return out;
}

// The rights that change a folder or what is in it.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Sets the folder's access list from SDDL text ("D:P(...)"), without inheritance from above.
void SetAccessList(const std::wstring& folder, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  EXPECT_EQ(::SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  ::LocalFree(descriptor);
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Platform::CreatePrivateDirectory(folder_)); }
  PlatformTest::ScratchFolder scratch_;
  const std::wstring folder_ = scratch_ / L"~PlenwickTemp.test";
};

// The user owns it, and no one but the user (and the system itself) may write in it.
TEST_F(PrivateFolderTest, IsOwnedByTheUserAndWritableByTheUserAlone) {
  Security security;
  ASSERT_TRUE(ReadSecurity(folder_, security));
  const std::wstring user = CurrentUserSid();
  EXPECT_EQ(SidText(security.owner), user);
  ASSERT_NE(security.dacl, nullptr);
  bool userMayWrite = false;
  for (DWORD i = 0; i < security.dacl->AceCount; ++i) {
    void* raw = nullptr;
    ASSERT_TRUE(::GetAce(security.dacl, i, &raw));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !(ace->Mask & kWriteRights)) continue;
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if (SidText(sid) == user) userMayWrite = true;
    else EXPECT_TRUE(::IsWellKnownSid(sid, WinLocalSystemSid)) << "writer " << Platform::WideToUtf8(SidText(sid));
  }
  EXPECT_TRUE(userMayWrite);
  EXPECT_TRUE(Platform::IsPrivateDirectory(folder_));
}

// Windows: exactly one entry, for the user, inherited by everything inside, and nothing inherited
// from the temporary folder above.
TEST_F(PrivateFolderTest, TheAccessListIsTheUsersAlone) {
  QV_SKIP_UNDER_WINE("a file's access list keeps only what Unix permissions carry (owner, SYSTEM, Everyone)");
  Security security;
  ASSERT_TRUE(ReadSecurity(folder_, security));
  EXPECT_TRUE(security.control & SE_DACL_PROTECTED);
  ASSERT_NE(security.dacl, nullptr);
  ASSERT_EQ(security.dacl->AceCount, 1);
  void* raw = nullptr;
  ASSERT_TRUE(::GetAce(security.dacl, 0, &raw));
  const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
  EXPECT_EQ(SidText(const_cast<DWORD*>(&ace->SidStart)), CurrentUserSid());
}

// A folder someone else may write in is no private folder, whoever made it; so is one without any
// access list, which lets everyone do everything.
TEST_F(PrivateFolderTest, WriteAccessForOthersIsRefused) {
  SetAccessList(folder_, L"D:P(A;OICI;FA;;;OW)(A;OICI;FW;;;WD)");
  EXPECT_FALSE(Platform::IsPrivateDirectory(folder_));
  ASSERT_EQ(::SetNamedSecurityInfoW(const_cast<LPWSTR>(folder_.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(Platform::IsPrivateDirectory(folder_));
}

// Windows: an entry that applies only to what is created inside (the copied uninstaller) counts too.
TEST_F(PrivateFolderTest, WriteAccessForOthersToWhatIsInsideIsRefused) {
  QV_SKIP_UNDER_WINE("a file's access list keeps only what Unix permissions carry (owner, SYSTEM, Everyone)");
  SetAccessList(folder_, L"D:P(A;OICI;FA;;;OW)(A;OICIIO;FA;;;BU)");
  EXPECT_FALSE(Platform::IsPrivateDirectory(folder_));
}

}  // namespace
