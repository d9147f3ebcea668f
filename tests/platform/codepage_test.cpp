#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, Utf8RoundTripIncludingAstralPlane) {
  const std::wstring text = L"安装 Quorvane \U0001F600 ü";
  EXPECT_EQ(Platform::Utf8ToWide(Platform::WideToUtf8(text)), text);
  EXPECT_EQ(Platform::WideToUtf8(L"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(Platform::WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

// The rule that holds on every system: each invalid stretch becomes replacement characters and the
// valid text around it is kept. How many replacements a stretch gives differs: one per invalid
// sequence here, one per invalid byte from Windows' converter; runs of them are counted as one.
// Nothing in the installer counts them.
std::wstring WithReplacementRunsAsOne(std::wstring text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'\uFFFD' || out.empty() || out.back() != L'\uFFFD') out.push_back(c);
  return out;
}

struct BadUtf8 {
  const char* bytes;
  const wchar_t* decoded;
};

TEST(Codepage, InvalidUtf8BecomesReplacementCharacters) {
  const BadUtf8 cases[] = {
      {"a\xC0\x80z", L"a\uFFFDz"},          // overlong NUL: the lead and its continuation
      {"a\xE2\x82", L"a\uFFFD"},            // truncated at the end
      {"\xED\xA0\x80", L"\uFFFD"},          // a surrogate
      {"\xFF", L"\uFFFD"},
      {"\xE2\x82z", L"\uFFFDz"},            // broken sequence keeps the following character
      {"\xE5\xAE\x89\xFF\xE8\xA3\x85", L"安\uFFFD装"},
  };
  for (const BadUtf8& c : cases)
    EXPECT_EQ(WithReplacementRunsAsOne(Platform::Utf8ToWide(c.bytes)), c.decoded) << c.bytes;
}

TEST(Codepage, NumberedPagesGoThroughTheSystemConverter) {
  // "中文" in GBK (code page 936).
  EXPECT_EQ(Platform::ToWide("\xD6\xD0\xCE\xC4", 936), L"中文");
  EXPECT_EQ(Platform::FromWide(L"中文", 936), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Platform::ToWide("caf\xE9", 1252), L"café");
  EXPECT_EQ(Platform::FromWide(L"café", 1252), "caf\xE9");
  // What the page cannot hold becomes a question mark, not a look-alike.
  EXPECT_EQ(Platform::FromWide(L"a\u0101\u4E2D", 1252), "a??");
  // A GBK lead byte cut off at the end keeps the text before it and gives at most one character in
  // its place (U+FFFD here; Windows' converter gives the page's default character, "?").
  const std::wstring cut = Platform::ToWide("ab\xD6", 936);
  EXPECT_EQ(cut.substr(0, 2), L"ab");
  EXPECT_LE(cut.size(), 3u);
}

TEST(Codepage, UnknownPageGivesEmptyText) {
  EXPECT_FALSE(Platform::IsKnownCodePage(4242424));
  EXPECT_EQ(Platform::ToWide("abc", 4242424), L"");
  EXPECT_EQ(Platform::FromWide(L"abc", 4242424), "");
  EXPECT_TRUE(Platform::IsKnownCodePage(936));
  EXPECT_TRUE(Platform::IsKnownCodePage(Platform::kCodePageAnsi));
  EXPECT_TRUE(Platform::IsKnownCodePage(Platform::kCodePageUtf8));
}

}  // namespace
