#pragma once
// The host for real windows on Windows. Every skinned window is one WS_POPUP top-level window of
// its own window class, named as the skinned window's class (GetWindowClassName: the installer's
// main window is "MainWnd"), so another program finds it with FindWindowW. The framework draws the
// whole client area: WM_PAINT paints the window through the canvas into a bitmap and copies it to
// the screen; the window region cuts the shape (SetWindowRgn); a press on the caption hands the
// move to the system (WM_NCLBUTTONDOWN with HTCAPTION). Owned windows are owned natively too, so
// the system keeps them above their owner, and the owner of a modal box is disabled while it runs.
//
// Native input becomes the framework's messages on the UI thread's queue: mouse, keys (with
// WM_CHAR from TranslateMessage), focus loss and close requests. The focused edit box's caret
// places the input method's composition and candidate windows (IMM); a window with no text
// control has no input context, as for a password box.
//
// Waiting is MsgWaitForMultipleObjectsEx on the thread's native queue; posting from any thread
// wakes it through a hidden message window. While the system runs a loop of its own (dragging a
// window, the folder picker), that message window keeps the framework going: posts still wake it,
// and a native timer follows the framework's next timer, so progress, animations and worker
// messages do not stall.
//
// Display scaling: the program declares itself aware of each monitor's scaling (its manifest), so
// the system neither stretches nor blurs its windows, and the host scales them itself. The layouts
// stay in their pixels (the framework's coordinates: 100 %); a window on a monitor at 200 % is
// twice as many screen pixels wide and high, drawn whole at that size by the canvas (sharp text and
// shapes, smoothly stretched images), so it looks as large to the eye as at 100 %. The mouse, the
// window's position, its region, the input method's place and the shadow's picture are converted
// on the way; a window moved to a monitor of another scaling takes the size the system proposes.
//
// Layered windows (drop shadows) are WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE |
// WS_EX_TOOLWINDOW popups owned by their owner, of their own class (SkinShadowWnd): click-through,
// never activated (WM_MOUSEACTIVATE answers MA_NOACTIVATE), out of the task bar; their picture is
// given with UpdateLayeredWindow. They are shown only while the system blends windows, which every
// Windows since Vista does (and Wine does while a compositing manager runs; without one Wine draws
// the transparent parts black: see SetBlending).
//
//   SkinUI::Win32Host host;
//   if (!host.IsAvailable()) { /* no window station: run silently */ }

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ui/framework/host.h"

namespace SkinUI {

class Win32Host : public Host {
 public:
  // Registers the message window on the calling thread, which becomes the UI thread.
  Win32Host();
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  // False when the process cannot make windows (no window station or desktop).
  bool IsAvailable() const { return available_; }
  // Handles native messages and the queue's until `done` holds or `timeoutMs` passes; true when
  // `done` held. For tests and start-up code outside a modal loop.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Where the native window is and how big it is, in screen pixels; nothing without one.
  std::optional<Rect> NativeFrame(HWND hwnd) const;
  // The display scaling the window is drawn at (1.5 at 150 %): its native frame, its pictures and
  // the mouse's positions are in screen pixels, that many per pixel of the layout.
  double DisplayScale(HWND hwnd) const;
  // True once the native window has been painted at least once.
  bool HasDrawn(HWND hwnd) const;
  // The system's handle of the native window (a Win32 HWND), for tests and tools that look at it
  // from outside; null without one.
  void* NativeHandle(HWND hwnd) const;
  // Whether layered windows are shown: true by default, as Windows always blends them. Wine
  // without a compositing manager does not, and a test may say so.
  void SetBlending(bool on);
  // What the native window shows on the screen now (its client area read back from the display),
  // with the pixels outside its region transparent as the headless host leaves them; nothing
  // for a window that is not shown. For tests that compare the screen with the drawing.
  std::optional<Bitmap> CaptureNativeWindow(HWND hwnd) const;

  // What another program does to reach a skinned window: posts `message` to the top-level window
  // of class `className` (FindWindowW). False when there is none or the message is refused.
  static bool PostToWindowOfClass(const std::wstring& className, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  Clock& GetClock() override { return SystemClock(); }
  bool CreateNativeWindow(HWND hwnd, HWND owner, const std::wstring& title) override;
  void DestroyNativeWindow(HWND hwnd) override;
  void ShowNativeWindow(HWND hwnd, bool show, bool activate) override;
  void SetNativeWindowRect(HWND hwnd, const Rect& screen) override;
  void SetNativeWindowRegion(HWND hwnd, const WindowRegion& region) override;
  void SetNativeWindowTitle(HWND hwnd, const std::wstring& title) override;
  void SetNativeWindowIcon(HWND hwnd, UINT resourceId) override;
  void AcceptOutsideMessage(HWND hwnd, UINT message) override;
  void SetNativeModal(HWND hwnd, bool modal) override;
  void InvalidateNativeWindow(HWND hwnd, const Rect& client) override;
  void MinimizeNativeWindow(HWND hwnd) override;
  void BringNativeWindowToFront(HWND hwnd) override;
  void BeginNativeMoveDrag(HWND hwnd, Point screen) override;
  Rect GetWorkArea(const Rect& near) override;
  bool SupportsLayeredWindows() override { return available_; }
  bool CreateLayeredWindow(HWND hwnd, HWND owner) override;
  void UpdateLayeredWindow(HWND hwnd, const Rect& screen, const Bitmap& picture) override;
  void WaitForEvents(MessageQueue& queue, std::optional<uint32_t> timeoutMs) override;
  void Wake() override;
  void SetTextInput(HWND hwnd, std::optional<Rect> caret) override;
  std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title) override;
  std::wstring GetClipboardText() override;
  void SetClipboardText(const std::wstring& text) override;

 private:
  struct Native {
    void* window = nullptr;  // the Win32 HWND
    HWND owner = nullptr;
    bool layered = false;
    bool drawn = false;
    bool modal = false;
    bool wanted = false;  // layered: whether the core shows it
    bool tracking = false;  // asked the system for WM_MOUSELEAVE
    std::set<UINT> outside;  // messages other processes may post to it
    std::optional<Rect> caret;  // where the input method composes; nothing: no input method
    double scale = 1.0;  // the monitor's display scaling: screen pixels per framework pixel
    WindowRegion region;  // the shape in framework pixels, cut again when the scaling changes
  };
  friend struct Win32HostProcedures;

  Native* Find(HWND hwnd);
  const Native* Find(HWND hwnd) const;
  void* NativeOf(HWND hwnd) const;
  // Handles the native messages waiting on this thread; false when there were none.
  bool DispatchNativeMessages();
  // Runs the framework's messages from inside a loop of the system's (see the class comment) and
  // sets the native timer for the framework's next timer.
  void KeepFrameworkRunning();
  void ApplyLayeredVisibility(Native& native);
  // Puts the input method's composition at the window's caret.
  void PlaceInputMethod(const Native& native);
  void PaintNative(HWND hwnd, void* dc);
  // The window's monitor now has `scale`; `proposed` is the screen rectangle the system proposes.
  void Rescale(Native& native, double scale, const Rect& proposed);

  Host* previous_;
  bool available_ = false;
  void* messageWindow_ = nullptr;
  // Native windows by framework handle; UI thread only.
  std::map<HWND, Native> windows_;
  // Set while WaitForEvents hands native messages out: the framework's own loop is the one
  // running then, and the message window leaves its messages to it.
  bool inFrameworkWait_ = false;
  bool blending_ = true;
  // Set by Wake (any thread) until the message window has taken the wake-up: one post at a time.
  std::atomic<bool> wakePosted_{false};
  // The folder picker while it is open (an IFileOpenDialog), closed unanswered when the program
  // ends meanwhile (a WM_QUIT); UI thread only.
  void* openPicker_ = nullptr;
};

}  // namespace SkinUI
