// The shared ini reader gives what the system's own GetPrivateProfileStringW gives, on the files
// the installer meets: the quirks of spacing, quotes, duplicates and sections, UTF-16 files with
// characters beyond the basic plane, and values cut to the buffer.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"

namespace {

// Reads through the system into a buffer of `size` wide characters and keeps the count of
// characters it reports. The default "<default>" is the same one the shared reader is given, so a
// missing key compares equal.
std::wstring SystemRead(const wchar_t* section, const wchar_t* key, size_t size, const std::wstring& path) {
  std::wstring buffer(size, L'\0');
  const DWORD n = ::GetPrivateProfileStringW(section, key, L"<default>", buffer.data(), static_cast<DWORD>(size), path.c_str());
  return buffer.substr(0, n);
}

// UTF-16LE with the FF FE byte-order mark, low byte first: u"K" becomes FF FE 4B 00.
std::string Utf16LeFile(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

// `size` is the buffer length in wide characters given to both readers.
struct Case {
  const wchar_t* section;
  const wchar_t* key;
  size_t size;
};

TEST(IniAgainstTheSystem, ReadsWhatGetPrivateProfileStringReads) {
  // Covers a comment line, spaces around a key and a value, double and single quotes, an empty
  // value, a line without '=', a duplicate key, an indented section name with inner spaces,
  // LF-only line ends and a second section named [install].
  const std::string ansi =
      "; comment line\r\n"
      "[Install]\r\n"
      "DownloadUrl = http://h/a?x=1=2 \r\n"
      "Quoted=\"  spaced value  \"\r\n"
      "Single='x'\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      "Long=0123456789abcdef\r\n"
      "  [ Other ]  \r\n"
      "Key=other\n"
      "[install]\n"
      "Late=in the second section of the same name\n";
  // Each case only asserts that the two readers agree, whatever that value is. Sizes 5 and 1
  // compare how a value is cut to the buffer.
  const Case ansiCases[] = {
      {L"Install", L"DownloadUrl", 260}, {L"INSTALL", L"downloadurl", 260}, {L"Install", L"Quoted", 260},
      {L"Install", L"Single", 260},      {L"Install", L"Empty", 260},       {L"Install", L"NoEquals", 260},
      {L"Install", L"Dup", 260},         {L"Install", L"Missing", 260},     {L"Install", L"Key", 260},
      {L"other", L"KEY", 260},           {L"Nowhere", L"Key", 260},         {L"Install", L"Long", 5},
      {L"Install", L"Long", 1},
  };
  // U+1F600 takes two UTF-16 units. The case with size 2 compares a cut of "安装" on both sides.
  const std::string utf16 = Utf16LeFile(u"[S]\r\nK=a\U0001F600b\r\nCJK=\u5b89\u88c5\r\n");
  const Case utf16Cases[] = {{L"S", L"K", 260}, {L"S", L"CJK", 260}, {L"s", L"cjk", 2}};

  PlatformTest::ScratchFolder folder;
  const std::wstring path = folder / L"test.ini";
  const struct {
    const std::string* bytes;
    const Case* begin;
    const Case* end;
  } files[] = {{&ansi, std::begin(ansiCases), std::end(ansiCases)}, {&utf16, std::begin(utf16Cases), std::end(utf16Cases)}};
  for (const auto& file : files) {
    // One path is rewritten for each file, so each set of cases reads the bytes just written.
    ASSERT_TRUE(Platform::WriteFileAtomically(path, *file.bytes));
    for (const Case* c = file.begin; c != file.end; ++c) {
      EXPECT_EQ(Platform::GetPrivateProfileString(c->section, c->key, L"<default>", c->size, path),
                SystemRead(c->section, c->key, c->size, path))
          << Platform::WideToUtf8(c->section) << "/" << Platform::WideToUtf8(c->key) << " in " << c->size;
    }
  }
}

// What we write, the system reads.
TEST(IniAgainstTheSystem, TheSystemReadsWhatWeWrite) {
  PlatformTest::ScratchFolder folder;
  const std::wstring path = folder / L"set.ini";
  // Written by the shared writer and read back by the system; the second read asks in lower case.
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"Setting", L"InstallDir", std::wstring_view(L"C:\\Apps\\Quorvane"), path));
  ASSERT_TRUE(Platform::WritePrivateProfileString(L"Setting", L"Version", std::wstring_view(L"1.7.9"), path));
  EXPECT_EQ(SystemRead(L"Setting", L"InstallDir", 260, path), L"C:\\Apps\\Quorvane");
  EXPECT_EQ(SystemRead(L"setting", L"version", 260, path), L"1.7.9");
}

}  // namespace
