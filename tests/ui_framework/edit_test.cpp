// The edit box as a user drives it: it scrolls to keep the caret in view, a click places the
// caret, Shift and the mouse select, the clipboard keys work on the selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_boundaries.h"
#include "tests/ui_framework/fixture_window.h"
#include "ui/framework/edit.h"
#include "ui/framework/font.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/framework/text_input.h"
#include "ui/framework/window_registry.h"

namespace SkinUI {
namespace {

using SkinUITest::FixtureWindow;

constexpr int kPadding = 6;  // the fixture's text padding on either side

class EditBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Open());
    edit = w.Find<CEditUI>(L"edit");
    ASSERT_NE(edit, nullptr);
    w.GetPaintManager().UpdateLayout();
    area = edit->GetPos().Deflate({kPadding, 0, kPadding, 0});
  }
  void Type(std::wstring_view text) {
    for (wchar_t c : text) PostMessage(w, WM_CHAR, static_cast<WPARAM>(c), 0);
    host.Pump();
  }
  // Where the caret before unit `index` of the edit's text stands on the screen.
  int CaretX(size_t index) const {
    return area.left - edit->GetScrollOffset() + CaretOffsets(edit->GetText(), {L"微软雅黑", 14})[index];
  }
  // Dark pixels inside the text area: how much text the box shows there.
  int InkIn(const Bitmap& shown) const {
    int ink = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) ink += GreenOf(shown.At(x, y)) < 0x80;
    return ink;
  }

  HeadlessHost host;
  FixtureWindow w{L"edit.xml"};
  CEditUI* edit = nullptr;
  Rect area;
};

TEST_F(EditBox, TypingPastTheRightEdgeScrollsTheCaretIntoView) {
  ASSERT_TRUE(host.Click(w, L"edit"));
  // Heavy glyphs first, light ones last: the box shows the light end once it follows the caret.
  Type(std::wstring(20, L'W') + std::wstring(40, L'.'));
  const int width = CaretOffsets(edit->GetText(), {L"微软雅黑", 14}).back();
  ASSERT_GT(width, 3 * area.Width()) << "the text must be far wider than the box";
  EXPECT_GT(edit->GetScrollOffset(), 0);
  const int caret = CaretX(edit->GetText().size());
  EXPECT_GE(caret, area.left);
  EXPECT_LT(caret, area.right) << "the caret after the last glyph is inside the box";
  EXPECT_GE(caret, area.right - 2) << "and the box scrolled no further than needed";
  const int atEnd = InkIn(host.Render(w));

  host.PressKey(w, VK_HOME);
  EXPECT_EQ(edit->GetScrollOffset(), 0) << "back to the start";
  const int atStart = InkIn(host.Render(w));
  EXPECT_GT(atStart, 2 * atEnd) << "the box showed the same part of the text at both ends";

  host.PressKey(w, VK_END);
  host.PressKey(w, VK_BACK);
  host.PressKey(w, VK_BACK);
  EXPECT_LT(CaretX(edit->GetText().size()), area.right) << "deleting keeps the caret in view";
  EXPECT_GE(CaretX(edit->GetText().size()), area.right - 2) << "and no empty space opens at the right";
}

TEST_F(EditBox, AClickPlacesTheCaretWhereTheTextWasClicked) {
  edit->SetText(L"abcdefgh");
  ASSERT_TRUE(host.Click(w, L"edit"));
  ASSERT_EQ(edit->GetCaret(), 8) << "a click right of the text puts the caret at its end";
  struct Case { int x; int caret; const char* why; } cases[] = {
      {CaretX(3) + 1, 3, "just right of the boundary before d"},
      {CaretX(5) - 1, 5, "just left of the boundary before f"},
      {area.left - 3, 0, "in the padding left of the text"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(host.ClickAt(w, {c.x, (area.top + area.bottom) / 2}));
    EXPECT_EQ(edit->GetCaret(), c.caret) << c.why;
  }
  ASSERT_TRUE(host.ClickAt(w, {CaretX(3) + 1, (area.top + area.bottom) / 2}));
  Type(L"X");
  EXPECT_EQ(edit->GetText(), L"abcXdefgh") << "typing goes in where the caret was put";

  // In a scrolled box the click counts from the scrolled text.
  edit->SetText(std::wstring(60, L'm'));
  ASSERT_GT(edit->GetScrollOffset(), 0);
  const int scrolledTo = static_cast<int>(edit->GetText().size()) - 2;
  ASSERT_TRUE(host.ClickAt(w, {CaretX(scrolledTo) + 1, (area.top + area.bottom) / 2}));
  EXPECT_EQ(edit->GetCaret(), scrolledTo);
}

TEST_F(EditBox, ShiftAndTheMouseSelect) {
  edit->SetText(L"abcdefgh");
  const int y = (area.top + area.bottom) / 2;
  // Dragging from before c to before g.
  PostMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(CaretX(2), y));
  PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CaretX(2), y));
  PostMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CaretX(6), y));
  PostMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(CaretX(6), y));
  host.Pump();
  EXPECT_EQ(edit->GetSel(), std::make_pair(2, 6));
  EXPECT_EQ(edit->GetCaret(), 6);
  // A move without the button held selects nothing more.
  host.MoveMouse(w, {CaretX(8), y});
  EXPECT_EQ(edit->GetSel(), std::make_pair(2, 6));

  // A click, then a Shift+click further left.
  ASSERT_TRUE(host.ClickAt(w, {CaretX(5), y}));
  PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(CaretX(1), y));
  PostMessage(w, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(CaretX(1), y));
  host.Pump();
  EXPECT_EQ(edit->GetSel(), std::make_pair(1, 5));

  // A selection is drawn: white text on the highlight colour.
  const Bitmap shown = host.Render(w);
  const uint32_t inside = shown.At((CaretX(2) + CaretX(3)) / 2, area.top + 2);
  EXPECT_EQ(inside, 0xFF3399FFu);
}

// One key or character of a sequence typed into an edit that holds "hello world".
struct Stroke {
  UINT key = 0;  // a virtual key, or 0 for a character
  wchar_t ch = 0;
  std::vector<UINT> held;
};
Stroke Key(UINT key, std::vector<UINT> held = {}) { return {key, 0, std::move(held)}; }
Stroke Char(wchar_t ch) { return {0, ch, {}}; }

TEST_F(EditBox, KeysEditTheSelectionAndTheClipboardAsAnyEditBoxDoes) {
  constexpr wchar_t kCtrlA = 0x01, kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18;
  struct Case {
    const char* why;
    std::vector<Stroke> strokes;
    std::wstring text;
    std::pair<int, int> selection;
    std::wstring clipboard = L"clip";
    bool readOnly = false, password = false;
  } cases[] = {
      {"Shift+Home selects to the start and typing replaces it",
       {Key(VK_HOME, {VK_SHIFT}), Char(L'X')}, L"X", {1, 1}},
      {"Shift+Left twice, then Backspace removes the selection",
       {Key(VK_LEFT, {VK_SHIFT}), Key(VK_LEFT, {VK_SHIFT}), Key(VK_BACK)}, L"hello wor", {9, 9}},
      {"Left collapses a selection to its start", {Char(kCtrlA), Key(VK_LEFT)}, L"hello world", {0, 0}},
      {"Right collapses a selection to its end",
       {Key(VK_HOME), Key(VK_RIGHT, {VK_SHIFT}), Key(VK_RIGHT)}, L"hello world", {1, 1}},
      {"Ctrl+C copies the selection, Ctrl+V pastes it at the caret",
       {Key(VK_HOME), Key(VK_RIGHT, {VK_SHIFT}), Key(VK_RIGHT, {VK_SHIFT}), Char(kCtrlC), Key(VK_END), Char(kCtrlV)},
       L"hello worldhe", {13, 13}, L"he"},
      {"Ctrl+X cuts the selection",
       {Key(VK_HOME), Key(VK_END, {VK_SHIFT}), Key(VK_LEFT, {VK_SHIFT}), Key(VK_LEFT, {VK_SHIFT}),
        Key(VK_LEFT, {VK_SHIFT}), Key(VK_LEFT, {VK_SHIFT}), Key(VK_LEFT, {VK_SHIFT}), Char(kCtrlX)},
       L"world", {0, 0}, L"hello "},
      {"Ctrl+V replaces the selection", {Char(kCtrlA), Char(kCtrlV)}, L"clip", {4, 4}},
      {"Shift+Delete cuts, Shift+Insert pastes",
       {Key(VK_LEFT, {VK_SHIFT}), Key(VK_DELETE, {VK_SHIFT}), Key(VK_HOME), Key(VK_INSERT, {VK_SHIFT})},
       L"dhello worl", {1, 1}, L"d"},
      {"Ctrl+Insert copies", {Key(VK_HOME, {VK_SHIFT}), Key(VK_INSERT, {VK_CONTROL})}, L"hello world", {0, 11},
       L"hello world"},
      {"Delete removes the selection, then the character after the caret",
       {Key(VK_HOME), Key(VK_RIGHT, {VK_SHIFT}), Key(VK_DELETE), Key(VK_DELETE)}, L"llo world", {0, 0}},
      {"Ctrl+C without a selection leaves the clipboard alone", {Char(kCtrlC)}, L"hello world", {11, 11}},
      {"a read-only box selects and copies but keeps its text",
       {Char(kCtrlA), Char(kCtrlX), Char(L'x'), Char(kCtrlV), Key(VK_BACK), Key(VK_DELETE, {VK_SHIFT}), Char(kCtrlC)},
       L"hello world", {0, 11}, L"hello world", true},
      {"a password is neither copied nor cut", {Char(kCtrlA), Char(kCtrlC), Char(kCtrlX)}, L"hello world", {0, 11},
       L"clip", false, true},
  };
  for (const Case& c : cases) {
    edit->SetReadOnly(c.readOnly);
    edit->SetPasswordMode(c.password);
    edit->SetText(L"hello world");
    edit->SetFocus();
    host.SetClipboardText(L"clip");
    for (const Stroke& s : c.strokes) {
      if (s.key) host.PressKey(w, s.key, s.held);
      else Type(std::wstring(1, s.ch));
    }
    EXPECT_EQ(edit->GetText(), c.text) << c.why;
    EXPECT_EQ(edit->GetSel(), c.selection) << c.why;
    EXPECT_EQ(host.GetClipboardText(), c.clipboard) << c.why;
  }
}

// What an input method sees and does: it is told where the caret stands while the box has the
// focus, its preedit shows at the caret without entering the text, and what it confirms is typed.
TEST_F(EditBox, AnInputMethodComposesAtTheCaret) {
  edit->SetText(L"ab");
  const int y = (area.top + area.bottom) / 2;
  ASSERT_TRUE(host.ClickAt(w, {CaretX(1), y}));
  ASSERT_EQ(edit->GetCaret(), 1);
  std::optional<Rect> caret = host.TextInputCaret(w);
  ASSERT_TRUE(caret) << "a focused box takes composed text";
  EXPECT_EQ(caret->left, CaretX(1));
  EXPECT_GT(caret->Height(), 10);
  const int plainInk = InkIn(host.Render(w));

  PostImePreedit(w, L"u4e2d", 5);
  host.Pump();
  EXPECT_EQ(edit->GetText(), L"ab") << "the preedit is not part of the text";
  EXPECT_EQ(edit->GetPreedit(), L"u4e2d");
  caret = host.TextInputCaret(w);
  ASSERT_TRUE(caret);
  const int composedEnd = area.left + CaretOffsets(L"au4e2db", {L"微软雅黑", 14})[6];
  EXPECT_EQ(caret->left, composedEnd) << "the method's caret follows its cursor in the preedit";
  EXPECT_GT(InkIn(host.Render(w)), plainInk) << "the preedit is drawn";

  PostImePreedit(w, L"", 0);
  PostCommittedText(w, L"中");
  host.Pump();
  EXPECT_EQ(edit->GetText(), L"a中b");
  EXPECT_EQ(edit->GetCaret(), 2);
  EXPECT_EQ(edit->GetPreedit(), L"");
  EXPECT_EQ(host.TextInputCaret(w)->left, CaretX(2));

  ASSERT_TRUE(host.Click(w, L"other"));
  EXPECT_FALSE(host.TextInputCaret(w)) << "the focus left the box";
  PostImePreedit(w, L"zhong", 5);
  host.Pump();
  EXPECT_EQ(edit->GetPreedit(), L"") << "a box without the focus shows no composition";

  // Boxes that do not take typed text keep the method away.
  struct Case { bool readOnly, password, takes; } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    edit->SetReadOnly(c.readOnly);
    edit->SetPasswordMode(c.password);
    ASSERT_TRUE(host.Click(w, L"edit"));
    EXPECT_EQ(host.TextInputCaret(w).has_value(), c.takes) << c.readOnly << c.password;
    ASSERT_TRUE(host.Click(w, L"other"));
  }
}

TEST(TextBoundaries, CaretOffsetsGrowWithTheText) {
  // Four characters; with 16-bit wchar_t the last one is two units (a surrogate pair).
  const std::wstring_view text = L"a中b😀";
  const std::vector<int> offsets = CaretOffsets(text, {L"微软雅黑", 14});
  ASSERT_EQ(offsets.size(), text.size() + 1);
  EXPECT_EQ(offsets[0], 0);
  for (size_t unit = 0; unit < text.size();) {
    const size_t next = Platform::NextCharBoundary(text, unit);
    EXPECT_GT(offsets[next], offsets[unit]) << "each character moves the caret, at unit " << unit;
    for (size_t inside = unit + 1; inside < next; ++inside)
      EXPECT_EQ(offsets[inside], offsets[unit]) << "a unit inside a character stands at its start";
    unit = next;
  }
  EXPECT_EQ(offsets.back(), MeasureText(text, {L"微软雅黑", 14}, DT_SINGLELINE).cx);
}

}  // namespace
}  // namespace SkinUI
