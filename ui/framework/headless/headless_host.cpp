/*
 * Implements the display-less host: it becomes the current host for its lifetime, keeps each
 * window's native state in a map keyed by handle, and drives windows by posting Win32-style
 * messages to the UI thread's queue and then pumping them. Time comes from a manual clock that
 * AdvanceTime moves from timer deadline to timer deadline. Modal loops call WaitForEvents, which
 * runs a queued idle action, jumps the clock, or waits for another thread's post before ending the
 * loops with a quit. Render paints a window into a bitmap and clears the pixels outside its
 * region.
 */
#include "ui/framework/headless/headless_host.h"

#include "app/log.h"
#include "platform/file.h"
#include "ui/framework/canvas.h"
#include "ui/framework/font.h"
#include "ui/framework/message_queue.h"
#include "ui/framework/window_registry.h"

namespace SkinUI {
namespace {

// Gathers texts for VisibleTexts; it reaches the callback through FindFirst's context pointer,
// since the callback captures nothing.
struct TextCollector {
  std::vector<std::wstring> texts;
};

}  // namespace

// The host current before this one is kept so the destructor can put it back.
HeadlessHost::HeadlessHost(Rect screen) : previous_(CurrentHost()), screen_(screen) {
  InitializeFonts();
  SetCurrentHost(this);
}

HeadlessHost::~HeadlessHost() {
  // Windows still open are the test's business; what is queued for them is not kept.
  MessageQueue::ForCurrentThread().Clear();
  // Nested hosts must be destroyed in reverse order of creation, or the wrong host is left
  // current.
  SetCurrentHost(previous_);
}

void HeadlessHost::Pump() {
  if (!inIdleAction_) PumpPendingMessages();
}

void HeadlessHost::AdvanceTime(uint64_t ms) {
  // Example: the clock reads 1000, timers are due at 1030 and 1060, and AdvanceTime(90) runs. The
  // target is 1090, and the queue is pumped at 1000, 1030 and 1060, then once more at 1090.
  const uint64_t target = clock_.NowMs() + ms;
  Pump();
  MessageQueue& queue = MessageQueue::ForCurrentThread();
  for (std::optional<uint64_t> next = queue.NextTimerDue(); next && *next <= target; next = queue.NextTimerDue()) {
    // A deadline already past leaves the clock where it is, so time never runs backward.
    if (*next > clock_.NowMs()) clock_.Set(*next);
    Pump();
  }
  // Even with no timers at all, the clock ends exactly on the target.
  clock_.Set(target);
  Pump();
}

void HeadlessHost::Post(WindowBase& window, UINT message, WPARAM wParam, LPARAM lParam) {
  SkinUI::PostMessage(window.GetHWND(), message, wParam, lParam);
}

bool HeadlessHost::MoveMouse(WindowBase& window, Point client) {
  // A window without a handle gets nothing posted.
  if (!window.GetHWND()) return false;
  Post(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  Pump();
  return true;
}

bool HeadlessHost::ClickAt(WindowBase& window, Point client) {
  if (!window.GetHWND()) return false;
  // MAKELPARAM packs x into the low 16 bits and y into the high 16 bits, as Win32 mouse messages
  // carry them.
  const LPARAM at = MAKELPARAM(client.x, client.y);
  // The move comes first, so hover state matches the spot of the press.
  Post(window, WM_MOUSEMOVE, 0, at);
  Post(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Post(window, WM_LBUTTONUP, 0, at);
  Pump();
  return true;
}

bool HeadlessHost::Click(WindowBase& window, std::wstring_view name) {
  PaintManager& pm = window.GetPaintManager();
  // The layout is brought up to date first so that positions are current. A control with an empty
  // rectangle counts as unclickable. Example: a control at {10,20,110,60} is clicked at (60,40).
  pm.UpdateLayout();
  CControlUI* control = pm.FindControl(name);
  if (!control || !control->IsVisible() || control->GetPos().IsEmpty()) return false;
  const Rect& rc = control->GetPos();
  return ClickAt(window, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

void HeadlessHost::PressKey(WindowBase& window, UINT virtualKey, const std::vector<UINT>& held) {
  if (!window.GetHWND()) return;
  // Held keys go down in order before the key and come up in the same order after it, not in
  // reverse.
  for (UINT key : held) Post(window, WM_KEYDOWN, key, 0);
  Post(window, WM_KEYDOWN, virtualKey, 0);
  Post(window, WM_KEYUP, virtualKey, 0);
  for (UINT key : held) Post(window, WM_KEYUP, key, 0);
  Pump();
}

bool HeadlessHost::TypeText(WindowBase& window, std::wstring_view name, std::wstring_view text) {
  // The characters depend on the click having focused the control; when the control cannot be
  // clicked, nothing is typed.
  if (!Click(window, name)) return false;
  for (wchar_t c : text) Post(window, WM_CHAR, static_cast<WPARAM>(c), 0);
  Pump();
  return true;
}

// Idle actions run first in, first out, one per WaitForEvents call.
void HeadlessHost::WhenIdle(std::function<void()> action) { idle_.push_back(std::move(action)); }

Bitmap HeadlessHost::Render(WindowBase& window) {
  const HWND hwnd = window.GetHWND();
  const Size size = window.GetClientSize();
  Bitmap out(size.cx, size.cy);
  // A window with no handle or zero client size gets the unpainted bitmap back.
  if (!hwnd || out.Empty()) return out;
  {
    const std::unique_ptr<Canvas> canvas = CreateBitmapCanvas(out);
    window.Paint(*canvas, {0, 0, size.cx, size.cy});
  }
  const auto it = windows_.find(hwnd);
  if (it != windows_.end()) {
    NativeWindow& native = it->second;
    // Rendering counts as drawing: it clears the dirty flag that InvalidateNativeWindow sets, and
    // a new window starts dirty.
    ++native.renders;
    native.dirty = false;
    // What lies outside the window's shape is not part of the window.
    if (!native.region.IsEmpty()) {
      for (int y = 0; y < out.height; ++y) {
        // Each region row is one span [start, end); rows below the region get (0,0) and are
        // cleared whole. Example: row 0 has span (3,7) in a bitmap 10 wide, so x 0–2 and 7–9
        // become transparent.
        const auto [start, end] = y < native.region.Height() ? native.region.Row(y) : std::make_pair(0, 0);
        for (int x = 0; x < out.width; ++x)
          if (x < start || x >= end) out.At(x, y) = 0;
      }
    }
  }
  return out;
}

bool HeadlessHost::SavePng(WindowBase& window, const std::wstring& path) {
  const Bitmap shown = Render(window);
  // An empty render writes no file.
  if (shown.Empty()) return false;
  return Platform::WriteFileAtomically(path, EncodePng(shown));
}

std::vector<std::wstring> HeadlessHost::VisibleTexts(WindowBase& window) {
  TextCollector collector;
  CControlUI* root = window.GetPaintManager().GetRoot();
  if (!root) return {};
  root->FindFirst(
      [](CControlUI* c, void* context) {
        if (c->IsVisible()) {
          const std::wstring text = c->GetText();
          if (!text.empty()) static_cast<TextCollector*>(context)->texts.push_back(text);
        }
        // The callback never reports a match, so the search goes on past every control it
        // collects.
        return false;
      },
      &collector);
  return collector.texts;
}

WindowBase* HeadlessHost::FindWindow(std::wstring_view className) {
  const std::vector<HWND> windows = ThreadWindows();
  // The walk runs from the back of the list, so the last window listed wins among several windows
  // with the same class.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowBase* w = WindowFromHandle(*it);
    if (w && w->GetWindowClassName() == className) return w;
  }
  return nullptr;
}

int HeadlessHost::RenderCount(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? 0 : it->second.renders;
}

bool HeadlessHost::NeedsRepaint(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.dirty;
}

bool HeadlessHost::IsNativeModal(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.modal;
}

Rect HeadlessHost::NativeRect(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? Rect{} : it->second.rect;
}

std::optional<Rect> HeadlessHost::RectWhenFirstShown(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? std::nullopt : it->second.firstShownAt;
}

const WindowRegion* HeadlessHost::NativeRegion(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second.region;
}

bool HeadlessHost::IsShownNatively(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.visible) return false;
  // A plain window only needs to be shown. A layered one also needs compositing and a picture.
  return !it->second.layered || (compositing_ && !it->second.picture.Empty());
}

const Bitmap* HeadlessHost::LayeredPicture(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.layered ? &it->second.picture : nullptr;
}

int HeadlessHost::LayeredUpdateCount(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? 0 : it->second.pictureUpdates;
}

bool HeadlessHost::CreateLayeredWindow(HWND hwnd, HWND) {
  // When layered windows are unsupported, nothing is recorded and the caller gets false. The owner
  // is not kept.
  if (!layeredSupported_) return false;
  NativeWindow native;
  native.layered = true;
  windows_[hwnd] = std::move(native);
  return true;
}

void HeadlessHost::UpdateLayeredWindow(HWND hwnd, const Rect& screen, const Bitmap& picture) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.layered) return;
  // A layered window's placement comes only from its updates.
  it->second.rect = screen;
  it->second.picture = picture;
  ++it->second.pictureUpdates;
}

bool HeadlessHost::CreateNativeWindow(HWND hwnd, HWND, const std::wstring&) {
  // Creating a handle again resets all of its state; the owner and title are not kept.
  windows_[hwnd] = NativeWindow{};
  return true;
}

void HeadlessHost::DestroyNativeWindow(HWND hwnd) { windows_.erase(hwnd); }

void HeadlessHost::ShowNativeWindow(HWND hwnd, bool show, bool) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.visible = show;
  // Only the first show records a position; later shows and hiding keep it.
  if (show && !it->second.firstShownAt) it->second.firstShownAt = it->second.rect;
}

void HeadlessHost::SetNativeWindowRect(HWND hwnd, const Rect& screen) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.rect = screen;
}

void HeadlessHost::SetNativeWindowRegion(HWND hwnd, const WindowRegion& region) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.region = region;
}

void HeadlessHost::SetNativeModal(HWND hwnd, bool modal) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.modal = modal;
}

void HeadlessHost::InvalidateNativeWindow(HWND hwnd, const Rect&) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.dirty = true;
}

// Minimising and raising have no headless effect.
void HeadlessHost::MinimizeNativeWindow(HWND) {}
void HeadlessHost::BringNativeWindowToFront(HWND) {}

// The work area is always the constructor's screen, whatever rectangle is near.
Rect HeadlessHost::GetWorkArea(const Rect&) { return screen_; }

void HeadlessHost::WaitForEvents(MessageQueue& queue, std::optional<uint32_t> timeoutMs) {
  // Posted messages come first, then one idle action, then the clock jump, and last a real wait.
  if (queue.HasPostedMessages()) return;
  if (!idle_.empty()) {
    std::function<void()> action = std::move(idle_.front());
    idle_.pop_front();
    inIdleAction_ = true;
    action();
    inIdleAction_ = false;
    // Returning after one action lets the loop handle what the action posted before the next
    // action runs.
    return;
  }
  // A wait with a timeout jumps the clock by that timeout, so the timer it waits for becomes due
  // without real sleeping.
  if (timeoutMs && autoAdvance_) {
    clock_.Advance(*timeoutMs);
    return;
  }
  // Only another thread can still post something.
  if (queue.WaitForPost(stallLimitMs_)) return;
  WRITE_LOG(L"nothing happened for %u ms: ending the message loops\r\n", stallLimitMs_);
  // The quit carries kStalled as its exit code.
  queue.PostQuit(kStalled);
}

void HeadlessHost::Wake() {
  // Waiting happens on the queue's own condition, which posting signals.
}

void HeadlessHost::SetNativeWindowIcon(HWND hwnd, UINT resourceId) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.icon = LoadWindowIcon(resourceId);
}

const WindowIcon* HeadlessHost::NativeIcon(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() || !it->second.icon ? nullptr : &*it->second.icon;
}

void HeadlessHost::SetTextInput(HWND hwnd, std::optional<Rect> caret) {
  // An empty caret means that no control of the window takes text now.
  if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.textInput = caret;
}

std::optional<Rect> HeadlessHost::TextInputCaret(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? std::nullopt : it->second.textInput;
}

std::optional<std::wstring> HeadlessHost::BrowseForFolder(HWND, const std::wstring& title) {
  // The title is recorded even when the pick is a cancel.
  lastPickerTitle_ = title;
  return folderToPick_;
}

}  // namespace SkinUI
