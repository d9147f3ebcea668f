/*
 * Keeps a layered companion window behind an owner window and draws it a shadow, either stretched
 * from a nine-grid image or rendered from the owner's rounded shape. AttachShadow creates that
 * window and hooks the owner's messages. BeforeMessage tracks owner visibility and shadow
 * visibility in m_status bits and decides when to move, redraw, show or hide. RefreshShadow
 * computes the rectangle and the picture and hands them to the host's UpdateLayeredWindow.
 * RegisterShadowClass must have succeeded before attaching does anything, and the owner's
 * WM_DESTROY detaches.
 */
#include "ui/drop_shadow.h"

#include "app/log.h"
#include "ui/framework/canvas.h"
#include "ui/framework/host.h"
#include "ui/framework/resources.h"
#include "ui/framework/window_registry.h"
#include "ui/shadow_render.h"

namespace SkinUI {
namespace {

// Set once RegisterShadowClass succeeded; UI thread only.
bool g_shadowClassRegistered = false;

}  // namespace

// The companion window: no layout and no controls, only the picture the host shows for it. It
// takes no input (the host makes it click-through), so nothing here reacts to the mouse.
class CDropShadow::ShadowWindow : public WindowBase {
 public:
  std::wstring GetWindowClassName() const override { return kClassName; }
  // Every message gets default handling.
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override { return DefWindowProc(uMsg, wParam, lParam); }
};

// Returns true only on the first successful call; later calls return false though shadows stay
// enabled. A host without layered windows leaves the flag unset, so a later call can try again.
bool CDropShadow::RegisterShadowClass() {
  if (g_shadowClassRegistered) return false;
  Host* host = CurrentHost();
  if (!host || !host->SupportsLayeredWindows()) {
    WRITE_LOG(L"the display cannot show per-pixel alpha: windows have no shadow\r\n");
    return false;
  }
  g_shadowClassRegistered = true;
  return true;
}

CDropShadow::CDropShadow() = default;

CDropShadow::~CDropShadow() { Detach(); }

HWND CDropShadow::GetShadowWindow() const { return m_window ? m_window->GetHWND() : nullptr; }

// Does nothing when shadows are not enabled, when an owner is already set, or when the handle is
// not a framework window.
void CDropShadow::AttachShadow(HWND ownerHandle) {
  if (!g_shadowClassRegistered || m_hOwner) return;
  WindowBase* owner = WindowFromHandle(ownerHandle);
  if (!owner) return;
  auto window = std::make_unique<ShadowWindow>();
  // Layered gives per-pixel alpha, and transparent lets clicks through to what is beneath. The
  // window is owned by the owner and has no size until the first refresh.
  if (!window->Create(ownerHandle, L"", WS_POPUPWINDOW, WS_EX_LAYERED | WS_EX_TRANSPARENT, CW_USEDEFAULT, 0, 0, 0)) {
    WRITE_LOG(L"the shadow window could not be created\r\n");
    return;
  }
  m_window = std::move(window);
  m_hOwner = ownerHandle;
  // The owner's size as it is now, so that its first shrink is recomputed at once as later ones are.
  m_lastSize = owner->GetClientSize();
  // A hidden owner gets only kEnabled. A minimised one is marked visible but shows no shadow.
  // Otherwise the shadow is shown and drawn now.
  if (!owner->IsWindowVisible()) {
    m_status = kEnabled;
  } else if (owner->IsMinimized()) {
    m_status = kEnabled | kOwnerVisible;
  } else {
    m_status = kEnabled | kShadowVisible | kOwnerVisible;
    ShowShadow(true);
    RefreshShadow();
  }
  // The hook comes last, so no message reaches BeforeMessage before the status is set.
  owner->AddMessageHook(this);
  m_hooked = true;
}

// Runs from WM_DESTROY and again from the destructor; `m_hooked` keeps the hook from being removed
// twice.
void CDropShadow::Detach() {
  if (m_hooked) {
    if (WindowBase* owner = WindowFromHandle(m_hOwner)) owner->RemoveMessageHook(this);
    m_hooked = false;
  }
  if (m_window) m_window->DestroyWindow();
}

void CDropShadow::BeforeMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_MOVE:
      // A plain move only repositions the picture already shown.
      if (m_status & kShadowVisible) MoveShadow();
      break;
    case WM_SIZE: {
      if (!(m_status & kEnabled)) break;
      // lParam packs the new client width in its low word and the height in its high word.
      const Size size{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))};
      // Maximising or minimising hides the shadow; a later restore comes back through the branch
      // below while the owner is visible.
      if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
        ShowShadow(false);
        m_status &= ~kShadowVisible;
      } else if (m_status & kOwnerVisible) {
        // A grown owner is recomputed at its next paint, once its new area is drawn.
        if (size.cx > m_lastSize.cx || size.cy > m_lastSize.cy) m_updatePending = true;
        else RefreshShadow();
        if (!(m_status & kShadowVisible)) ShowShadow(true);
        m_status |= kShadowVisible;
      }
      // Recorded for every WM_SIZE while enabled, maximise and minimise included. Going from
      // 400x300 to 420x290 counts as grown because the width increased.
      m_lastSize = size;
      break;
    }
    case WM_PAINT:
      // A pending refresh is consumed once, at the next paint.
      if (m_updatePending) {
        m_updatePending = false;
        RefreshShadow();
      }
      break;
    // After activation or the end of an interactive move or resize, the picture is redrawn if
    // shown.
    case WM_ACTIVATE:
    case WM_EXITSIZEMOVE:
      if (m_status & kShadowVisible) RefreshShadow();
      break;
    case WM_SHOWWINDOW:
      if (!(m_status & kEnabled)) break;
      // A wParam of zero means the owner is being hidden. Showing it from hidden defers drawing to
      // its first paint.
      if (!wParam) {
        m_status &= ~(kShadowVisible | kOwnerVisible);
        ShowShadow(false);
      } else if (!(m_status & kOwnerVisible)) {
        m_updatePending = true;
        ShowShadow(true);
        m_status |= kShadowVisible | kOwnerVisible;
      }
      break;
    case WM_DESTROY:
      Detach();
      break;
    default:
      break;
  }
}

// Image mode widens the owner rectangle by `m_corner` on each side. Otherwise it grows by `m_size`
// per side and shifts by the offsets: owner (100,100,500,400) with size 5 and offsets 2,3 gives
// (97,98,507,408). A negative size shrinks it.
Rect CDropShadow::ShadowRect(const Rect& owner) const {
  if (m_image)
    return {owner.left - m_corner.left, owner.top - m_corner.top, owner.right + m_corner.right,
            owner.bottom + m_corner.bottom};
  const int left = owner.left + m_xOffset - m_size, top = owner.top + m_yOffset - m_size;
  return {left, top, left + owner.Width() + 2 * m_size, top + owner.Height() + 2 * m_size};
}

Bitmap CDropShadow::ShadowPicture(WindowBase& owner) const {
  const Rect rect = ShadowRect(owner.GetWindowRect());
  Bitmap picture(rect.Width(), rect.Height());
  // A zero-sized rectangle yields an empty picture, returned as it is.
  if (picture.Empty()) return picture;
  if (m_image) {
    // The stretch margins of the nine-grid are the corner widths plus the hole offset on each
    // side.
    const Rect grid{m_corner.left + m_holeOffset.left, m_corner.top + m_holeOffset.top,
                    m_corner.right + m_holeOffset.right, m_corner.bottom + m_holeOffset.bottom};
    CreateBitmapCanvas(picture)->DrawBitmap(*m_image, {0, 0, picture.width, picture.height}, {0, 0, m_image->width, m_image->height}, grid,
                      255, true, false, false);
    return picture;
  }
  // The shape the framework gives the owner at its present size: during the owner's WM_SIZE its
  // paint manager still has the previous size.
  const int w0 = owner.GetWindowRect().Width(), h0 = owner.GetWindowRect().Height();
  const WindowRegion shape = WindowRegion::RoundRect(w0, h0, owner.GetPaintManager().GetRoundCorner());
  ShadowBitmap shadow = RenderShadow(shape, w0, h0, {m_size, m_sharpness, m_darkness, m_xOffset, m_yOffset, m_color});
  // The picture keeps the rectangle's dimensions and takes the rendered pixels.
  picture.pixels = std::move(shadow.pixels);
  return picture;
}

// Position, size and picture all come from one rectangle, so the window is moved and resized
// before the layered content is replaced.
void CDropShadow::RefreshShadow() {
  const HWND shadow = GetShadowWindow();
  WindowBase* owner = WindowFromHandle(m_hOwner);
  Host* host = CurrentHost();
  if (!shadow || !owner || !host) return;
  const Rect rect = ShadowRect(owner->GetWindowRect());
  const Bitmap picture = ShadowPicture(*owner);
  m_window->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
  host->UpdateLayeredWindow(shadow, rect, picture);
}

// Only the position changes; the current size and picture are kept, so nothing is re-rendered.
void CDropShadow::MoveShadow() {
  WindowBase* owner = WindowFromHandle(m_hOwner);
  if (!GetShadowWindow() || !owner) return;
  const Rect at = ShadowRect(owner->GetWindowRect());
  const Size size = m_window->GetClientSize();
  m_window->MoveWindow(at.left, at.top, size.cx, size.cy);
}

void CDropShadow::ShowShadow(bool show) {
  if (GetShadowWindow()) m_window->ShowWindow(show, false);
}

// Settings apply at once only while the shadow is shown; otherwise the next refresh picks them up.
void CDropShadow::Changed() {
  if (m_status & kShadowVisible) RefreshShadow();
}

// The range -20 to 20 fits the int8_t field, and negative sizes are accepted.
bool CDropShadow::SetShadowSize(int size) {
  if (size < -20 || size > 20) return false;
  m_size = static_cast<int8_t>(size);
  Changed();
  return true;
}

bool CDropShadow::SetShadowSharpness(int sharpness) {
  if (sharpness < 0 || sharpness > 20) return false;
  m_sharpness = static_cast<uint8_t>(sharpness);
  Changed();
  return true;
}

bool CDropShadow::SetShadowDarkness(int darkness) {
  if (darkness < 0 || darkness > 255) return false;
  m_darkness = static_cast<uint8_t>(darkness);
  Changed();
  return true;
}

// Both values are checked before either is stored, so a rejected call changes nothing.
bool CDropShadow::SetShadowPosition(int x, int y) {
  if (x < -20 || x > 20 || y < -20 || y > 20) return false;
  m_xOffset = static_cast<int8_t>(x);
  m_yOffset = static_cast<int8_t>(y);
  Changed();
  return true;
}

// Any colour value is accepted.
bool CDropShadow::SetShadowColor(uint32_t color) {
  m_color = color;
  Changed();
  return true;
}

// The image is loaded before any state changes, so a failed load keeps the previous image. Once an
// image is set, ShadowRect and ShadowPicture use image mode, and nothing here turns it off.
bool CDropShadow::SetShadowImage(std::wstring_view image, const Rect& corner, const Rect& holeOffset) {
  // Images come from the owner's resources, or the framework's resource path before attaching.
  WindowBase* owner = WindowFromHandle(m_hOwner);
  std::shared_ptr<const Bitmap> loaded = owner ? owner->GetPaintManager().GetImage(image)
                                               : Resources::GetImage(Resources::DefaultSource(), image);
  if (!loaded) return false;
  m_image = std::move(loaded);
  m_imageName = image;
  m_corner = corner;
  m_holeOffset = holeOffset;
  Changed();
  return true;
}

}  // namespace SkinUI
