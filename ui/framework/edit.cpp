/*
 * Implements a single-line edit box on top of the label control. The text is kept as UTF-16 units
 * in m_sText, with a caret and an anchor whose span is the selection. Keys, characters, clipboard
 * commands and mouse events change the text or the caret through ReplaceSelection, DeleteSelection
 * and MoveCaret, and these end in ScrollToCaret so the caret stays in view. What is drawn is a
 * Shown text, which is either the real text with any input-method composition inserted at the
 * caret, or one password character per character, together with each unit's pixel offset.
 * Painting, hit-testing and the caret rectangle all work from these offsets, and the caret
 * rectangle is given to the host as the text-input position.
 */
#include "ui/framework/edit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text_boundaries.h"
#include "ui/framework/attribute_values.h"
#include "ui/framework/host.h"
#include "ui/framework/keyboard_state.h"
#include "ui/framework/paint_manager.h"
#include "ui/framework/text_input.h"

namespace SkinUI {
namespace {

// Control characters the keyboard produces with Ctrl held (as on Windows).
constexpr wchar_t kCtrlA = 0x01, kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18;

// The selection as the system draws it: white text on the highlight colour.
constexpr uint32_t kSelectionBack = 0xFF3399FF;
constexpr uint32_t kSelectionText = 0xFFFFFFFF;

// GetKeyState sets the high bit for a held key, which makes the returned value negative.
bool IsHeld(UINT key) { return GetKeyState(key) < 0; }

// A single line: breaks and other control characters are dropped, and so is half a surrogate
// pair without its other half.
std::wstring OneLine(std::wstring_view text) {
  std::wstring clean;
  for (size_t pos = 0; pos < text.size();) {
    const size_t next = Platform::NextCharBoundary(text, pos);
    const std::wstring_view ch = text.substr(pos, next - pos);
    // Tab is below 0x20, so a pasted tab is dropped too.
    const bool control = ch.size() == 1 && (ch[0] < 0x20 || ch[0] == 0x7F);
    // A surrogate that came back as a whole character on its own has no partner next to it.
    const bool brokenHalf = ch.size() == 1 && (Platform::IsHighSurrogate(ch[0]) || Platform::IsLowSurrogate(ch[0]));
    if (!control && !brokenHalf) clean.append(ch);
    pos = next;
  }
  return clean;
}

}  // namespace

// Single line and vertically centred, matching the one-line Shown text.
CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }

std::wstring CEditUI::GetClass() const { return L"Edit"; }

void* CEditUI::GetInterface(std::wstring_view name) {
  if (name == L"Edit") return this;
  return CLabelUI::GetInterface(name);
}

void CEditUI::SetText(std::wstring_view text) {
  CLabelUI::SetText(text.substr(0, Platform::CutAtCharBoundary(text, static_cast<size_t>(m_uMaxChar))));
  m_iCaret = m_iSelAnchor = static_cast<int>(m_sText.size());
  // A pending half pair from typing is discarded, since the position it was meant for is gone.
  m_chHighSurrogate = 0;
  ScrollToCaret();
}

void CEditUI::SetMaxChar(int max) {
  m_uMaxChar = max < 0 ? 0 : max;
  // A negative limit becomes 0. A limit below the current length re-applies SetText, which cuts
  // the text and moves the caret to its end.
  if (static_cast<int>(m_sText.size()) > m_uMaxChar) SetText(m_sText);
}

void CEditUI::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  // Read-only and password boxes take no composition, so any preedit is dropped.
  if (readOnly) m_sPreedit.clear();
  UpdateTextInput();
  Invalidate();
}

void CEditUI::SetPasswordMode(bool password) {
  m_bPasswordMode = password;
  if (password) m_sPreedit.clear();
  ScrollToCaret();
  UpdateTextInput();
  Invalidate();
}

// Returns (start, end) in order, whichever of caret and anchor comes first.
std::pair<int, int> CEditUI::GetSel() const { return {std::min(m_iCaret, m_iSelAnchor), std::max(m_iCaret, m_iSelAnchor)}; }

void CEditUI::SetSel(int start, int end) {
  const int length = static_cast<int>(m_sText.size());
  const auto place = [&](int pos) {
    // Out-of-range positions, including the -1 that Ctrl+A passes, mean the end of the text.
    pos = pos < 0 || pos > length ? length : pos;
    return static_cast<int>(Platform::CutAtCharBoundary(m_sText, static_cast<size_t>(pos)));
  };
  m_iSelAnchor = place(start);
  m_iCaret = place(end);
  ScrollToCaret();
  Invalidate();
}

// The common tail of every text edit: keep the caret visible, repaint, then notify the manager.
void CEditUI::Changed() {
  ScrollToCaret();
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, kNotifyTextChanged);
}

void CEditUI::MoveCaret(int pos, bool extend) {
  // Clamping keeps the caret a valid index; with `extend` the anchor stays put, so the selection
  // grows.
  m_iCaret = std::clamp(pos, 0, static_cast<int>(m_sText.size()));
  if (!extend) m_iSelAnchor = m_iCaret;
  ScrollToCaret();
  Invalidate();
}

void CEditUI::ReplaceSelection(std::wstring_view text) {
  if (m_bReadOnly) return;
  std::wstring clean = OneLine(text);
  const auto [start, end] = GetSel();
  // Room is what the limit leaves once the selection is gone. With limit 10 and a text of 8 with 3
  // selected, 5 units are kept and 5 can be inserted.
  const size_t kept = m_sText.size() - static_cast<size_t>(end - start);
  const size_t room = static_cast<size_t>(m_uMaxChar) > kept ? m_uMaxChar - kept : 0;
  clean.resize(Platform::CutAtCharBoundary(clean, room));
  // Nothing to insert and nothing selected is no change, so no notification is sent.
  if (clean.empty() && start == end) return;
  m_sText.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), clean);
  m_iCaret = m_iSelAnchor = start + static_cast<int>(clean.size());
  Changed();
}

void CEditUI::DeleteSelection() {
  if (m_bReadOnly || !HasSelection()) return;
  const auto [start, end] = GetSel();
  m_sText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  m_iCaret = m_iSelAnchor = start;
  Changed();
}

void CEditUI::CopySelection() {
  Host* host = CurrentHost();
  // Password text never reaches the clipboard, and without a host there is no clipboard.
  if (!host || m_bPasswordMode || !HasSelection()) return;
  const auto [start, end] = GetSel();
  host->SetClipboardText(m_sText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

void CEditUI::OnChar(wchar_t ch) {
  Host* host = CurrentHost();
  if (ch == kCtrlA) {
    SetSel(0, -1);
  } else if (ch == kCtrlC) {
    CopySelection();
  } else if (ch == kCtrlX) {
    // Cut is refused as a whole in read-only or password boxes, so the copy and the delete always
    // go together.
    if (m_bReadOnly || m_bPasswordMode) return;
    CopySelection();
    DeleteSelection();
  } else if (ch == kCtrlV) {
    if (host) ReplaceSelection(host->GetClipboardText());
  } else if (Platform::IsHighSurrogate(ch)) {
    m_chHighSurrogate = ch;  // the pair goes in once its second half arrives
  } else if (Platform::IsLowSurrogate(ch)) {
    if (m_chHighSurrogate) {
      const wchar_t pair[2] = {m_chHighSurrogate, ch};
      ReplaceSelection(std::wstring_view(pair, 2));
    }
    // A low half with no pending high half is dropped; either way the pending half is cleared.
    m_chHighSurrogate = 0;
  } else {
    // Any other character ends a pending pair, which is then lost.
    m_chHighSurrogate = 0;
    ReplaceSelection(std::wstring_view(&ch, 1));
  }
}

bool CEditUI::OnKeyDown(wchar_t key) {
  const int length = static_cast<int>(m_sText.size());
  const bool shift = IsHeld(VK_SHIFT), ctrl = IsHeld(VK_CONTROL);
  switch (key) {
    case VK_BACK:
      // Read-only boxes still consume the key, so it does not reach the parent.
      if (m_bReadOnly) return true;
      // With no selection, Backspace selects the character before the caret and deletes it through
      // the same path as a selection.
      if (!HasSelection())
        m_iSelAnchor = static_cast<int>(Platform::PrevCharBoundary(m_sText, static_cast<size_t>(m_iCaret)));
      DeleteSelection();
      return true;
    case VK_DELETE:
      if (shift && !ctrl) {  // cut, as Shift+Delete does in any edit box
        OnChar(kCtrlX);
        return true;
      }
      if (m_bReadOnly) return true;
      if (!HasSelection())
        m_iSelAnchor = static_cast<int>(Platform::NextCharBoundary(m_sText, static_cast<size_t>(m_iCaret)));
      DeleteSelection();
      return true;
    case VK_INSERT:
      // Ctrl+Insert copies and Shift+Insert pastes, both routed through the control-character
      // handling.
      if (ctrl && !shift) OnChar(kCtrlC);
      else if (shift && !ctrl) OnChar(kCtrlV);
      return true;
    case VK_LEFT:
      // Without Shift a selection collapses to the side the arrow points to.
      if (HasSelection() && !shift) MoveCaret(GetSel().first, false);
      else MoveCaret(static_cast<int>(Platform::PrevCharBoundary(m_sText, static_cast<size_t>(m_iCaret))), shift);
      return true;
    case VK_RIGHT:
      // Without Shift, a selection collapses to its end.
      if (HasSelection() && !shift) MoveCaret(GetSel().second, false);
      else MoveCaret(static_cast<int>(Platform::NextCharBoundary(m_sText, static_cast<size_t>(m_iCaret))), shift);
      return true;
    case VK_HOME: MoveCaret(0, shift); return true;
    case VK_END: MoveCaret(length, shift); return true;
    case VK_RETURN:
      // Return only notifies; no line break is inserted.
      if (m_pManager) m_pManager->SendNotify(this, kNotifyReturn);
      return true;
    default:
      // Unused keys return false, so DoEvent passes them on to the label.
      return false;
  }
}

void CEditUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::SetFocus:
      // Focus from the keyboard or the program puts the caret at the end; a click then moves it.
      m_iCaret = m_iSelAnchor = static_cast<int>(m_sText.size());
      m_uState |= UISTATE_FOCUSED;
      CLabelUI::DoEvent(event);
      ScrollToCaret();
      // The focused state is set before this call, because TakesComposedText checks IsFocused.
      UpdateTextInput();
      return;
    case EventType::KillFocus:
      // Clearing the drag, the half pair and the composition on blur keeps no partial state into
      // the next focus.
      m_uState &= ~UISTATE_FOCUSED;
      m_bSelecting = false;
      m_chHighSurrogate = 0;
      m_sPreedit.clear();
      CLabelUI::DoEvent(event);
      UpdateTextInput();
      return;
    case EventType::ImePreedit:
      // lParam carries an ImePreedit; it is ignored when the box does not take composed text.
      if (const auto* preedit = reinterpret_cast<const ImePreedit*>(event.lParam); preedit && TakesComposedText()) {
        m_sPreedit = OneLine(preedit->text);
        // The composition cursor is clamped to the cleaned text, which may be shorter than what
        // the input method sent.
        m_iPreeditCursor = std::clamp(preedit->cursor, 0, static_cast<int>(m_sPreedit.size()));
        ScrollToCaret();
        Invalidate();
      }
      return;
    case EventType::MouseEnter:
      m_uState |= UISTATE_HOT;
      Invalidate();
      return;
    case EventType::MouseLeave:
      m_uState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case EventType::ButtonDown:
    case EventType::DoubleClick:
      if (!IsEnabled()) return;
      // A click puts the caret at the nearest character boundary; Shift extends from the existing
      // anchor.
      MoveCaret(CaretFromPoint(event.ptMouse.x), (event.wKeyState & MK_SHIFT) != 0);
      m_bSelecting = true;
      return;
    case EventType::MouseMove:
      // Dragging selects, scrolling the text when the pointer leaves the box sideways.
      if (m_bSelecting && (event.wKeyState & MK_LBUTTON)) MoveCaret(CaretFromPoint(event.ptMouse.x), true);
      return;
    case EventType::ButtonUp:
      m_bSelecting = false;
      return;
    case EventType::Char:
      if (IsEnabled()) OnChar(event.chKey);
      return;
    case EventType::KeyDown:
      if (IsEnabled() && OnKeyDown(event.chKey)) return;
      break;  // keys an edit box does not use go on to its parent
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

bool CEditUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"readonly") SetReadOnly(ParseBool(value));
  else if (name == L"password") SetPasswordMode(ParseBool(value));
  else if (name == L"passwordchar") m_cPasswordChar = value.empty() ? L'*' : value.front();
  else if (name == L"maxchar") SetMaxChar(ParseInt(value, 255));
  else if (name == L"nativebkcolor") m_dwNativeBkColor = ParseColor(value);
  else if (name == L"normalimage") m_sNormalImage = value;
  else if (name == L"hotimage") m_sHotImage = value;
  else if (name == L"focusedimage") m_sFocusedImage = value;
  else if (name == L"disabledimage") m_sDisabledImage = value;
  else return CLabelUI::SetAttribute(name, value);
  return true;
}

void CEditUI::SetPos(const Rect& rc) {
  CLabelUI::SetPos(rc);
  // A new size changes the visible width, so the scroll offset is recomputed.
  ScrollToCaret();
}

void CEditUI::PaintStatusImage(Canvas& canvas) {
  const std::wstring* image = &m_sNormalImage;
  // Disabled wins over focused, and focused over hot. A state image that fails to draw falls back
  // to the normal image.
  if (!IsEnabled() && !m_sDisabledImage.empty()) image = &m_sDisabledImage;
  else if (IsFocused() && !m_sFocusedImage.empty()) image = &m_sFocusedImage;
  else if ((m_uState & UISTATE_HOT) && !m_sHotImage.empty()) image = &m_sHotImage;
  if (!image->empty() && !DrawImage(canvas, *image) && image != &m_sNormalImage && !m_sNormalImage.empty())
    DrawImage(canvas, m_sNormalImage);
}

CEditUI::Shown CEditUI::MeasureShown() const {
  Shown shown;
  // Without a manager there is no font, so the shown text is empty and every offset is 0.
  if (!m_pManager) {
    shown.offsets.assign(m_sText.size() + 1, 0);
    return shown;
  }
  const FontInfo& font = m_pManager->GetFont(m_iFont);
  if (!m_bPasswordMode) {
    shown.text = m_sText;
    // The preedit goes in at the caret, so positions after the caret shift by its length in the
    // shown text.
    shown.text.insert(static_cast<size_t>(m_iCaret), m_sPreedit);
    shown.offsets = CaretOffsets(shown.text, font);
    return shown;
  }
  // One password character per character: a pair is hidden behind one, like any other character.
  shown.text.assign(Platform::CountChars(m_sText), m_cPasswordChar);
  const std::vector<int> masked = CaretOffsets(shown.text, font);
  shown.offsets.resize(m_sText.size() + 1);
  size_t ch = 0;
  for (size_t unit = 0; unit < m_sText.size(); ++ch) {
    const size_t next = Platform::NextCharBoundary(m_sText, unit);
    for (; unit < next; ++unit) shown.offsets[unit] = masked[ch];
  }
  shown.offsets[m_sText.size()] = masked[ch];
  return shown;
}

size_t CEditUI::ShownIndex(int pos) const {
  // Maps a text position into the shown text; only positions after the caret move past the
  // preedit.
  return static_cast<size_t>(pos) + (pos > m_iCaret ? m_sPreedit.size() : 0);
}

size_t CEditUI::ShownCaret() const {
  // The shown caret sits inside the composition, at the input method's own cursor.
  return static_cast<size_t>(m_iCaret) + (m_sPreedit.empty() ? 0 : static_cast<size_t>(m_iPreeditCursor));
}

Rect CEditUI::TextArea() const { return m_rcItem.Deflate(m_rcTextPadding); }

int CEditUI::TextOrigin(const Shown& shown) const {
  const Rect area = TextArea();
  // The last offset is the full pixel width of the shown text.
  const int width = shown.offsets.back();
  // A text that fits is placed as the layout aligns it; a longer one starts at the left and scrolls.
  if (width < area.Width()) {
    if (m_uTextStyle & DT_CENTER) return area.left + (area.Width() - width) / 2;
    // Right alignment leaves the last pixel column free for the caret.
    if (m_uTextStyle & DT_RIGHT) return area.right - 1 - width;
    return area.left;
  }
  return area.left - m_iScrollX;
}

void CEditUI::ScrollToCaret() {
  const Rect area = TextArea();
  if (area.IsEmpty() || !m_pManager) return;
  const Shown shown = MeasureShown();
  const int width = shown.offsets.back();
  const int caret = shown.offsets[ShownCaret()];
  // The caret is one pixel wide and stands after the last glyph, so the text needs one more pixel.
  const int visible = area.Width() - 1;
  int scroll = m_iScrollX;
  // Text narrower than the area never scrolls.
  if (width < area.Width()) {
    scroll = 0;
  } else {
    // For example, with an area 101 wide the visible width is 100. A caret at 250 with scroll 0
    // scrolls to 150, which is then capped at the text width minus 100.
    if (caret - scroll > visible) scroll = caret - visible;
    if (caret - scroll < 0) scroll = caret;
    scroll = std::clamp(scroll, 0, width - visible);
  }
  if (scroll != m_iScrollX) {
    m_iScrollX = scroll;
    Invalidate();
  }
  // The caret moves with both scrolling and typing, so the host's text-input position is refreshed
  // on every call.
  UpdateTextInput();
}

Rect CEditUI::CaretRect(const Shown& shown) const {
  const Rect area = TextArea();
  // A one-pixel line as high as a line of text, kept inside the area.
  const int lineHeight = m_pManager ? m_pManager->MeasureText(L"|", m_iFont, DT_SINGLELINE).cy : area.Height();
  const int top = area.top + std::max(0, (area.Height() - lineHeight) / 2);
  // The clamp keeps a caret at the edge inside the area's last column; the max handles an area
  // zero pixels wide.
  const int x = std::clamp(TextOrigin(shown) + shown.offsets[ShownCaret()], area.left, std::max(area.left, area.right - 1));
  return {x, top, x + 1, std::min(area.bottom, top + lineHeight)};
}

bool CEditUI::TakesComposedText() const {
  // Read-only and password boxes take no composition, so the input method is not pointed at them.
  return IsFocused() && IsEnabled() && IsVisible() && !m_bReadOnly && !m_bPasswordMode;
}

void CEditUI::UpdateTextInput() {
  Host* host = CurrentHost();
  const HWND hwnd = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (!host || !hwnd) return;
  // Losing the focus, the box is no longer the focused control (the manager clears it first); a
  // box that has nothing to do with the focus leaves the host alone.
  const CControlUI* focus = m_pManager->GetFocus();
  // Only the focused box that takes composed text claims input at its caret. The focused box that
  // cannot take it, or an unfocused box when nothing is focused, clears the host's input position.
  if (focus == this && TakesComposedText() && !TextArea().IsEmpty()) host->SetTextInput(hwnd, CaretRect(MeasureShown()));
  else if (focus == this || (focus == nullptr && !IsFocused())) host->SetTextInput(hwnd, std::nullopt);
}

int CEditUI::CaretFromPoint(int x) const {
  const Shown shown = MeasureShown();
  // Each character boundary's offset is compared with the click, and the closest wins. A tie keeps
  // the earlier boundary, since only a strictly smaller distance replaces it.
  const int relative = x - TextOrigin(shown);
  int best = 0;
  for (size_t unit = 0; unit < m_sText.size();) {
    unit = Platform::NextCharBoundary(m_sText, unit);
    if (std::abs(shown.offsets[ShownIndex(static_cast<int>(unit))] - relative) <
        std::abs(shown.offsets[ShownIndex(best)] - relative))
      best = static_cast<int>(unit);
  }
  return best;
}

void CEditUI::PaintText(Canvas& canvas) {
  if (!m_pManager) return;
  const Rect area = TextArea();
  if (area.IsEmpty()) return;
  const Shown shown = MeasureShown();
  const FontInfo& font = m_pManager->GetFont(m_iFont);
  const int origin = TextOrigin(shown);
  const uint32_t color = EffectiveTextColor(m_dwTextColor);
  // Alignment and scrolling are done here, so the text is drawn left-aligned from its origin in a
  // box wide enough for all of it, clipped to the text area.
  const uint32_t style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT | DT_END_ELLIPSIS | DT_WORDBREAK)) | DT_SINGLELINE;
  // The box reaches at least the area's right edge and one font size past the measured text, so
  // the single line is never cut short before the area clip.
  const Rect line{origin, area.top, std::max(area.right, origin + shown.offsets.back() + font.size), area.bottom};
  CanvasState clipped(canvas);
  canvas.ClipRect(area);
  if (!shown.text.empty()) canvas.DrawText(shown.text, line, font, color, style);
  // Caret, selection and composition underline are drawn only while focused.
  if (!IsFocused()) return;
  const Rect caret = CaretRect(shown);
  if (!m_sPreedit.empty()) {
    // The composition is underlined where it stands, as input methods show it.
    const size_t start = static_cast<size_t>(m_iCaret);
    canvas.FillRect({origin + shown.offsets[start], caret.bottom - 1, origin + shown.offsets[start + m_sPreedit.size()],
                     caret.bottom},
                    color);
  } else if (HasSelection()) {
    const auto [start, end] = GetSel();
    const Rect selection{origin + shown.offsets[ShownIndex(start)], area.top, origin + shown.offsets[ShownIndex(end)],
                         area.bottom};
    CanvasState state(canvas);
    // The text is redrawn in the selection colour, clipped to the selection, over the highlight,
    // so the selected glyphs change colour using the same layout rules.
    canvas.ClipRect(selection);
    canvas.FillRect(selection, kSelectionBack);
    canvas.DrawText(shown.text, line, font, kSelectionText, style);
  }
  // Read-only boxes show a selection but no caret.
  if (!m_bReadOnly) canvas.FillRect(caret, color);
}

}  // namespace SkinUI
