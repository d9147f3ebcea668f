#pragma once
// The host for real windows: GTK 3 as the native layer only. Every skinned window is one
// undecorated, app-paintable toplevel with an RGBA visual, drawn entirely by the framework on
// the cairo context GTK hands out; its shape follows the window region; dialogs are transient
// for their owner and modal while their loop runs. As on Win32 an owned window is never below its
// owner: raising a window raises the windows it owns above it, and the keyboard goes to the modal
// box it waits for. Mouse, keys, focus and close requests become
// Win32-style messages on the UI thread's queue. Waiting runs one GTK main-loop iteration, which
// a post from any thread ends early.
//
// Layered windows (drop shadows) are RGBA toplevels too, but they take no input (an empty input
// shape), never take focus, stay out of the task bar and pager and carry the DND type hint: the
// one window type that window managers and compositors leave undecorated, unfocused and without
// a shadow of their own, as they do for the image dragged under the pointer (a UTILITY window
// would be a focusable palette kept above its parent). One is mapped only while it should be
// shown, has a picture and the screen is composited; a compositing manager that starts or stops
// later maps or unmaps it. It is restacked just below its owner whenever either is shown or the
// owner is raised or focused.
//
// Text input: a window whose focused control takes text gets an input-method context (GTK's
// multi-context, so the user's own method, or GTK's simple one with its Ctrl+Shift+U code entry),
// focused with the window and told where the caret stands. The method sees every key first; the
// keys it takes for composing go no further (modifier keys are still reported, so the held-key
// state stays right), its preedit and the text it confirms are posted to the window.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/host.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _GdkEventKey GdkEventKey;

namespace SkinUI {

class GtkHost : public Host {
 public:
  // Opens the display (GTK's own rules: $DISPLAY); IsAvailable tells whether that worked.
  GtkHost();
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  bool IsAvailable() const { return available_; }
  // Handles GTK events and the queue's messages until `done` holds or `timeoutMs` passes; true
  // when `done` held. For tests and start-up code outside a modal loop.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Where the system placed the native window and how big it is, in screen pixels.
  std::optional<Rect> NativeFrame(HWND hwnd) const;
  // True once the native window has been drawn at least once.
  bool HasDrawn(HWND hwnd) const;

  Clock& GetClock() override { return SystemClock(); }
  bool CreateNativeWindow(HWND hwnd, HWND owner, const std::wstring& title) override;
  void DestroyNativeWindow(HWND hwnd) override;
  void ShowNativeWindow(HWND hwnd, bool show, bool activate) override;
  void SetNativeWindowRect(HWND hwnd, const Rect& screen) override;
  void SetNativeWindowRegion(HWND hwnd, const WindowRegion& region) override;
  void SetNativeWindowTitle(HWND hwnd, const std::wstring& title) override;
  void SetNativeWindowIcon(HWND hwnd, UINT resourceId) override;
  void SetNativeModal(HWND hwnd, bool modal) override;
  void InvalidateNativeWindow(HWND hwnd, const Rect& client) override;
  void MinimizeNativeWindow(HWND hwnd) override;
  void BringNativeWindowToFront(HWND hwnd) override;
  void BeginNativeMoveDrag(HWND hwnd, Point client) override;
  Rect GetWorkArea(const Rect& near) override;
  bool SupportsLayeredWindows() override;
  bool CreateLayeredWindow(HWND hwnd, HWND owner) override;
  void UpdateLayeredWindow(HWND hwnd, const Rect& screen, const Bitmap& picture) override;
  void WaitForEvents(MessageQueue& queue, std::optional<uint32_t> timeoutMs) override;
  void Wake() override;
  void SetTextInput(HWND hwnd, std::optional<Rect> caret) override;
  std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title) override;
  std::wstring GetClipboardText() override;
  void SetClipboardText(const std::wstring& text) override;

  // The last mouse press, which a caption drag continues (GTK callbacks write it).
  struct Press {
    unsigned button = 0;
    int rootX = 0, rootY = 0;
    uint32_t time = 0;
  };
  void RememberPress(const Press& press) { lastPress_ = press; }

 private:
  struct Native {
    GtkWidget* widget = nullptr;
    bool drawn = false;
    // The window that owns this one (kept above it; a layered one just below it).
    HWND owner = nullptr;
    // Whether its modal loop runs (set by SetNativeModal).
    bool modal = false;
    // Layered windows only: whether the core shows them, what they show.
    bool layered = false;
    bool wanted = false;
    Bitmap picture;
    // Text input: the window's input-method context (made when first wanted), whether a control
    // takes text now, and the caret last given to the method.
    GtkIMContext* im = nullptr;
    bool textInput = false;
    std::optional<Rect> caret;
  };
  GtkWidget* WidgetOf(HWND hwnd) const;
  // Maps or unmaps a layered window as its wish, picture and the screen's blending allow.
  void ApplyLayeredVisibility(Native& native);
  void StackBelowOwner(const Native& native);
  void RestackLayeredWindowsOf(HWND owner);
  // The shown windows `owner` owns, oldest first.
  std::vector<HWND> ShownWindowsOwnedBy(HWND owner) const;
  // Puts every shown window `owner` owns (and theirs) above it, the newest on top.
  void RaiseOwnedWindowsOf(HWND owner);
  // The innermost shown modal window among those `owner` owns, directly or not; null when none.
  HWND ModalWindowOwnedBy(HWND owner) const;
  // True when the window's input method took the key for composing.
  bool FilterKeyThroughInputMethod(HWND hwnd, GdkEventKey* event);
  void SetInputMethodFocus(HWND hwnd, bool focused);
  static void ReleaseInputMethod(Native& native, GtkHost* host);

  Host* previous_;
  bool available_ = false;
  // Native windows by handle; UI thread only (GTK calls back on it).
  std::map<HWND, Native> windows_;
  Press lastPress_;

  // What the folder picker's callbacks tell the picker: its answer, or that it went with its
  // owner; and where it may go.
  struct PickerState {
    bool done = false;
    bool gone = false;
    int response = 0;
    Rect around;  // the owner's frame, empty without one
    Rect work;
  };
  static Size PickerSizeWithin(const Rect& work);
  // The top-left corner for a window of `size` centred on `around` and kept inside `work`.
  static Point CentredWithin(Size size, const Rect& around, const Rect& work);
  // Handles native events and the framework's messages until `done` holds or WM_QUIT comes (which
  // stays posted for the loop outside).
  void RunLoopUntil(const bool& done);

  friend struct GtkHostCallbacks;
};

}  // namespace SkinUI
