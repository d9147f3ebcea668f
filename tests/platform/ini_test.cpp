/*
 * Tests the INI reader and writer against the rules of the Windows profile functions. Each test
 * gets a fresh scratch folder and a test.ini path in SetUp. It writes raw bytes with
 * WriteFileAtomically, then reads through GetPrivateProfileString or GetPrivateProfileInt, or
 * writes through WritePrivateProfileString(s) and compares the file's bytes. The cases cover
 * case-insensitive sections and keys, quote stripping, first match wins, values cut to the buffer,
 * clamped integers, UTF-16LE and UTF-8 BOM files, and CRLF line ends on write.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/platform/scratch_folder.h"

namespace {

class IniTest : public ::testing::Test {
 protected:
  // A new scratch folder per test, so each test starts with no test.ini.
  void SetUp() override {
    folder_ = std::make_unique<PlatformTest::ScratchFolder>();
    path_ = *folder_ / L"test.ini";
  }
  void WriteRaw(const std::string& bytes) { ASSERT_TRUE(Platform::WriteFileAtomically(path_, bytes)); }
  // "<missing>" makes a missing file compare unequal to every expected content, the empty one
  // included.
  std::string ReadRaw() { return Platform::ReadWholeFile(path_).value_or("<missing>"); }
  // "<default>" marks a key that was not found. Size 260 is the buffer in characters, terminator
  // included.
  std::wstring Get(const wchar_t* section, const wchar_t* key, size_t size = 260) {
    return Platform::GetPrivateProfileString(section, key, L"<default>", size, path_);
  }

  std::unique_ptr<PlatformTest::ScratchFolder> folder_;
  std::wstring path_;
};

struct ReadCase {
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* expected;
};

TEST_F(IniTest, ReadsWithWindowsSemantics) {
  // Trace: keys and values are trimmed, the value is split at the first '=', and a matching pair
  // of quotes is removed with the spaces inside kept. An unmatched quote stays, a line without '='
  // is no key, and the first Dup wins. "[ Other ]" matches "other", LF and CRLF lines both work,
  // and a second "[install]" is never searched.
  WriteRaw(
      "; comment line\r\n"
      "[Install]\r\n"
      "DownloadUrl = http://h/a?x=1=2 \r\n"
      "Quoted=\"  spaced value  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      "  [ Other ]  \r\n"
      "Key=other\n"
      "[install]\n"
      "Late=ignored, the first matching section is used\n");
  // "Key" under Install gives the default because it belongs to the Other section that follows.
  const ReadCase cases[] = {
      {L"Install", L"DownloadUrl", L"http://h/a?x=1=2"},
      {L"INSTALL", L"downloadurl", L"http://h/a?x=1=2"},
      {L"Install", L"Quoted", L"  spaced value  "},
      {L"Install", L"Single", L"x"},
      {L"Install", L"Half", L"\"open"},
      {L"Install", L"Empty", L""},
      {L"Install", L"NoEquals", L"<default>"},
      {L"Install", L"Dup", L"first"},
      {L"Install", L"Missing", L"<default>"},
      {L"Install", L"Key", L"<default>"},
      {L"other", L"KEY", L"other"},
      {L"Install", L"Late", L"<default>"},
      {L"Nowhere", L"Key", L"<default>"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniTest, MissingFileGivesTheTrimmedDefault) {
  // With no file, the default comes back with trailing spaces trimmed: "dflt  " becomes "dflt".
  EXPECT_EQ(Platform::GetPrivateProfileString(L"S", L"K", L"dflt  ", 260, path_), L"dflt");
  EXPECT_EQ(Platform::GetPrivateProfileInt(L"S", L"K", 7, path_), 7);
}

TEST_F(IniTest, ValuesAreCutToTheBufferLessOne) {
  // A 300-character value with room 260 gives 259 characters, room 4 gives "vvv", and room 1
  // leaves space only for the terminator.
  WriteRaw("[S]\nK=" + std::string(300, 'v') + "\n");
  EXPECT_EQ(Get(L"S", L"K").size(), 259u);
  EXPECT_EQ(Get(L"S", L"K", 4), L"vvv");
  EXPECT_EQ(Get(L"S", L"K", 1), L"");
}

TEST_F(IniTest, IntegersReadLikeTheSystem) {
  // Leading spaces are skipped and digits are read until a non-digit (" 42 apples" is 42). Text
  // and empty values give 0, not the default. Overflow clamps to INT_MAX or INT_MIN, and only a
  // missing key gives 5.
  WriteRaw("[S]\nA= 42 apples\nB=-7\nC=abc\nD=99999999999\nE=-99999999999\nF=\n");
  const std::pair<const wchar_t*, int> cases[] = {
      {L"A", 42}, {L"B", -7}, {L"C", 0}, {L"D", INT_MAX}, {L"E", INT_MIN}, {L"F", 0}, {L"Missing", 5}};
  for (const auto& [key, value] : cases) EXPECT_EQ(Platform::GetPrivateProfileInt(L"S", key, 5, path_), value) << key;
}

std::string Utf16LeFile(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  // A UTF-16LE file is the FF FE mark, then each 16-bit unit low byte first. Characters beyond
  // U+FFFF are already two surrogate units in the u16string.
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

TEST_F(IniTest, ReadsUtf16FilesAndUtf8Bom) {
  WriteRaw(Utf16LeFile(u"[S]\r\nK=\u5b89\u88c5\r\nPair=a\U0001F600b\r\nCut=ab\U0001F600\r\n"));
  EXPECT_EQ(Get(L"S", L"K"), L"安装");
  // The same wide text whether wchar_t holds the pair as two units or as one character.
  EXPECT_EQ(Get(L"S", L"Pair"), L"a\U0001F600b");
  // Three units of room: the whole character with a 32-bit wchar_t, neither half with a 16-bit one.
  const std::wstring cut = Get(L"S", L"Cut", 4);
  // Either form passes, but a lone surrogate half must never appear, so at most three units come
  // back.
  EXPECT_TRUE(cut == L"ab\U0001F600" || cut == L"ab") << cut.size() << " units";
  EXPECT_LE(cut.size(), 3u);
  // A UTF-8 BOM is skipped, so the "[S]" header is still found.
  WriteRaw("\xEF\xBB\xBF[S]\nK=v\n");
  EXPECT_EQ(Get(L"S", L"K"), L"v");
}

// A character beyond the first 65,536 is two UTF-16 units in the file, and one character of the
// installer's wide text (which is itself two units where wide text is UTF-16). It survives a read
// and a write of another key whole.
TEST_F(IniTest, Utf16FilesKeepCharactersBeyondTheBasicPlane) {
  WriteRaw(Utf16LeFile(u"[S]\r\nK=a\U0001F600b\r\n"));
  EXPECT_EQ(Get(L"S", L"K"), L"a\U0001F600b");
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"S", L"L", std::wstring_view(L"\U00020BB7"), path_));
  // The write keeps the file UTF-16LE with CRLF, leaves K's line byte for byte, and appends L at
  // the section's end as one surrogate pair.
  EXPECT_EQ(ReadRaw(), Utf16LeFile(u"[S]\r\nK=a\U0001F600b\r\nL=\U00020BB7\r\n"));
  EXPECT_EQ(Get(L"S", L"L"), L"\U00020BB7");
}

TEST_F(IniTest, WritesCreateFileAndSectionAndKeepOtherLines) {
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"Base", L"DistinctId", std::wstring_view(L"A1"), path_));
  // A missing file is created with the section and key, each line ending in CRLF.
  EXPECT_EQ(ReadRaw(), "[Base]\r\nDistinctId=A1\r\n");

  WriteRaw("; keep me\n[Base]\nDistinctId=old\nOther=1\n\n[Next]\nX=2\n");
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"BASE", L"distinctid", std::wstring_view(L"new"), path_));
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"Base", L"Added", std::wstring_view(L"3"), path_));
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"Next", L"X", std::nullopt, path_));
  // The replaced key takes the caller's spelling "distinctid". Added goes after the last key of
  // Base, before the blank line, nullopt deletes X, and every line end becomes CRLF with the
  // comment kept.
  EXPECT_EQ(ReadRaw(), "; keep me\r\n[Base]\r\ndistinctid=new\r\nOther=1\r\nAdded=3\r\n\r\n[Next]\r\n");
  EXPECT_EQ(Get(L"Base", L"DistinctId"), L"new");
}

// Several keys at once leave the same text as one write per key would.
TEST_F(IniTest, ABatchOfKeysWritesWhatSingleWritesWould) {
  const std::string start = "; keep me\n[Base]\nDistinctId=old\nOther=1\n\n[Next]\nX=2\n";
  // The batch mixes a replace, a delete and the same key twice, so Added must end as 4. "BASE"
  // hits an existing section in another case, and "New" forces the section to be created.
  const Platform::IniValue batch[] = {{L"distinctid", L"new"}, {L"Other", std::nullopt}, {L"Added", L"3"}, {L"Added", L"4"}};
  for (const wchar_t* section : {L"BASE", L"New"}) {
    SCOPED_TRACE(Platform::WideToUtf8(section));
    WriteRaw(start);
    for (const Platform::IniValue& v : batch) ASSERT_TRUE(Platform::WritePrivateProfileString(section, v.key, v.value, path_));
    const std::string oneByOne = ReadRaw();
    WriteRaw(start);
    ASSERT_TRUE(Platform::WritePrivateProfileStrings(section, batch, path_));
    EXPECT_EQ(ReadRaw(), oneByOne);
  }
}

TEST_F(IniTest, WriteIntoMissingFolderFailsWithoutLeavingFiles) {
  const std::wstring missing = *folder_ / L"no/such/dir/x.ini";
  EXPECT_FALSE(Platform::WritePrivateProfileString(L"S", L"K", std::wstring_view(L"v"), missing));
  EXPECT_FALSE(Platform::PathExists(missing));
}

}  // namespace
