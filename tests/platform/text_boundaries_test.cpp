// Wide text stepped, cut, counted and read from UTF-16LE bytes without splitting a surrogate pair.
// With a 16-bit wchar_t (Windows) U+1F600 is the pair D83D DE00; char16_t has that width on every
// system, so these tests run the Windows rules here too, and char32_t (or Linux's wchar_t) the
// 32-bit ones.

#include "platform/text_boundaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/utf16_le.h"

namespace Platform {
namespace {

TEST(TextBoundaries, SurrogatePairsAreNeverSplit) {
  const std::u16string_view text = u"a\U0001F600b\U0001F600";  // a, pair, b, pair: 6 units
  ASSERT_EQ(text.size(), 6u);
  struct Case { size_t pos; bool boundary; size_t next, prev, cut; } cases[] = {
      {0, true, 1, 0, 0}, {1, true, 3, 0, 1}, {2, false, 3, 1, 1}, {3, true, 4, 1, 3},
      {4, true, 6, 3, 4}, {5, false, 6, 4, 4}, {6, true, 6, 4, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCharBoundary(text, c.pos), c.boundary) << c.pos;
    EXPECT_EQ(NextCharBoundary(text, c.pos), c.next) << c.pos;
    EXPECT_EQ(PrevCharBoundary(text, c.pos), c.prev) << c.pos;
    EXPECT_EQ(CutAtCharBoundary(text, c.pos), c.cut) << c.pos;
    EXPECT_EQ(CutToUnits(text, c.pos), text.substr(0, c.cut)) << c.pos;
  }
  EXPECT_EQ(CountChars(text), 4u);
  // Half a pair on its own is a character of its own, not half of one.
  const std::u16string_view broken = u"x\xD83Dy";
  EXPECT_EQ(NextCharBoundary(broken, 1), 2u);
  EXPECT_EQ(CountChars(broken), 3u);
  EXPECT_EQ(CutToUnits(broken, 2), u"x\xD83D");
  // With a 32-bit unit every unit is a character, surrogate values or not.
  const std::u32string_view wide = U"a\U0001F600b";
  EXPECT_EQ(NextCharBoundary(wide, 1), 2u);
  EXPECT_EQ(CountChars(wide), 3u);
  EXPECT_EQ(CutToUnits(wide, 2), U"a\U0001F600");
}

// The system's own wide text: a limit never leaves half a character, whatever the width of wchar_t.
TEST(TextBoundaries, CutsOfSystemTextEndOnACharacter) {
  const std::wstring text = std::wstring(5, L'x') + L"\U0001F600" + L"y";
  for (size_t units = 0; units <= text.size() + 1; ++units) {
    const std::wstring cut = CutToUnits(text, units);
    EXPECT_LE(cut.size(), units);
    EXPECT_EQ(text.compare(0, cut.size(), cut), 0) << units;
    EXPECT_TRUE(IsCharBoundary<wchar_t>(text, cut.size())) << units;
    EXPECT_GE(cut.size() + 1, std::min(units, text.size())) << "gives up at most half a pair; " << units;
  }
}

// Bytes of a UTF-16LE text (no byte-order mark), one pair of bytes per unit.
std::string Utf16LeBytes(std::u16string_view units) {
  std::string bytes;
  for (char16_t c : units) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

struct Utf16Case {
  std::u16string_view units;  // the file's units
  std::u32string_view characters;  // what 32-bit wide text holds
};

TEST(Utf16Le, DecodesToTheSystemsWideTextAndBackToTheSameBytes) {
  const Utf16Case cases[] = {
      {u"a\U0001F600b", U"a\U0001F600b"},
      {u"\u5b89\u88c5", U"\u5b89\u88c5"},
      {u"\U0010FFFF", U"\U0010FFFF"},
      {u"x\xD83D", U"x\xD83D"},         // half a pair at the end
      {u"\xD83Dy", U"\xD83Dy"},         // a high half followed by no low half
      {u"\xDE00\xD83D", U"\xDE00\xD83D"},  // the halves in the wrong order
      {u"", U""},
  };
  for (const Utf16Case& c : cases) {
    const std::string bytes = Utf16LeBytes(c.units);
    // 16 bits (wchar_t on Windows): the units as they are, a pair as its two units.
    EXPECT_EQ(DecodeUtf16Le<char16_t>(bytes), c.units) << bytes;
    EXPECT_EQ(EncodeUtf16Le<char16_t>(c.units), bytes);
    // 32 bits (wchar_t on Linux): a pair as one character.
    EXPECT_EQ(DecodeUtf16Le<char32_t>(bytes), c.characters) << bytes;
    EXPECT_EQ(EncodeUtf16Le<char32_t>(c.characters), bytes);
  }
  // The system's own wide text: "a😀b" is the same literal on every system.
  EXPECT_EQ(DecodeUtf16Le<wchar_t>(Utf16LeBytes(u"a\U0001F600b")), L"a\U0001F600b");
  EXPECT_EQ(DecodeUtf16Le<char16_t>(std::string_view("a\0b", 3)), u"a") << "an odd last byte is no unit";
  EXPECT_EQ(EncodeUtf16Le<char32_t>(U"\x110000"), Utf16LeBytes(u"\uFFFD")) << "beyond Unicode";
}

}  // namespace
}  // namespace Platform
