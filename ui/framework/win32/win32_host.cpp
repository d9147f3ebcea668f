#include "ui/framework/win32/win32_host.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/log.h"
#include "ui/framework/canvas.h"
#include "ui/framework/font.h"
#include "ui/framework/message_queue.h"
#include "ui/framework/win32/native_region.h"
#include "ui/framework/win32/windows_ui_api.h"
#include "ui/framework/window_base.h"
#include "ui/framework/window_registry.h"

// The SDK's handle constants are casts to HWND, which inside the framework's namespace would name
// the framework's handle type.
namespace {
::HWND MessageOnlyParent() { return HWND_MESSAGE; }
::HWND TopOfZOrder() { return HWND_TOP; }
}  // namespace

namespace SkinUI {
namespace {

constexpr wchar_t kMessageWindowClass[] = L"Quorvane.SkinUI.Host";
// On the host's message window: a post is waiting (Wake), and the native timer that stands in for
// the framework's timers while the system runs a loop of its own.
constexpr UINT kWakeMessage = 0x8000 + 0x51;  // WM_APP range: never a system message
constexpr UINT_PTR kFrameworkTimer = 1;
// Window messages other processes may post (WM_USER up to the end of WM_APP's range).
constexpr UINT kLastOutsideMessage = 0xBFFF;
// A window's monitor changed its scaling, or the window moved to a monitor of another scaling
// (WM_DPICHANGED, Windows 8.1 on: named here, the SDK names it for newer targets only).
constexpr UINT kDpiChangedMessage = 0x02E0;
constexpr double kDefaultDpi = 96.0;

// The one host of the process (UI thread): the window procedures find it here.
Win32Host* g_host = nullptr;

::HWND NativeHwnd(void* p) { return static_cast<::HWND>(p); }

HWND FrameworkHandle(::HWND native) { return reinterpret_cast<HWND>(::GetWindowLongPtrW(native, GWLP_USERDATA)); }

// The mouse buttons and keys held, as the framework counts them.
WPARAM MouseState(WPARAM native) {
  WPARAM w = 0;
  if (native & MK_LBUTTON) w |= SkinUI::MK_LBUTTON;
  if (native & MK_SHIFT) w |= SkinUI::MK_SHIFT;
  if (native & MK_CONTROL) w |= SkinUI::MK_CONTROL;
  return w;
}

// Display scaling. The program says in its manifest that it scales its windows itself, so the
// system gives it screen pixels; the functions that tell a window's or a monitor's scaling came
// with Windows 10 and 8.1 and are looked up at run time. Before them there is one scaling for
// the whole desktop.
double SystemScale() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / kDefaultDpi : 1.0;
}

double WindowScale(::HWND window) {
  using DpiForWindow = UINT(WINAPI*)(::HWND);
  static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = dpiForWindow && window ? dpiForWindow(window) : 0;
  return dpi > 0 ? dpi / kDefaultDpi : SystemScale();
}

double MonitorScale(HMONITOR monitor) {
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto dpiForMonitor = [] {
    const HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore ? reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the scaling the user chose
  if (dpiForMonitor && monitor && SUCCEEDED(dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0)
    return y / kDefaultDpi;
  return SystemScale();
}

// Framework pixels (the layouts' 100 %) to screen pixels and back.
int ToScreen(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }
int FromScreen(int v, double scale) { return static_cast<int>(std::floor(v / scale)); }

// Client coordinates of a mouse message in the framework's pixels, signed (a captured mouse may
// be left of the window).
LPARAM ClientPoint(LPARAM native, double scale) {
  return MAKELPARAM(FromScreen(static_cast<short>(LOWORD(native)), scale),
                    FromScreen(static_cast<short>(HIWORD(native)), scale));
}

bool RegisterWindowClass(const std::wstring& name, WNDPROC procedure, UINT style, HBRUSH background) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(module, name.c_str(), &existing)) return existing.lpfnWndProc == procedure;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name.c_str();
  return ::RegisterClassExW(&windowClass) != 0;
}

std::wstring ClassNameOf(HWND hwnd) {
  const WindowBase* window = WindowFromHandle(hwnd);
  const std::wstring name = window ? window->GetWindowClassName() : std::wstring();
  return name.empty() ? L"SkinUIWindow" : name;
}

}  // namespace

// The window procedures: they translate native messages into the framework's and post them.
struct Win32HostProcedures {
  static ::LRESULT CALLBACK Window(::HWND native, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    const HWND hwnd = FrameworkHandle(native);
    Win32Host* host = g_host;
    Win32Host::Native* entry = host && hwnd ? host->Find(hwnd) : nullptr;
    if (!entry) return ::DefWindowProcW(native, message, wParam, lParam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(native, &paint);
        host->PaintNative(hwnd, dc);
        ::EndPaint(native, &paint);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // every pixel is painted
      case WM_MOUSEMOVE:
        if (!entry->tracking) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, native, 0};
          entry->tracking = ::TrackMouseEvent(&track) != 0;
        }
        PostMessage(hwnd, SkinUI::WM_MOUSEMOVE, MouseState(wParam), ClientPoint(lParam, entry->scale));
        return 0;
      case WM_MOUSELEAVE:
        entry->tracking = false;
        PostMessage(hwnd, SkinUI::WM_MOUSELEAVE, 0, 0);
        return 0;
      case WM_LBUTTONDOWN:
        // Held until the button goes up, so the release reaches the control pressed.
        ::SetCapture(native);
        PostMessage(hwnd, SkinUI::WM_LBUTTONDOWN, MouseState(wParam) | SkinUI::MK_LBUTTON, ClientPoint(lParam, entry->scale));
        return 0;
      case WM_LBUTTONUP:
        if (::GetCapture() == native) ::ReleaseCapture();
        PostMessage(hwnd, SkinUI::WM_LBUTTONUP, MouseState(wParam) & ~SkinUI::MK_LBUTTON, ClientPoint(lParam, entry->scale));
        return 0;
      case WM_KEYDOWN:
      case WM_KEYUP:
        PostMessage(hwnd, message, wParam, 0);
        return 0;
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        // Alt+F4 still becomes SC_CLOSE, and so a close request, through the default handling.
        PostMessage(hwnd, message, wParam, 0);
        break;
      case WM_CHAR:
        PostMessage(hwnd, SkinUI::WM_CHAR, wParam, 0);
        return 0;
      case WM_KILLFOCUS:
        PostMessage(hwnd, SkinUI::WM_KILLFOCUS, 0, 0);
        break;
      case WM_CLOSE:
        // The window decides (the main window refuses while installing); the system must not
        // destroy it.
        PostMessage(hwnd, SkinUI::WM_CLOSE, 0, 0);
        return 0;
      case WM_MOVE:
        if (WindowBase* window = WindowFromHandle(hwnd); window && !::IsIconic(native)) {
          RECT frame;
          ::GetWindowRect(native, &frame);
          window->NativeWindowMoved({FromScreen(frame.left, entry->scale), FromScreen(frame.top, entry->scale)});
        }
        break;
      case WM_SIZE:
        if (WindowBase* window = WindowFromHandle(hwnd)) {
          if (wParam == SIZE_MINIMIZED) window->NativeWindowMinimized(true);
          else if (wParam == SIZE_RESTORED && window->IsMinimized()) window->NativeWindowMinimized(false);
        }
        break;
      case WM_ENTERSIZEMOVE:
        host->KeepFrameworkRunning();
        break;
      case WM_EXITSIZEMOVE:
        if (WindowBase* window = WindowFromHandle(hwnd)) window->SendMessage(SkinUI::WM_EXITSIZEMOVE, 0, 0);
        break;
      case kDpiChangedMessage:
        // Moved to a monitor of another scaling (or its scaling changed): the window takes the
        // size the system proposes for the new scaling and is drawn anew at it.
        if (const auto* proposed = reinterpret_cast<const RECT*>(lParam))
          host->Rescale(*entry, HIWORD(wParam) / kDefaultDpi,
                        {proposed->left, proposed->top, proposed->right, proposed->bottom});
        return 0;
      case WM_IME_STARTCOMPOSITION:
        host->PlaceInputMethod(*entry);
        break;
      default:
        if (message >= WM_USER && message <= kLastOutsideMessage && entry->outside.count(message)) {
          PostMessage(hwnd, message, wParam, lParam);
          return 0;
        }
        break;
    }
    return ::DefWindowProcW(native, message, wParam, lParam);
  }

  static ::LRESULT CALLBACK Layered(::HWND native, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return ::DefWindowProcW(native, message, wParam, lParam);
  }

  static ::LRESULT CALLBACK MessageWindow(::HWND native, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    Win32Host* host = g_host;
    if (host && (message == kWakeMessage || (message == WM_TIMER && wParam == kFrameworkTimer))) {
      if (message == kWakeMessage) host->wakePosted_ = false;
      // Inside the framework's own wait its loop handles the queue; anywhere else the system runs
      // a loop of its own over this thread, and the framework's messages are handled from here.
      if (!host->inFrameworkWait_) host->KeepFrameworkRunning();
      return 0;
    }
    return ::DefWindowProcW(native, message, wParam, lParam);
  }
};

Win32Host::Win32Host() : previous_(CurrentHost()) {
  InitializeFonts();
  g_host = this;
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  if (RegisterWindowClass(kMessageWindowClass, &Win32HostProcedures::MessageWindow, 0, nullptr))
    messageWindow_ = ::CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, MessageOnlyParent(), nullptr, module, nullptr);
  available_ = messageWindow_ != nullptr;
  if (!available_) WRITE_LOG(L"no windows: the host's message window could not be made (%lu)\r\n", ::GetLastError());
  SetCurrentHost(this);
}

Win32Host::~Win32Host() {
  for (auto& [hwnd, native] : windows_) ::DestroyWindow(NativeHwnd(native.window));
  windows_.clear();
  if (messageWindow_) ::DestroyWindow(NativeHwnd(messageWindow_));
  MessageQueue::ForCurrentThread().Clear();
  SetCurrentHost(previous_);
  g_host = nullptr;
}

Win32Host::Native* Win32Host::Find(HWND hwnd) {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

const Win32Host::Native* Win32Host::Find(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

void* Win32Host::NativeOf(HWND hwnd) const {
  const Native* native = Find(hwnd);
  return native ? native->window : nullptr;
}

void* Win32Host::NativeHandle(HWND hwnd) const { return NativeOf(hwnd); }

bool Win32Host::CreateNativeWindow(HWND hwnd, HWND owner, const std::wstring& title) {
  if (!available_) return false;
  const std::wstring className = ClassNameOf(hwnd);
  if (!RegisterWindowClass(className, &Win32HostProcedures::Window, 0, nullptr)) {
    WRITE_LOG(L"window class %s could not be registered (%lu)\r\n", className.c_str(), ::GetLastError());
    return false;
  }
  // A popup with a system menu and a minimise box: no frame or caption of the system's, yet the
  // task bar can minimise and restore it.
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  const ::HWND ownerNative = NativeHwnd(NativeOf(owner));
  const ::HWND native = ::CreateWindowExW(0, className.c_str(), title.c_str(), style, 0, 0, 0, 0, ownerNative,
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!native) return false;
  ::SetWindowLongPtrW(native, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
  Native entry;
  entry.window = native;
  entry.owner = ownerNative ? owner : nullptr;
  entry.scale = WindowScale(native);
  windows_[hwnd] = std::move(entry);
  // No input method until a control takes text.
  ::ImmAssociateContext(native, nullptr);
  return true;
}

bool Win32Host::CreateLayeredWindow(HWND hwnd, HWND owner) {
  if (!available_) return false;
  const std::wstring className = ClassNameOf(hwnd);
  // The shadow's class: redrawn whole on every size, the arrow, the window-frame colour
  // (COLOR_WINDOWFRAME + 1) as its background.
  if (!RegisterWindowClass(className, &Win32HostProcedures::Layered, CS_HREDRAW | CS_VREDRAW,
                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOWFRAME + 1))))
    return false;
  const ::HWND ownerNative = NativeHwnd(NativeOf(owner));
  const ::HWND native =
      ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, className.c_str(), L"",
                        WS_POPUP, 0, 0, 0, 0, ownerNative, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!native) return false;
  ::SetWindowLongPtrW(native, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
  Native entry;
  entry.window = native;
  entry.owner = ownerNative ? owner : nullptr;
  entry.layered = true;
  entry.scale = WindowScale(native);
  windows_[hwnd] = std::move(entry);
  return true;
}

void Win32Host::DestroyNativeWindow(HWND hwnd) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  const ::HWND native = NativeHwnd(it->second.window);
  // The owner is enabled again before its box goes, so the system activates the owner and not
  // some other program's window.
  if (it->second.modal) {
    if (const ::HWND owner = ::GetWindow(native, GW_OWNER)) ::EnableWindow(owner, TRUE);
  }
  windows_.erase(it);
  ::SetWindowLongPtrW(native, GWLP_USERDATA, 0);
  ::DestroyWindow(native);
}

void Win32Host::ShowNativeWindow(HWND hwnd, bool show, bool activate) {
  Native* native = Find(hwnd);
  if (!native) return;
  if (native->layered) {
    native->wanted = show;
    ApplyLayeredVisibility(*native);
    return;
  }
  const ::HWND window = NativeHwnd(native->window);
  if (!show) {
    ::ShowWindow(window, SW_HIDE);
    return;
  }
  if (::IsIconic(window)) ::ShowWindow(window, activate ? SW_RESTORE : SW_SHOWNOACTIVATE);
  else ::ShowWindow(window, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (activate) ::SetForegroundWindow(window);
}

void Win32Host::SetNativeWindowRect(HWND hwnd, const Rect& screen) {
  const Native* native = Find(hwnd);
  if (!native || screen.Width() <= 0 || screen.Height() <= 0) return;
  const double s = native->scale;
  ::SetWindowPos(NativeHwnd(native->window), nullptr, ToScreen(screen.left, s), ToScreen(screen.top, s),
                 ToScreen(screen.Width(), s), ToScreen(screen.Height(), s), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Host::SetNativeWindowRegion(HWND hwnd, const WindowRegion& region) {
  Native* native = Find(hwnd);
  if (!native) return;
  native->region = region;
  // The system owns the region once it is set (and takes null for no shape at all).
  ::SetWindowRgn(NativeHwnd(native->window), static_cast<HRGN>(CreateNativeRegion(region, native->scale)), TRUE);
}

void Win32Host::Rescale(Native& native, double scale, const Rect& proposed) {
  if (!(scale > 0)) return;
  native.scale = scale;
  const ::HWND window = NativeHwnd(native.window);
  if (!native.layered) {
    ::SetWindowRgn(window, static_cast<HRGN>(CreateNativeRegion(native.region, scale)), FALSE);
    ::SetWindowPos(window, nullptr, proposed.left, proposed.top, proposed.Width(), proposed.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(window, nullptr, FALSE);
  }
}

double Win32Host::DisplayScale(HWND hwnd) const {
  const Native* native = Find(hwnd);
  return native ? native->scale : 1.0;
}

void Win32Host::SetNativeWindowTitle(HWND hwnd, const std::wstring& title) {
  if (const ::HWND window = NativeHwnd(NativeOf(hwnd))) ::SetWindowTextW(window, title.c_str());
}

void Win32Host::SetNativeWindowIcon(HWND hwnd, UINT resourceId) {
  const ::HWND window = NativeHwnd(NativeOf(hwnd));
  if (!window) return;
  // From the program's icon group, at the sizes the system shows; shared icons stay loaded with
  // the module.
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  const auto load = [&](int sizeMetric) {
    const int side = ::GetSystemMetrics(sizeMetric);
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, side, side, LR_SHARED));
  };
  const HICON large = load(SM_CXICON), small = load(SM_CXSMICON);
  if (!large || !small) {
    WRITE_LOG(L"icon resource %u is missing\r\n", resourceId);
    return;
  }
  ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void Win32Host::AcceptOutsideMessage(HWND hwnd, UINT message) {
  Native* native = Find(hwnd);
  if (!native || message < WM_USER || message > kLastOutsideMessage) return;
  native->outside.insert(message);
  // A program at a lower integrity level (the installer may run elevated) is let through too.
  ::ChangeWindowMessageFilterEx(NativeHwnd(native->window), message, MSGFLT_ALLOW, nullptr);
}

void Win32Host::SetNativeModal(HWND hwnd, bool modal) {
  Native* native = Find(hwnd);
  if (!native || native->modal == modal) return;
  native->modal = modal;
  if (const ::HWND owner = ::GetWindow(NativeHwnd(native->window), GW_OWNER)) ::EnableWindow(owner, !modal);
}

void Win32Host::InvalidateNativeWindow(HWND hwnd, const Rect& client) {
  const Native* native = Find(hwnd);
  if (!native || client.IsEmpty()) return;
  // Every screen pixel the framework's rectangle touches.
  const double s = native->scale;
  const RECT area{static_cast<LONG>(std::floor(client.left * s)), static_cast<LONG>(std::floor(client.top * s)),
                  static_cast<LONG>(std::ceil(client.right * s)), static_cast<LONG>(std::ceil(client.bottom * s))};
  ::InvalidateRect(NativeHwnd(native->window), &area, FALSE);
}

void Win32Host::MinimizeNativeWindow(HWND hwnd) {
  if (const ::HWND window = NativeHwnd(NativeOf(hwnd))) ::ShowWindow(window, SW_MINIMIZE);
}

void Win32Host::BringNativeWindowToFront(HWND hwnd) {
  const ::HWND window = NativeHwnd(NativeOf(hwnd));
  if (!window || !::IsWindowVisible(window)) return;
  ::SetWindowPos(window, TopOfZOrder(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(window);
  if (::IsWindowEnabled(window)) ::SetFocus(window);
}

void Win32Host::BeginNativeMoveDrag(HWND hwnd, Point screen) {
  const Native* native = Find(hwnd);
  if (!native) return;
  const ::HWND window = NativeHwnd(native->window);
  // The system's move loop runs inside this call until the button is released; the framework
  // keeps running from the message window meanwhile.
  ::ReleaseCapture();
  KeepFrameworkRunning();
  ::SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION,
                 MAKELPARAM(ToScreen(screen.x, native->scale), ToScreen(screen.y, native->scale)));
}

Rect Win32Host::GetWorkArea(const Rect& near) {
  // The framework's rectangle is found on the screen at the desktop's scaling; the work area
  // comes back in the framework's pixels of that monitor's scaling, so a window centred in it
  // is centred on the screen.
  const double desktop = SystemScale();
  const RECT around{ToScreen(near.left, desktop), ToScreen(near.top, desktop), ToScreen(near.right, desktop),
                    ToScreen(near.bottom, desktop)};
  const HMONITOR monitor = near.IsEmpty() ? ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)
                                          : ::MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !::GetMonitorInfoW(monitor, &info)) return {0, 0, 1024, 768};
  const double s = MonitorScale(monitor);
  return {FromScreen(info.rcWork.left, s), FromScreen(info.rcWork.top, s), FromScreen(info.rcWork.right, s),
          FromScreen(info.rcWork.bottom, s)};
}

void Win32Host::UpdateLayeredWindow(HWND hwnd, const Rect& screenIn, const Bitmap& pictureIn) {
  Native* native = Find(hwnd);
  if (!native || !native->layered || pictureIn.Empty() || pictureIn.width != screenIn.Width() ||
      pictureIn.height != screenIn.Height())
    return;
  // On a scaled display the picture is stretched to the screen's pixels, as its owner is drawn.
  const double s = native->scale;
  const Rect screen{ToScreen(screenIn.left, s), ToScreen(screenIn.top, s), ToScreen(screenIn.right, s),
                    ToScreen(screenIn.bottom, s)};
  Bitmap stretched;
  if (s != 1.0) {
    stretched = Bitmap(screen.Width(), screen.Height());
    if (stretched.Empty()) return;
    CreateBitmapCanvas(stretched, s)->DrawBitmap(pictureIn, {0, 0, pictureIn.width, pictureIn.height},
                                                 {0, 0, pictureIn.width, pictureIn.height}, {}, 255, false, false, false);
  }
  const Bitmap& picture = s != 1.0 ? stretched : pictureIn;
  // A top-down 32-bit section holds the premultiplied picture as it is.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screenDc = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screenDc);
  const HBITMAP section = ::CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section && bits) {
    std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<uint32_t*>(bits));
    const HGDIOBJ before = ::SelectObject(memory, section);
    POINT at{screen.left, screen.top}, origin{0, 0};
    SIZE size{picture.width, picture.height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!::UpdateLayeredWindow(NativeHwnd(native->window), screenDc, &at, &size, memory, &origin, 0, &blend, ULW_ALPHA))
      WRITE_LOG(L"UpdateLayeredWindow failed (%lu)\r\n", ::GetLastError());
    ::SelectObject(memory, before);
    native->drawn = true;
  }
  if (section) ::DeleteObject(section);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screenDc);
  ApplyLayeredVisibility(*native);
}

void Win32Host::SetBlending(bool on) {
  blending_ = on;
  for (auto& [hwnd, native] : windows_)
    if (native.layered) ApplyLayeredVisibility(native);
}

void Win32Host::ApplyLayeredVisibility(Native& native) {
  const ::HWND window = NativeHwnd(native.window);
  const bool on = native.wanted && native.drawn && blending_;
  if (on != (::IsWindowVisible(window) != 0)) ::ShowWindow(window, on ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void Win32Host::PaintNative(HWND hwnd, void* dc) {
  WindowBase* window = WindowFromHandle(hwnd);
  Native* native = Find(hwnd);
  if (!window || !native) return;
  RECT client;
  ::GetClientRect(NativeHwnd(native->window), &client);
  Bitmap picture(client.right, client.bottom);
  if (picture.Empty()) return;
  // The window is laid out at 100 % and drawn at the display's scaling.
  const Size laidOut = window->GetClientSize();
  window->Paint(*CreateBitmapCanvas(picture, native->scale), {0, 0, laidOut.cx, laidOut.cy});
  // The screen takes no alpha: a partly covered pixel (the edge of a round corner) shows its own
  // colour rather than its colour darkened over black.
  for (uint32_t& p : picture.pixels) {
    const uint32_t a = p >> 24;
    if (a == 0 || a == 255) continue;
    const auto full = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    p = 0xFF000000u | (full((p >> 16) & 0xFF) << 16) | (full((p >> 8) & 0xFF) << 8) | full(p & 0xFF);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down, as the bitmap's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetDIBitsToDevice(static_cast<HDC>(dc), 0, 0, picture.width, picture.height, 0, 0, 0, picture.height,
                      picture.pixels.data(), &info, DIB_RGB_COLORS);
  native->drawn = true;
}

bool Win32Host::DispatchNativeMessages() {
  bool any = false;
  ::MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    any = true;
    if (message.message == WM_QUIT) {  // someone ended the thread's native loop: end the framework's
      MessageQueue::ForCurrentThread().PostQuit(static_cast<int>(message.wParam));
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return any;
}

void Win32Host::WaitForEvents(MessageQueue& queue, std::optional<uint32_t> timeoutMs) {
  if (queue.HasPostedMessages() || !available_) return;
  // The framework's own loop runs again: the stand-in timer is not needed.
  ::KillTimer(NativeHwnd(messageWindow_), kFrameworkTimer);
  inFrameworkWait_ = true;
  if (!DispatchNativeMessages()) {
    ::MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs ? *timeoutMs : INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    DispatchNativeMessages();
  }
  inFrameworkWait_ = false;
}

void Win32Host::Wake() {
  if (messageWindow_ && !wakePosted_.exchange(true)) ::PostMessageW(NativeHwnd(messageWindow_), kWakeMessage, 0, 0);
}

void Win32Host::KeepFrameworkRunning() {
  // A WM_QUIT stays posted for the framework's loop outside; a picker open meanwhile goes
  // unanswered, so that loop gets to run.
  if (!PumpPendingMessages() && openPicker_) static_cast<IFileOpenDialog*>(openPicker_)->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
  // The system's loop wakes for native messages only: a native timer stands in for the
  // framework's next timer (and looks in now and then while none is set).
  uint32_t wait = 100;
  if (const std::optional<uint64_t> next = MessageQueue::ForCurrentThread().NextTimerDue()) {
    const uint64_t now = GetClock().NowMs();
    wait = static_cast<uint32_t>(std::clamp<uint64_t>(*next > now ? *next - now : 0, USER_TIMER_MINIMUM, 100));
  }
  ::SetTimer(NativeHwnd(messageWindow_), kFrameworkTimer, wait, nullptr);
}

bool Win32Host::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const uint64_t deadline = SystemClock().NowMs() + timeoutMs;
  MessageQueue& queue = MessageQueue::ForCurrentThread();
  for (;;) {
    inFrameworkWait_ = true;
    DispatchNativeMessages();
    inFrameworkWait_ = false;
    if (!PumpPendingMessages()) return done();
    if (done()) return true;
    const uint64_t now = SystemClock().NowMs();
    if (now >= deadline) return false;
    uint32_t wait = static_cast<uint32_t>(std::min<uint64_t>(deadline - now, 20));
    if (const std::optional<uint64_t> next = queue.NextTimerDue())
      wait = static_cast<uint32_t>(std::min<uint64_t>(wait, *next > now ? *next - now : 0));
    WaitForEvents(queue, wait);
  }
}

std::optional<Rect> Win32Host::NativeFrame(HWND hwnd) const {
  const ::HWND window = NativeHwnd(NativeOf(hwnd));
  RECT frame;
  if (!window || !::IsWindowVisible(window) || !::GetWindowRect(window, &frame)) return std::nullopt;
  return Rect{frame.left, frame.top, frame.right, frame.bottom};
}

std::optional<Bitmap> Win32Host::CaptureNativeWindow(HWND hwnd) const {
  const ::HWND window = NativeHwnd(NativeOf(hwnd));
  RECT client;
  if (!window || !::IsWindowVisible(window) || !::GetClientRect(window, &client) || client.right <= 0 ||
      client.bottom <= 0)
    return std::nullopt;
  Bitmap shown(client.right, client.bottom);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = shown.width;
  info.bmiHeader.biHeight = -shown.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC windowDc = ::GetDC(window);
  const HDC memory = ::CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  const HBITMAP section = ::CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (section && bits) {
    const HGDIOBJ before = ::SelectObject(memory, section);
    copied = ::BitBlt(memory, 0, 0, shown.width, shown.height, windowDc, 0, 0, SRCCOPY) != 0;
    ::GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The screen has no alpha: inside the window's shape every pixel is opaque.
    const HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    const bool shaped = ::GetWindowRgn(window, shape) != ERROR;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * shown.width + x] | 0xFF000000u;
        shown.At(x, y) = !shaped || ::PtInRegion(shape, x, y) ? p : 0;
      }
    ::DeleteObject(shape);
    ::SelectObject(memory, before);
  }
  if (section) ::DeleteObject(section);
  ::DeleteDC(memory);
  ::ReleaseDC(window, windowDc);
  if (!copied) return std::nullopt;
  return shown;
}

bool Win32Host::PostToWindowOfClass(const std::wstring& className, UINT message, WPARAM wParam, LPARAM lParam) {
  const ::HWND window = ::FindWindowW(className.c_str(), nullptr);
  return window && ::PostMessageW(window, message, wParam, lParam);
}

bool Win32Host::HasDrawn(HWND hwnd) const {
  const Native* native = Find(hwnd);
  return native && native->drawn;
}

void Win32Host::SetTextInput(HWND hwnd, std::optional<Rect> caret) {
  Native* native = Find(hwnd);
  if (!native || native->layered) return;
  const ::HWND window = NativeHwnd(native->window);
  if (!caret) {
    if (native->caret) ::ImmAssociateContext(window, nullptr);
    native->caret.reset();
    return;
  }
  if (!native->caret) ::ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
  native->caret = caret;
  PlaceInputMethod(*native);
}

void Win32Host::PlaceInputMethod(const Native& native) {
  if (!native.caret) return;
  const ::HWND window = NativeHwnd(native.window);
  const HIMC context = ::ImmGetContext(window);
  if (!context) return;
  // The composition starts at the caret; the candidates open below it.
  COMPOSITIONFORM composition{};
  composition.dwStyle = CFS_POINT;
  const double s = native.scale;
  composition.ptCurrentPos = {ToScreen(native.caret->left, s), ToScreen(native.caret->top, s)};
  ::ImmSetCompositionWindow(context, &composition);
  CANDIDATEFORM candidates{};
  candidates.dwIndex = 0;
  candidates.dwStyle = CFS_CANDIDATEPOS;
  candidates.ptCurrentPos = {ToScreen(native.caret->left, s), ToScreen(native.caret->bottom, s)};
  ::ImmSetCandidateWindow(context, &candidates);
  ::ImmReleaseContext(window, context);
}

}  // namespace SkinUI
