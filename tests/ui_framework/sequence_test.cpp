// The animation controls: frame orders, their attributes, the timer they run on, the pushed-text
// offset and the channel copy.

#include <gtest/gtest.h>

#include "tests/ui_framework/fixture_window.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/sequence_button.h"
#include "ui/sequence_controls.h"
#include "ui/sequence_label.h"
#include "ui/framework/window_registry.h"

namespace SkinUI {
namespace {

using SkinUITest::FixtureWindow;

// Recorded in place of a frame for the tick that ends a sequence; every frame these cases expect
// is zero or more, so it cannot match one.
constexpr int kStop = -1;

// Frames shown by successive ticks; kStop marks the tick that ends the sequence.
std::vector<int> Play(FrameSequence seq, int ticks) {
  // seq is taken by value, so ticking here leaves the caller's sequence where it was. The result
  // is shorter than ticks when the sequence stops early, because nothing is recorded after kStop.
  std::vector<int> shown;
  for (int i = 0; i < ticks; ++i) {
    const FrameSequence::Tick t = seq.Advance();
    if (t.stop) {
      shown.push_back(kStop);
      break;
    }
    // The frame is read only on ticks that did not stop.
    shown.push_back(static_cast<int>(*t.frame));
  }
  return shown;
}

TEST(FrameSequence, OrdersForCountBounceAndLoop) {
  // Each row gives the settings, the number of ticks to play and the frames expected. Bouncing
  // turns at each end without showing the end frame twice, so count 3 gives 0 1 2 1 0. Without
  // looping the sequence ends with kStop: three frames play 0 1 2 and stop on the fourth tick, and
  // bouncing plays 0 1 2 1 and stops where it would show 0 again. Count 0 never wraps and just
  // counts up.
  struct Case { int count; bool bounce; bool loop; int ticks; std::vector<int> frames; } cases[] = {
      {3, false, true, 7, {0, 1, 2, 0, 1, 2, 0}},
      {3, false, false, 5, {0, 1, 2, kStop}},
      {3, true, true, 9, {0, 1, 2, 1, 0, 1, 2, 1, 0}},
      {3, true, false, 6, {0, 1, 2, 1, kStop}},
      {1, false, true, 3, {0, 0, 0}},
      {2, true, true, 6, {0, 1, 0, 1, 0, 1}},
      {0, false, true, 5, {0, 1, 2, 3, 4}},
      // One frame and bouncing stays on frame 0 (the direction flips at every end).
      {1, true, true, 4, {0, 0, 0, 0}},
      {59, false, true, 61, {}},
  };
  for (const auto& c : cases) {
    FrameSequence seq;
    seq.count = c.count;
    seq.bounce = c.bounce;
    seq.loop = c.loop;
    std::vector<int> expected = c.frames;
    // The 59-frame row's expectation is built here. i % 59 for i from 0 to 60 gives 0 to 58 and
    // then 0 1, which checks the wrap after the last frame.
    if (c.count == 59)
      for (int i = 0; i < 61; ++i) expected.push_back(i % 59);
    EXPECT_EQ(Play(seq, c.ticks), expected) << "count " << c.count << " bounce " << c.bounce << " loop " << c.loop;
  }
}

TEST(FrameSequence, StartWhilePlayingBackwardKeepsTheDirection) {
  FrameSequence seq;
  seq.count = 3;
  seq.bounce = true;
  // Four ticks of a bouncing three-frame sequence show 0 1 2 1 and leave it moving backward.
  for (int i = 0; i < 4; ++i) seq.Advance();  // 0 1 2 1: now going back
  ASSERT_FALSE(seq.forward);
  seq.index = 0;  // what Start does
  // Played from index 0 with forward still false, the ticks show 0 1 2. The frame at index 0 comes
  // first, and the sequence then climbs rather than stepping below 0.
  EXPECT_EQ(Play(seq, 3), (std::vector<int>{0, 1, 2})) << "turns forward again at the next tick";
}

TEST(FrameSequence, AttributesAndFlagSpelling) {
  // Each row names the attribute, its value, the flag it should set (as a pointer to member) and
  // that flag's expected value. Only the lowercase word "false" clears loop and bounce. Any other
  // value, even "False" or an empty one, sets them true, and for autostart "0" also gives true.
  // Attribute names match in any case.
  struct Case { const wchar_t* name; const wchar_t* value; bool FrameSequence::*flag; bool expected; } cases[] = {
      {L"sequenceloop", L"false", &FrameSequence::loop, false},
      {L"sequenceloop", L"False", &FrameSequence::loop, true},
      {L"SequenceLoop", L"false", &FrameSequence::loop, false},
      {L"autostart", L"true", &FrameSequence::autoStart, true},
      {L"autostart", L"0", &FrameSequence::autoStart, true},
      {L"sequenceround", L"false", &FrameSequence::bounce, false},
      {L"sequenceround", L"", &FrameSequence::bounce, true},
  };
  for (const auto& c : cases) {
    FrameSequence seq;
    // All three flags start opposite to the expected value, so a row passes only if SetAttribute
    // really set the flag, not because the flag kept its default.
    seq.loop = seq.autoStart = seq.bounce = !c.expected;
    // SetAttribute returns true for a name it knows, whatever value it gets.
    EXPECT_TRUE(seq.SetAttribute(c.name, c.value));
    EXPECT_EQ(seq.*c.flag, c.expected) << c.name << "=" << c.value;
  }
  FrameSequence seq;
  EXPECT_TRUE(seq.SetAttribute(L"sequencecount", L"59"));
  // "30ms" still sets span to 30, so the number is read from the front of the value.
  EXPECT_TRUE(seq.SetAttribute(L"sequencespan", L"30ms"));
  EXPECT_FALSE(seq.SetAttribute(L"SequenceBkImage", L"x")) << "the pattern's name is exact";
  // A name that is not one of the sequence's own gives false.
  EXPECT_FALSE(seq.SetAttribute(L"text", L"x"));
  EXPECT_EQ(seq.count, 59);
  EXPECT_EQ(seq.span, 30);
}

TEST(FrameSequence, FrameNamesTakeOneIntegerAndNothingElse) {
  // The pattern is printf-style with room for one integer conversion. "%.3d" pads 7 to "007", "%%"
  // gives a single percent sign, "%04x" writes 255 in hex as "00ff", and a pattern with no
  // conversion comes back unchanged. Each of these gives no name: a string conversion, a second
  // conversion, a width taken from the arguments, "%n", a length modifier, or a lone trailing
  // percent.
  struct Case { const wchar_t* pattern; uint32_t frame; std::optional<std::wstring> name; } cases[] = {
      {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 7, L"res\\mainWnd\\installBtnAnimate\\007.png"},
      {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 58, L"res\\mainWnd\\installBtnAnimate\\058.png"},
      {L"f%d_%%.png", 12, L"f12_%.png"},
      {L"%04x", 255, L"00ff"},
      {L"still.png", 3, L"still.png"},
      {L"%s.png", 1, std::nullopt},
      {L"%d%d.png", 1, std::nullopt},
      {L"%*d.png", 1, std::nullopt},
      {L"%n", 1, std::nullopt},
      {L"%ld.png", 1, std::nullopt},
      {L"trailing%", 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFrameName(c.pattern, c.frame), c.name) << c.pattern;
  EXPECT_EQ(FormatFrameName(std::wstring(300, L'a') + L"%d", 1), std::nullopt) << "longer than 260 characters";
  // The buffer holds 260 characters with the terminator.
  EXPECT_EQ(FormatFrameName(std::wstring(258, L'a') + L"%d", 1), std::wstring(258, L'a') + L"1");
  // 259 letters plus the digit make 260 characters, which with the terminator need 261 places, one
  // more than the buffer holds. 258 letters plus the digit make 259, which fit.
  EXPECT_EQ(FormatFrameName(std::wstring(259, L'a') + L"%d", 1), std::nullopt) << "260 characters";
  // A width of 300 asks for 300 characters from one number. The length of the finished name
  // counts, not only the length of the pattern.
  EXPECT_EQ(FormatFrameName(L"%0300d", 1), std::nullopt) << "a width beyond the buffer";
}

TEST(SequenceControls, PlayOnTimer2100AndStopByThemselves) {
  HeadlessHost host;
  FixtureWindow w(L"sequence.xml");
  // The builder asks CreateSequenceControl for the class names in sequence.xml, so the layout's
  // sequence controls come out as these classes.
  w.createControl = CreateSequenceControl;
  ASSERT_TRUE(w.Open());
  auto* anim = w.Find<CSequenceLabelUI>(L"anim");
  auto* btn = w.Find<CSequenceButtonUI>(L"seqBtn");
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(btn, nullptr);
  // The label answers both its own interface and its base's. The button gives null for
  // SequenceLabel, so it cannot be reached through that interface.
  EXPECT_NE(anim->GetInterface(L"SequenceLabel"), nullptr);
  EXPECT_NE(anim->GetInterface(L"Label"), nullptr);
  EXPECT_EQ(btn->GetInterface(L"SequenceLabel"), nullptr);
  EXPECT_EQ(btn->GetSequenceSpan(), 60) << "the button's default span";
  EXPECT_TRUE(btn->GetSequence().bounce) << "the button bounces by default";
  PaintManager& pm = w.GetPaintManager();
  // Only the label starts when it is built; the button has a timer only after Start.
  EXPECT_TRUE(pm.HasTimer(anim, TIMER_SEQUENCE)) << "autostart";
  EXPECT_FALSE(pm.HasTimer(btn, TIMER_SEQUENCE));

  std::vector<std::wstring> frames;
  for (int i = 0; i < 4; ++i) {
    // Each 30 ms step shows the next frame, starting with 000, and after the third frame it wraps
    // to 000, so anim plays three frames in a loop.
    host.AdvanceTime(30);
    frames.push_back(anim->GetBkImage());
  }
  EXPECT_EQ(frames, (std::vector<std::wstring>{L"anim\\000.png", L"anim\\001.png", L"anim\\002.png", L"anim\\000.png"}));
  EXPECT_EQ(std::count(w.log.begin(), w.log.end(), L"timer:anim"), 4) << "each tick is also a timer notification";

  // Stop removes the timer and leaves the frame of the last tick, 000, which 300 ms without ticks
  // do not change.
  anim->Stop();
  EXPECT_FALSE(pm.HasTimer(anim, TIMER_SEQUENCE));
  host.AdvanceTime(300);
  EXPECT_EQ(anim->GetBkImage(), L"anim\\000.png");
  // Start goes back to index 0. At the 30 ms pace seen above, 60 ms give two ticks, 000 and then
  // 001.
  anim->Start();
  host.AdvanceTime(60);
  EXPECT_EQ(anim->GetBkImage(), L"anim\\001.png");

  // Two frames, bouncing; the layout's "False" (capital F) still loops: 0 1 0 1 0 1 ...
  btn->Start();
  // At the button's 60 ms span, six steps give 0 1 0 1 0 1, leaving frame 1 with the timer still
  // set.
  for (int i = 0; i < 6; ++i) host.AdvanceTime(60);
  EXPECT_EQ(btn->GetBkImage(), L"btn\\1.png");
  EXPECT_TRUE(pm.HasTimer(btn, TIMER_SEQUENCE));
  // Not looping, the next turn at an end stops the timer and the last frame stays.
  btn->SetAttribute(L"sequenceloop", L"false");
  host.AdvanceTime(60);
  EXPECT_FALSE(pm.HasTimer(btn, TIMER_SEQUENCE));
  // With the timer gone, 600 ms more leave frame 1 shown.
  host.AdvanceTime(600);
  EXPECT_EQ(btn->GetBkImage(), L"btn\\1.png");

  // A pattern that would read arguments it does not have shows nothing and keeps ticking.
  auto* bad = w.Find<CSequenceLabelUI>(L"bad");
  // It shows an empty image while its timer stays set, and the layout still raised no build
  // warnings.
  EXPECT_EQ(bad->GetBkImage(), L"");
  EXPECT_TRUE(pm.HasTimer(bad, TIMER_SEQUENCE));
  EXPECT_TRUE(pm.GetBuildWarnings().empty());
}

TEST(SequenceControls, ClassNamesForTheBuilderIgnoreCase) {
  struct Case { const wchar_t* name; const wchar_t* cls; } cases[] = {
      {L"SequenceLabel", L"SequenceLabel"}, {L"sequencelabel", L"SequenceLabel"},
      {L"SEQUENCEBUTTON", L"SequenceButton"}, {L"Label", nullptr}, {L"", nullptr}};
  for (const auto& c : cases) {
    // The unique_ptr owns each control, so the control is freed at the end of each pass.
    std::unique_ptr<CControlUI> control(CreateSequenceControl(c.name));
    if (!c.cls) {
      EXPECT_EQ(control, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->GetClass(), c.cls);
  }
}

TEST(SequenceControls, ChannelCopyMovesOneByteOfEveryPixel) {
  // dest starts as 0x11223344 in both pixels, so each check shows which single byte changed.
  Bitmap source(2, 1), dest(2, 1, 0x11223344);
  source.At(0, 0) = 0xA0B0C0D0;
  source.At(1, 0) = 0x01020304;
  // Byte 3 is alpha, byte 0 blue (the memory order of premultiplied ARGB).
  ASSERT_TRUE(CSequenceButtonUI::CopyChannel(source, dest, 3, 0));
  // Byte 3 of 0xA0B0C0D0 is A0, and it replaces 44 in byte 0 of dest; the second pixel takes 01
  // from 0x01020304.
  EXPECT_EQ(dest.At(0, 0), 0x112233A0u);
  EXPECT_EQ(dest.At(1, 0), 0x11223301u);
  // Byte 1 of the first source pixel, C0, goes to byte 2 of dest, replacing 22 and keeping the A0
  // written before.
  ASSERT_TRUE(CSequenceButtonUI::CopyChannel(source, dest, 1, 2));
  EXPECT_EQ(dest.At(0, 0), 0x11C033A0u);

  Bitmap other(1, 2);
  // before holds a copy of dest, so the refused calls can be shown to leave every pixel as it was.
  const Bitmap before = dest;
  EXPECT_FALSE(CSequenceButtonUI::CopyChannel(source, other, 0, 0)) << "sizes differ";
  // Byte indices outside 0 to 3, on either side, are refused just like a size mismatch.
  EXPECT_FALSE(CSequenceButtonUI::CopyChannel(source, dest, 4, 0));
  EXPECT_FALSE(CSequenceButtonUI::CopyChannel(source, dest, 0, -1));
  EXPECT_EQ(dest.pixels, before.pixels);
}

TEST(SequenceControls, PushedTextMovesByTheOffset) {
  HeadlessHost host;
  FixtureWindow w(L"sequence.xml");
  w.createControl = CreateSequenceControl;
  ASSERT_TRUE(w.Open());
  auto* btn = w.Find<CSequenceButtonUI>(L"seqBtn");
  btn->SetText(L"■");
  btn->SetTextColor(0xFFFFFFFF);
  // Only the second of the four offsets is set, to 40. In the pushed state it should move the text
  // down.
  btn->SetPushedTextOffset({0, 40, 0, 0});
  // The comma operator runs UpdateLayout first, so GetPos reads the laid-out rectangle.
  const Rect pos = (w.GetPaintManager().UpdateLayout(), btn->GetPos());
  // Finds the first row in which a pixel within the button's columns has green above 0x80, or -1
  // if there is none. White text is bright in green.
  const auto inkedRows = [&](const Bitmap& b) {
    int first = -1;
    for (int y = 0; y < b.height && first < 0; ++y)
      for (int x = pos.left; x < pos.right; ++x)
        if (GreenOf(b.At(x, y)) > 0x80) { first = y; break; }
    return first;
  };
  const int released = inkedRows(host.Render(w));
  // Hold the mouse button down on it.
  PostMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(pos.left + 5, pos.top + 5));
  PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pos.left + 5, pos.top + 5));
  host.Pump();
  ASSERT_TRUE(btn->GetButtonState() & UISTATE_PUSHED);
  const int pushed = inkedRows(host.Render(w));
  // released must have found a row, or the comparison below would mean nothing.
  ASSERT_GE(released, 0);
  // The check is loose: the first inked row must move down by more than 10 rows, not by exactly
  // 40.
  EXPECT_GT(pushed, released + 10) << "the text box lost 40 pixels at the top";
}

}  // namespace
}  // namespace SkinUI
