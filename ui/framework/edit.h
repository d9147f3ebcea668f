#pragma once
// A single-line text box, as a Win32 edit control behaves. Typing inserts at the caret and
// replaces the selection; Backspace and Delete remove the selection or one character; Left,
// Right, Home and End move the caret, with Shift held they extend the selection; a click places
// the caret, Shift+click and dragging select. Ctrl+A selects everything; Ctrl+C (Ctrl+Insert)
// copies, Ctrl+X (Shift+Delete) cuts and Ctrl+V (Shift+Insert) pastes the selection through the
// host's clipboard. Return raises "return"; every change raises "textchanged". The text scrolls
// sideways to keep the caret in view. While it has the focus an input method composes at its
// caret (the preedit is drawn there, underlined); what the method confirms is typed.
//
// The caret, the selection and the limit count wchar_t units, as Win32 does, but never stop
// inside a surrogate pair (a 16-bit wchar_t); a pair typed as two WM_CHAR units goes in whole.

#include <utility>
#include <vector>

#include "ui/framework/label.h"

namespace SkinUI {

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  std::wstring GetClass() const override;
  void* GetInterface(std::wstring_view name) override;

  void SetText(std::wstring_view text) override;
  int GetMaxChar() const { return m_uMaxChar; }
  void SetMaxChar(int max);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool readOnly);
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetPasswordMode(bool password);
  uint32_t GetNativeEditBkColor() const { return m_dwNativeBkColor; }

  int GetCaret() const { return m_iCaret; }
  // The selection as [start, end) in units; start == end when nothing is selected.
  std::pair<int, int> GetSel() const;
  // Selects [start, end) with the caret at `end` (EM_SETSEL: -1 as end means the end of the
  // text; both are moved off the inside of a surrogate pair).
  void SetSel(int start, int end);
  // How far the text is scrolled to the left to keep the caret in view, in pixels.
  int GetScrollOffset() const { return m_iScrollX; }
  // The text an input method is composing, drawn at the caret but not yet part of the text.
  const std::wstring& GetPreedit() const { return m_sPreedit; }

  void DoEvent(TEventUI& event) override;
  bool SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void SetPos(const Rect& rc) override;
  void PaintStatusImage(Canvas& canvas) override;
  void PaintText(Canvas& canvas) override;

 private:
  // The text as drawn (one password character per character, the preedit at the caret) and the
  // caret position before each of its units, measured from the text's left edge.
  struct Shown {
    std::wstring text;
    std::vector<int> offsets;  // one more than the units of `text`
  };
  Shown MeasureShown() const;
  // Where unit `pos` of the text stands in the shown text (after a preedit at the caret).
  size_t ShownIndex(int pos) const;
  // The shown unit the caret stands before: inside the preedit while one is composed.
  size_t ShownCaret() const;
  Rect TextArea() const;
  // The left edge of the text in client pixels, after alignment and scrolling.
  int TextOrigin(const Shown& shown) const;
  Rect CaretRect(const Shown& shown) const;
  // Scrolls just enough to bring the caret into the text area.
  void ScrollToCaret();
  // The caret position nearest to client x.
  int CaretFromPoint(int x) const;
  // Tells the host where an input method may compose: at the caret while this box has the focus
  // and takes typed text, nowhere otherwise.
  void UpdateTextInput();
  bool TakesComposedText() const;

  bool HasSelection() const { return m_iCaret != m_iSelAnchor; }
  // Moves the caret; with `extend` the selection grows from its anchor, otherwise it collapses.
  void MoveCaret(int pos, bool extend);
  void ReplaceSelection(std::wstring_view text);
  void DeleteSelection();
  void CopySelection();
  // False for a key the box does not use.
  bool OnKeyDown(wchar_t key);
  void OnChar(wchar_t ch);
  void Changed();

  int m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  wchar_t m_cPasswordChar = L'*';
  int m_iCaret = 0;
  int m_iSelAnchor = 0;
  int m_iScrollX = 0;
  bool m_bSelecting = false;   // the left button went down in the box and is still held
  wchar_t m_chHighSurrogate = 0;  // the first half of a pair typed as two WM_CHAR units
  std::wstring m_sPreedit;
  int m_iPreeditCursor = 0;
  uint32_t m_uState = 0;
  uint32_t m_dwNativeBkColor = 0xFFFFFFFF;
  std::wstring m_sNormalImage;
  std::wstring m_sHotImage;
  std::wstring m_sFocusedImage;
  std::wstring m_sDisabledImage;
};

}  // namespace SkinUI
