/*
 * Hosts the framework's windows, known by HWND handles, on GTK toplevel windows, keeping one
 * Native record per handle in windows_ with its widget, owner, layered flag, stored picture,
 * input-method context and state flags. Every widget and input-method context carries its HWND as
 * object data, so the static handlers in GtkHostCallbacks find their window, turn GTK events into
 * posted Win32-style messages, and paint through the window's Paint on draw. Layered windows are
 * click-through surfaces painted from a stored Bitmap and kept just below their owner, while owned
 * windows are raised above theirs. The host also runs a folder picker under a nested loop that
 * keeps the framework's queue going, and it waits for events, reads the work area and uses the
 * clipboard. Construction makes it the current host and destruction puts the previous one back, so
 * hosts nest.
 */
#include "ui/framework/gtk/gtk_host.h"

#include <gtk/gtk.h>

#include "app/log.h"
#include "platform/codepage.h"
#include "ui/framework/cairo/cairo_canvas.h"
#include "ui/framework/font.h"
#include "ui/framework/message_queue.h"
#include "ui/framework/text_input.h"
#include "ui/framework/window_base.h"
#include "ui/framework/window_icon.h"
#include "ui/framework/window_registry.h"

namespace SkinUI {

namespace {

// Key under which each widget and input-method context stores its HWND; HandleOf reads it back and
// gets null from an object never tagged.
constexpr char kHandleKey[] = "skinui-hwnd";

HWND HandleOf(gpointer object) { return static_cast<HWND>(g_object_get_data(G_OBJECT(object), kHandleKey)); }

// Coordinates are truncated toward zero before MAKELPARAM packs x into the low and y into the high
// 16 bits: (12.7, 30.2) gives x 12, y 30.
LPARAM ClientPoint(double x, double y) { return MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }

// Only the left button, Shift and Control are reported; other buttons and Alt leave no bit here.
WPARAM MouseState(guint state) {
  WPARAM w = 0;
  if (state & GDK_BUTTON1_MASK) w |= MK_LBUTTON;
  if (state & GDK_SHIFT_MASK) w |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) w |= MK_CONTROL;
  return w;
}

// GDK key values to the Win32 virtual keys the framework reacts to; 0 for the rest.
UINT VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Down: return VK_DOWN;
    case GDK_KEY_Home: return VK_HOME;
    case GDK_KEY_End: return VK_END;
    case GDK_KEY_F4: return VK_F4;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return VK_INSERT;
    // Modifiers are keys of their own on Win32: their messages keep the held-key state.
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return VK_MENU;
    default: break;
  }
  // Other keys go by their Unicode character: Win32 letter keys are the uppercase ASCII codes, so
  // 'q' (0x71) becomes 'Q' (0x51), digits pass as they are, and anything else gives 0, which posts
  // no key message.
  const guint32 ch = gdk_keyval_to_unicode(keyval);
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return ch;
  return 0;
}

}  // namespace

// The GTK signal handlers; they only translate and post.
struct GtkHostCallbacks {
  // Clears the whole surface, then lets the window paint only the area cairo asks for, and marks
  // the window drawn so HasDrawn can report that a first frame reached the screen.
  static gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    const HWND hwnd = HandleOf(widget);
    WindowBase* window = WindowFromHandle(hwnd);
    // Everything the framework does not paint stays transparent.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!window) return TRUE;
    GdkRectangle clip{};
    // Without a clip the whole client area is dirty; a clip given as x, y, width, height becomes
    // edges, so {5, 6, 10, 20} becomes left 5, top 6, right 15, bottom 26.
    Rect dirty{0, 0, window->GetClientSize().cx, window->GetClientSize().cy};
    if (gdk_cairo_get_clip_rectangle(cr, &clip)) dirty = {clip.x, clip.y, clip.x + clip.width, clip.y + clip.height};
    CairoCanvas canvas(cr);
    window->Paint(canvas, dirty);
    if (auto it = host->windows_.find(hwnd); it != host->windows_.end()) it->second.drawn = true;
    return TRUE;
  }

  static gboolean Button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    // Only single presses and releases of button 1 reach the framework; double-click events and
    // other buttons are swallowed, since TRUE ends GTK's handling.
    if (event->button != 1 || (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)) return TRUE;
    const HWND hwnd = HandleOf(widget);
    if (event->type == GDK_BUTTON_PRESS) {
      // The root position and event time of the press are kept because BeginNativeMoveDrag later
      // starts GTK's move drag from them.
      static_cast<GtkHost*>(data)->RememberPress(
          {event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time});
      // GDK's state holds the buttons as they were before the event, so MK_LBUTTON is added on a
      // press and removed on a release to match Win32's message.
      PostMessage(hwnd, WM_LBUTTONDOWN, MouseState(event->state) | MK_LBUTTON, ClientPoint(event->x, event->y));
    } else {
      PostMessage(hwnd, WM_LBUTTONUP, MouseState(event->state) & ~MK_LBUTTON, ClientPoint(event->x, event->y));
    }
    return TRUE;
  }

  static gboolean Motion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
    PostMessage(HandleOf(widget), WM_MOUSEMOVE, MouseState(event->state), ClientPoint(event->x, event->y));
    return TRUE;
  }

  static gboolean Leave(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
    // Crossings caused by grabs and ungrabs are skipped so they do not read as the pointer
    // leaving.
    if (event->mode == GDK_CROSSING_NORMAL) PostMessage(HandleOf(widget), WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }

  static gboolean Key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    const HWND hwnd = HandleOf(widget);
    const bool down = event->type == GDK_KEY_PRESS;
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    const UINT vk = VirtualKey(event->keyval);
    const bool modifier = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
    // A key the input method takes is not posted, except a modifier, whose down and up messages
    // must still arrive for the framework's held-key state to stay right.
    if (static_cast<GtkHost*>(data)->FilterKeyThroughInputMethod(hwnd, event) && !modifier) return TRUE;
    // With Alt held the key messages are WM_SYSKEYDOWN and WM_SYSKEYUP, as Win32 sends them.
    if (vk) PostMessage(hwnd, alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP), vk, 0);
    // Characters come only from presses without Alt, so releases and Alt combinations post no
    // WM_CHAR.
    if (!down || alt) return TRUE;
    guint32 ch = gdk_keyval_to_unicode(event->keyval);
    // Ctrl with a letter gives its control character, as on Windows (Ctrl+V is 0x16).
    if ((event->state & GDK_CONTROL_MASK) && ch < 0x80 && g_ascii_isalpha(static_cast<gchar>(ch))) ch &= 0x1F;
    // Keys without a Unicode character give 0 and post nothing.
    if (ch) PostMessage(hwnd, WM_CHAR, ch, 0);
    return TRUE;
  }

  static gboolean Delete(GtkWidget* widget, GdkEvent*, gpointer) {
    // The window decides (the main window refuses while installing); GTK must not destroy it.
    PostMessage(HandleOf(widget), WM_CLOSE, 0, 0);
    return TRUE;
  }

  static gboolean FocusOut(GtkWidget* widget, GdkEventFocus*, gpointer data) {
    // The input method loses focus before the window hears of it; returning FALSE lets GTK's own
    // focus handling run too.
    static_cast<GtkHost*>(data)->SetInputMethodFocus(HandleOf(widget), false);
    PostMessage(HandleOf(widget), WM_KILLFOCUS, 0, 0);
    return FALSE;
  }

  static gboolean FocusIn(GtkWidget* widget, GdkEventFocus*, gpointer data) {
    static_cast<GtkHost*>(data)->SetInputMethodFocus(HandleOf(widget), true);
    return FALSE;
  }

  static void ImCommit(GtkIMContext* im, const gchar* text, gpointer) {
    // The method's UTF-8 text is converted to wide characters and posted to the window that owns
    // the context.
    if (text) PostCommittedText(HandleOf(im), Platform::Utf8ToWide(text));
  }

  static void ImPreeditChanged(GtkIMContext* im, gpointer) {
    gchar* text = nullptr;
    gint cursor = 0;
    gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
    const std::string utf8 = text ? text : "";
    // The method counts its cursor in characters, the framework in units.
    const size_t cursorBytes = text ? static_cast<size_t>(g_utf8_offset_to_pointer(text, cursor) - text) : 0;
    g_free(text);
    PostImePreedit(HandleOf(im), Platform::Utf8ToWide(utf8),
                   static_cast<int>(Platform::Utf8ToWide(utf8.substr(0, std::min(cursorBytes, utf8.size()))).size()));
  }

  static gboolean Configure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
    // FALSE lets GTK go on handling the configure event after the window is told of its new
    // position.
    if (WindowBase* window = WindowFromHandle(HandleOf(widget))) window->NativeWindowMoved({event->x, event->y});
    return FALSE;
  }

  static gboolean State(GtkWidget* widget, GdkEventWindowState* event, gpointer) {
    // Only changes of the iconified bit are reported; other state changes fall through untouched.
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    if (WindowBase* window = WindowFromHandle(HandleOf(widget)))
      window->NativeWindowMinimized((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
  }

  static gboolean DrawLayered(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    // Every handler run clears the surface first, so a window without a record or picture shows
    // nothing.
    const auto it = host->windows_.find(HandleOf(widget));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    if (it == host->windows_.end() || it->second.picture.Empty()) return TRUE;
    // Both are premultiplied ARGB in native 32-bit words, rows without padding.
    Bitmap& picture = it->second.picture;
    // The cairo surface reads the stored picture's pixels directly and is destroyed right after
    // painting, before anything can change the picture.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_ARGB32, picture.width, picture.height,
        picture.width * 4);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    // Marks the layered window drawn for HasDrawn, as Draw does for ordinary windows.
    it->second.drawn = true;
    return TRUE;
  }

  // The owner came up or was activated: its shadows go back just below it, the windows it owns
  // stay above it.
  static gboolean OwnerRaised(GtkWidget* widget, GdkEvent*, gpointer data) {
    // Connected to both map and focus-in, so this runs whenever the owner appears or gains focus.
    auto* host = static_cast<GtkHost*>(data);
    host->RestackLayeredWindowsOf(HandleOf(widget));
    host->RaiseOwnedWindowsOf(HandleOf(widget));
    return FALSE;
  }

  static void CompositedChanged(GdkScreen*, gpointer data) {
    // When compositing turns on or off every layered window is re-evaluated: without a compositor
    // they are hidden, since their transparency would not show.
    auto* host = static_cast<GtkHost*>(data);
    for (auto& [hwnd, native] : host->windows_)
      if (native.layered) host->ApplyLayeredVisibility(native);
  }

  static void PickerAnswered(GtkDialog*, gint response, gpointer data) {
    // Records the answer and sets done, which ends RunLoopUntil in BrowseForFolder.
    auto* state = static_cast<GtkHost::PickerState*>(data);
    state->response = response;
    state->done = true;
  }

  static void PickerGone(GtkWidget*, gpointer data) {
    // The dialog was destroyed, for instance with its owner; gone tells BrowseForFolder not to
    // read from it or destroy it again.
    auto* state = static_cast<GtkHost::PickerState*>(data);
    state->gone = state->done = true;
  }

  // Mapped at the capped size; the size and place it keeps, and the cap lifted so the user may
  // make it larger again.
  static void PickerMapped(GtkWidget* dialog, gpointer data) {
    auto* state = static_cast<GtkHost::PickerState*>(data);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
    // With a work area of 1920 by 1040 the cap is 1536 by 832, so a 2000 by 900 dialog is mapped
    // at 1536 by 832 and centred again at that size.
    const Size capped = GtkHost::PickerSizeWithin(state->work);
    const Size fit{std::min(w, capped.cx), std::min(h, capped.cy)};
    gtk_window_resize(GTK_WINDOW(dialog), fit.cx, fit.cy);
    const Point at = GtkHost::CentredWithin(fit, state->around.IsEmpty() ? state->work : state->around, state->work);
    gtk_window_move(GTK_WINDOW(dialog), at.x, at.y);
    // Zero hint flags drop the maximum size set before mapping, so the user can enlarge the
    // dialog.
    gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, nullptr, static_cast<GdkWindowHints>(0));
  }

  static gboolean TimeoutFired(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }
};

// The host current at construction is kept so the destructor can make it current again.
GtkHost::GtkHost() : previous_(CurrentHost()) {
  // The face aliases must be in place before GTK opens its font map.
  InitializeFonts();
  // Every picture is drawn with cairo into app-paintable windows; GDK's OpenGL probe at display
  // opening (a GLX round trip that software renderers answer slowly) only delays the first frame.
  // A GDK_GL the user set is kept.
  g_setenv("GDK_GL", "disable", FALSE);
  // Without a display every method that needs GTK returns early or reports failure, so the program
  // runs with no windows.
  available_ = gtk_init_check(nullptr, nullptr);
  if (!available_) WRITE_LOG(L"no display: GTK could not start\r\n");
  // Layered windows depend on compositing, so a change of the screen's compositing re-evaluates
  // them.
  if (available_)
    g_signal_connect(gdk_screen_get_default(), "composited-changed", G_CALLBACK(GtkHostCallbacks::CompositedChanged), this);
  SetCurrentHost(this);
}

GtkHost::~GtkHost() {
  // The screen handler is disconnected first because it points at this host.
  if (available_) g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
  for (auto& [hwnd, native] : windows_) {
    ReleaseInputMethod(native, this);
    gtk_widget_destroy(native.widget);
  }
  windows_.clear();
  // Messages still queued on this thread are dropped, since the windows they name no longer have
  // widgets.
  MessageQueue::ForCurrentThread().Clear();
  SetCurrentHost(previous_);
}

GtkWidget* GtkHost::WidgetOf(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second.widget;
}

bool GtkHost::CreateNativeWindow(HWND hwnd, HWND owner, const std::wstring& title) {
  // Windows are undecorated, fixed-size and painted only by the framework; with an RGBA visual the
  // parts the framework leaves transparent show what lies behind.
  if (!available_) return false;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  g_object_set_data(G_OBJECT(widget), kHandleKey, hwnd);
  gtk_window_set_title(window, Platform::WideToUtf8(title).c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_widget_set_app_paintable(widget, TRUE);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) gtk_widget_set_visual(widget, rgba);
  // The window is made transient for its owner only when the owner is a window of this host.
  if (GtkWidget* ownerWidget = WidgetOf(owner)) gtk_window_set_transient_for(window, GTK_WINDOW(ownerWidget));
  // These masks make GDK deliver the events the handlers below need; the structure mask brings
  // configure and window-state events.
  gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(widget, "draw", G_CALLBACK(GtkHostCallbacks::Draw), this);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(GtkHostCallbacks::Button), this);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(GtkHostCallbacks::Button), this);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(GtkHostCallbacks::Motion), this);
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(GtkHostCallbacks::Leave), this);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(GtkHostCallbacks::Key), this);
  g_signal_connect(widget, "key-release-event", G_CALLBACK(GtkHostCallbacks::Key), this);
  g_signal_connect(widget, "delete-event", G_CALLBACK(GtkHostCallbacks::Delete), this);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(GtkHostCallbacks::FocusOut), this);
  g_signal_connect(widget, "configure-event", G_CALLBACK(GtkHostCallbacks::Configure), this);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(GtkHostCallbacks::State), this);
  // Map and focus-in both restack the window's shadows and owned windows; focus-in also reaches
  // FocusIn through the second connection below.
  g_signal_connect(widget, "map-event", G_CALLBACK(GtkHostCallbacks::OwnerRaised), this);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(GtkHostCallbacks::OwnerRaised), this);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(GtkHostCallbacks::FocusIn), this);
  Native native;
  native.widget = widget;
  // The owner is recorded only if it has a widget here, so ShownWindowsOwnedBy never lists a
  // window under an owner it cannot raise.
  native.owner = WidgetOf(owner) ? owner : nullptr;
  windows_[hwnd] = std::move(native);
  return true;
}

bool GtkHost::SupportsLayeredWindows() {
  // Layered windows need an RGBA visual for their transparency; without one callers get false from
  // CreateLayeredWindow.
  return available_ && gdk_screen_get_rgba_visual(gdk_screen_get_default()) != nullptr;
}

bool GtkHost::CreateLayeredWindow(HWND hwnd, HWND owner) {
  if (!SupportsLayeredWindows()) return false;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  g_object_set_data(G_OBJECT(widget), kHandleKey, hwnd);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  // A layered window stays out of the taskbar and pager and never takes focus, even when shown.
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DND);
  gtk_widget_set_app_paintable(widget, TRUE);
  gtk_widget_set_visual(widget, gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)));
  // Clicks go through to whatever lies below.
  cairo_region_t* noInput = cairo_region_create();
  gtk_widget_input_shape_combine_region(widget, noInput);
  cairo_region_destroy(noInput);
  g_signal_connect(widget, "draw", G_CALLBACK(GtkHostCallbacks::DrawLayered), this);
  Native native;
  native.widget = widget;
  native.layered = true;
  // Unlike CreateNativeWindow the owner is stored as given; if it has no widget here,
  // StackBelowOwner finds none and leaves stacking alone.
  native.owner = owner;
  windows_[hwnd] = std::move(native);
  return true;
}

void GtkHost::UpdateLayeredWindow(HWND hwnd, const Rect& screen, const Bitmap& picture) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.layered) return;
  // The picture is stored before the window moves, so the draw queued next paints the new content
  // at the new place.
  it->second.picture = picture;
  SetNativeWindowRect(hwnd, screen);
  gtk_widget_queue_draw(it->second.widget);
  // Visibility is decided after storing the picture, since an empty picture keeps the window
  // hidden.
  ApplyLayeredVisibility(it->second);
}

void GtkHost::ApplyLayeredVisibility(Native& native) {
  // Shown only when the framework wants it shown, it has a picture, and the screen is composited.
  const bool on = native.wanted && !native.picture.Empty() && gdk_screen_is_composited(gtk_widget_get_screen(native.widget));
  // Show or hide is called only when visibility must change.
  if (on != static_cast<bool>(gtk_widget_get_visible(native.widget))) {
    if (on) gtk_widget_show(native.widget);
    else gtk_widget_hide(native.widget);
  }
  // Each time it is on, it is put back just below its owner, because showing it may have placed it
  // on top.
  if (on) StackBelowOwner(native);
}

void GtkHost::StackBelowOwner(const Native& native) {
  GtkWidget* owner = WidgetOf(native.owner);
  GdkWindow* below = gtk_widget_get_window(native.widget);
  GdkWindow* above = owner && gtk_widget_get_mapped(owner) ? gtk_widget_get_window(owner) : nullptr;
  // With above FALSE, restack puts the layered window directly below its owner; nothing happens
  // unless both are realized and the owner is mapped.
  if (below && above) gdk_window_restack(below, above, FALSE);
}

void GtkHost::RestackLayeredWindowsOf(HWND owner) {
  // Hidden layered windows are skipped; ApplyLayeredVisibility stacks them when they are shown.
  for (auto& [hwnd, native] : windows_)
    if (native.layered && native.owner == owner && gtk_widget_get_visible(native.widget)) StackBelowOwner(native);
}

std::vector<HWND> GtkHost::ShownWindowsOwnedBy(HWND owner) const {
  std::vector<HWND> owned;
  for (HWND hwnd : ThreadWindows()) {  // creation order: the newest ends on top
    const auto it = windows_.find(hwnd);
    // The non-null owner check keeps unowned windows, whose owner is null, from being listed as
    // owned by a null handle.
    if (it != windows_.end() && !it->second.layered && it->second.owner == owner && owner &&
        gtk_widget_get_mapped(it->second.widget))
      owned.push_back(hwnd);
  }
  return owned;
}

// Recursion keeps whole chains in order: with main owning a dialog that owns a message box,
// raising main raises the dialog and then the message box, which ends on top.
void GtkHost::RaiseOwnedWindowsOf(HWND owner) {
  // An owned window is never below its owner (as on Win32), whoever raised the owner: without
  // this a window brought to the front covers the modal box it waits for.
  for (HWND hwnd : ShownWindowsOwnedBy(owner)) {
    gdk_window_raise(gtk_widget_get_window(WidgetOf(hwnd)));
    RestackLayeredWindowsOf(hwnd);
    RaiseOwnedWindowsOf(hwnd);
  }
}

// Searches from the newest owned window down and looks into each one's own windows first, so the
// deepest shown modal window wins; at() cannot fail because every listed handle has a record.
HWND GtkHost::ModalWindowOwnedBy(HWND owner) const {
  const std::vector<HWND> owned = ShownWindowsOwnedBy(owner);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    if (const HWND deeper = ModalWindowOwnedBy(*it)) return deeper;
    if (windows_.at(*it).modal) return *it;
  }
  return nullptr;
}

void GtkHost::DestroyNativeWindow(HWND hwnd) {
  const auto it = windows_.find(hwnd);
  // Unknown handles are ignored, so destroying twice does nothing.
  if (it == windows_.end()) return;
  GtkWidget* widget = it->second.widget;
  ReleaseInputMethod(it->second, this);
  // The record goes before the widget is destroyed and the handlers are disconnected, so signals
  // sent during destruction reach neither this host nor a stale record.
  windows_.erase(it);
  g_signal_handlers_disconnect_by_data(widget, this);
  gtk_widget_destroy(widget);
}

void GtkHost::ReleaseInputMethod(Native& native, GtkHost* host) {
  if (!native.im) return;
  // The commit and preedit handlers point at the host, so they are disconnected before the client
  // window is detached and the reference dropped.
  g_signal_handlers_disconnect_by_data(native.im, host);
  gtk_im_context_set_client_window(native.im, nullptr);
  g_object_unref(native.im);
  native.im = nullptr;
}

void GtkHost::SetTextInput(HWND hwnd, std::optional<Rect> caret) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.layered) return;
  Native& native = it->second;
  // No caret ends text input: pending preedit is reset and the method loses focus, while the
  // context itself is kept for the next caret.
  if (!caret) {
    if (native.textInput) {
      native.textInput = false;
      native.caret.reset();
      gtk_im_context_reset(native.im);
      gtk_im_context_focus_out(native.im);
    }
    return;
  }
  // The context is made on first use; the widget is realized first because the context's client
  // window is its GdkWindow.
  if (!native.im) {
    gtk_widget_realize(native.widget);
    native.im = gtk_im_multicontext_new();
    g_object_set_data(G_OBJECT(native.im), kHandleKey, hwnd);
    gtk_im_context_set_client_window(native.im, gtk_widget_get_window(native.widget));
    g_signal_connect(native.im, "commit", G_CALLBACK(GtkHostCallbacks::ImCommit), this);
    g_signal_connect(native.im, "preedit-changed", G_CALLBACK(GtkHostCallbacks::ImPreeditChanged), this);
  }
  if (!native.textInput) {
    native.textInput = true;
    // Focus goes in only if the window already has toplevel focus; otherwise FocusIn does it
    // later.
    if (gtk_window_has_toplevel_focus(GTK_WINDOW(native.widget))) gtk_im_context_focus_in(native.im);
  }
  // The cursor location is passed only when the caret rectangle changes.
  if (native.caret != caret) {
    native.caret = caret;
    GdkRectangle at{caret->left, caret->top, caret->Width(), caret->Height()};
    gtk_im_context_set_cursor_location(native.im, &at);
  }
}

bool GtkHost::FilterKeyThroughInputMethod(HWND hwnd, GdkEventKey* event) {
  const auto it = windows_.find(hwnd);
  // False when the window is not taking text, so Key posts the key as usual.
  if (it == windows_.end() || !it->second.textInput || !it->second.im) return false;
  return gtk_im_context_filter_keypress(it->second.im, event);
}

void GtkHost::SetInputMethodFocus(HWND hwnd, bool focused) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.textInput || !it->second.im) return;
  if (focused) gtk_im_context_focus_in(it->second.im);
  else gtk_im_context_focus_out(it->second.im);
}

void GtkHost::ShowNativeWindow(HWND hwnd, bool show, bool activate) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  GtkWidget* widget = it->second.widget;
  // For a layered window only the wish is recorded; whether it is really shown depends on its
  // picture and on compositing.
  if (it->second.layered) {
    it->second.wanted = show;
    ApplyLayeredVisibility(it->second);
    return;
  }
  if (!show) {
    gtk_widget_hide(widget);
    return;
  }
  // Accept-focus follows activate, so a window shown without activation does not take focus from
  // the active one.
  gtk_window_set_accept_focus(GTK_WINDOW(widget), activate);
  gtk_widget_show(widget);
  if (activate) gtk_window_present(GTK_WINDOW(widget));
  // After showing, its shadows go below it and its owned windows above it.
  RestackLayeredWindowsOf(hwnd);
  RaiseOwnedWindowsOf(hwnd);
}

void GtkHost::SetNativeWindowRect(HWND hwnd, const Rect& screen) {
  GtkWidget* widget = WidgetOf(hwnd);
  // Empty or inverted rectangles are ignored.
  if (!widget || screen.Width() <= 0 || screen.Height() <= 0) return;
  GtkWindow* window = GTK_WINDOW(widget);
  // The size request is set as well as the size because a non-resizable GTK window takes its size
  // from its request.
  gtk_widget_set_size_request(widget, screen.Width(), screen.Height());
  gtk_window_resize(window, screen.Width(), screen.Height());
  gtk_window_move(window, screen.left, screen.top);
}

void GtkHost::SetNativeWindowRegion(HWND hwnd, const WindowRegion& region) {
  GtkWidget* widget = WidgetOf(hwnd);
  if (!widget) return;
  bool rectangular = true;
  // The region is rectangular when every row spans from 0 to the full width; then any shape is
  // removed.
  for (int y = 0; y < region.Height() && rectangular; ++y)
    rectangular = region.Row(y) == std::make_pair(0, region.Width());
  if (rectangular) {
    gtk_widget_shape_combine_region(widget, nullptr);
    return;
  }
  cairo_region_t* shape = cairo_region_create();
  // Each non-empty row becomes a one-pixel-high rectangle: row 3 spanning 2 to 8 adds {2, 3, 6,
  // 1}; empty rows add nothing.
  for (int y = 0; y < region.Height(); ++y) {
    const auto [start, end] = region.Row(y);
    if (end > start) {
      const cairo_rectangle_int_t row{start, y, end - start, 1};
      cairo_region_union_rectangle(shape, &row);
    }
  }
  gtk_widget_shape_combine_region(widget, shape);
  cairo_region_destroy(shape);
}

void GtkHost::SetNativeWindowTitle(HWND hwnd, const std::wstring& title) {
  if (GtkWidget* widget = WidgetOf(hwnd)) gtk_window_set_title(GTK_WINDOW(widget), Platform::WideToUtf8(title).c_str());
}

namespace {

// A picture as GTK takes icons: straight alpha, in a pixbuf of its own.
GdkPixbuf* PixbufOf(const Bitmap& picture) {
  // The cairo surface reads the premultiplied pixels in place, and gdk_pixbuf_get_from_surface
  // makes a new pixbuf with straight alpha, or null when it cannot.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_ARGB32,
      picture.width, picture.height, picture.width * 4);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, picture.width, picture.height);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

void GtkHost::SetNativeWindowIcon(HWND hwnd, UINT resourceId) {
  GtkWidget* widget = WidgetOf(hwnd);
  if (!widget) return;
  const std::optional<WindowIcon> icon = LoadWindowIcon(resourceId);
  if (!icon) {
    WRITE_LOG(L"icon resource %u is missing\r\n", resourceId);
    return;
  }
  // Both sizes go to the window manager (_NET_WM_ICON), which picks the one each place needs.
  GList* sizes = nullptr;
  for (const Bitmap* picture : {&icon->large, &icon->small})
    if (GdkPixbuf* pixbuf = PixbufOf(*picture)) sizes = g_list_append(sizes, pixbuf);
  gtk_window_set_icon_list(GTK_WINDOW(widget), sizes);
  // GTK keeps its own references to the icons, so the list and this code's references are released
  // right away.
  g_list_free_full(sizes, g_object_unref);
}

void GtkHost::SetNativeModal(HWND hwnd, bool modal) {
  const auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // The flag is kept because ModalWindowOwnedBy looks for modal windows by it.
  it->second.modal = modal;
  gtk_window_set_modal(GTK_WINDOW(it->second.widget), modal);
}

void GtkHost::InvalidateNativeWindow(HWND hwnd, const Rect& client) {
  GtkWidget* widget = WidgetOf(hwnd);
  // Empty rectangles queue no redraw.
  if (!widget || client.IsEmpty()) return;
  gtk_widget_queue_draw_area(widget, client.left, client.top, client.Width(), client.Height());
}

void GtkHost::MinimizeNativeWindow(HWND hwnd) {
  if (GtkWidget* widget = WidgetOf(hwnd)) gtk_window_iconify(GTK_WINDOW(widget));
}

void GtkHost::BringNativeWindowToFront(HWND hwnd) {
  GtkWidget* widget = WidgetOf(hwnd);
  // Hidden windows are not brought forward, since presenting one would show it.
  if (!widget || !gtk_widget_get_visible(widget)) return;
  gtk_window_present(GTK_WINDOW(widget));
  RestackLayeredWindowsOf(hwnd);
  RaiseOwnedWindowsOf(hwnd);
  // A window waiting for its modal box cannot take keys: the box it waits for gets them.
  if (const HWND modal = ModalWindowOwnedBy(hwnd)) {
    gtk_window_present(GTK_WINDOW(WidgetOf(modal)));
    RestackLayeredWindowsOf(modal);
  }
}

void GtkHost::BeginNativeMoveDrag(HWND hwnd, Point) {
  // The Point argument is not used: GTK's move drag starts from the last left press, and nothing
  // happens before a first press.
  if (GtkWidget* widget = WidgetOf(hwnd); widget && lastPress_.button)
    gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(lastPress_.button), lastPress_.rootX,
                               lastPress_.rootY, lastPress_.time);
}

Rect GtkHost::GetWorkArea(const Rect& near) {
  GdkDisplay* display = available_ ? gdk_display_get_default() : nullptr;
  // Without a display, or without any monitor, the work area is 1024 by 768 at the origin.
  if (!display) return {0, 0, 1024, 768};
  // The monitor is the one under the centre of near: {100, 100, 300, 200} gives the point (200,
  // 150); when no monitor is there the primary one is used.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, (near.left + near.right) / 2, (near.top + near.bottom) / 2);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return {0, 0, 1024, 768};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

void GtkHost::WaitForEvents(MessageQueue& queue, std::optional<uint32_t> timeoutMs) {
  // Posted messages are handled first, so blocking here would only delay them.
  if (queue.HasPostedMessages() || !available_) return;
  bool fired = false;
  // A timeout source wakes the blocking iteration; with no timeout it waits for a GTK event or
  // Wake.
  const guint source = timeoutMs ? g_timeout_add(*timeoutMs, &GtkHostCallbacks::TimeoutFired, &fired) : 0;
  // Returns after dispatching native events, when the timeout fires, or when Wake is called.
  g_main_context_iteration(nullptr, TRUE);
  // If the loop woke for another reason the source is removed, since it would otherwise later
  // write to the fired flag after it has gone.
  if (source && !fired) g_source_remove(source);
}

void GtkHost::Wake() { g_main_context_wakeup(nullptr); }

bool GtkHost::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const uint64_t deadline = SystemClock().NowMs() + timeoutMs;
  MessageQueue& queue = MessageQueue::ForCurrentThread();
  for (;;) {
    while (available_ && g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // When PumpPendingMessages reports false the loop ends, answering with whatever done() says
    // then.
    if (!PumpPendingMessages()) return done();
    if (done()) return true;
    const uint64_t now = SystemClock().NowMs();
    if (now >= deadline) return false;
    // Each wait lasts at most 20 ms and ends at the next due timer: with the deadline 500 ms away
    // and a timer due in 7 ms it waits 7 ms, and an overdue timer gives 0.
    uint32_t wait = static_cast<uint32_t>(std::min<uint64_t>(deadline - now, 20));
    if (const std::optional<uint64_t> next = queue.NextTimerDue())
      wait = static_cast<uint32_t>(std::min<uint64_t>(wait, *next > now ? *next - now : 0));
    WaitForEvents(queue, wait);
  }
}

std::optional<Rect> GtkHost::NativeFrame(HWND hwnd) const {
  GtkWidget* widget = WidgetOf(hwnd);
  if (!widget) return std::nullopt;
  // Unrealized or unmapped windows have no frame; the origin is in root coordinates, so the
  // rectangle is on-screen.
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (!gdkWindow || !gtk_widget_get_mapped(widget)) return std::nullopt;
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  return Rect{x, y, x + gdk_window_get_width(gdkWindow), y + gdk_window_get_height(gdkWindow)};
}

bool GtkHost::HasDrawn(HWND hwnd) const {
  const auto it = windows_.find(hwnd);
  // False for unknown handles as well as for windows never painted.
  return it != windows_.end() && it->second.drawn;
}

std::optional<std::wstring> GtkHost::BrowseForFolder(HWND owner, const std::wstring& title) {
  // Without GTK no picker can open, which reads as no answer.
  if (!available_) return std::nullopt;
  GtkWidget* parent = WidgetOf(owner);
  // The buttons in GTK's own translations (its "gtk30" domain), like the rest of the dialog.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Platform::WideToUtf8(title).c_str(), parent ? GTK_WINDOW(parent) : nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Select"), GTK_RESPONSE_ACCEPT, nullptr);
  // The extra reference keeps the object valid for the code below even if the dialog is destroyed
  // along with its owner.
  g_object_ref(dialog);  // kept until the end here, even when it goes with its owner
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  // Open among the user's folders, as the system's folder browser does, not on the recent files
  // (a view with no folders to pick and its select button greyed).
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());

  PickerState state;
  // The picker centres on its owner's on-screen frame, or on the work area when there is no owner
  // or it is not mapped.
  state.around = parent ? NativeFrame(owner).value_or(Rect{}) : Rect{};
  state.work = GetWorkArea(state.around);
  g_signal_connect(dialog, "response", G_CALLBACK(GtkHostCallbacks::PickerAnswered), &state);
  g_signal_connect(dialog, "destroy", G_CALLBACK(GtkHostCallbacks::PickerGone), &state);
  g_signal_connect_after(dialog, "map", G_CALLBACK(GtkHostCallbacks::PickerMapped), &state);
  // The chooser asks for a size of its own (remembered, or made from the font size) that may be
  // larger than the screen; capped while it is mapped, it opens inside the work area.
  gtk_widget_realize(dialog);
  const Size capped = PickerSizeWithin(state.work);
  GdkGeometry largest{};
  largest.max_width = capped.cx;
  largest.max_height = capped.cy;
  gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &largest, GDK_HINT_MAX_SIZE);
  int wishW = 0, wishH = 0;
  gtk_window_get_size(GTK_WINDOW(dialog), &wishW, &wishH);
  // The first placement comes before showing; PickerMapped places it again once the real size is
  // known.
  const Point at = CentredWithin({std::min(wishW, capped.cx), std::min(wishH, capped.cy)},
                                 state.around.IsEmpty() ? state.work : state.around, state.work);
  gtk_window_move(GTK_WINDOW(dialog), at.x, at.y);

  // As on Win32 the owner is disabled while the picker is open (and enabled again only if it was).
  WindowBase* o = WindowFromHandle(owner);
  // The owner is disabled only if it was enabled, so a window already disabled stays so
  // afterwards.
  const bool ownerWasEnabled = o && o->IsWindowEnabled();
  if (ownerWasEnabled) o->EnableWindow(false);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  // Returns on an answer, on the dialog being destroyed, or on WM_QUIT.
  RunLoopUntil(state.done);

  std::optional<std::wstring> chosen;
  // A path is read only from a dialog that still exists and was accepted.
  if (!state.gone && state.response == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = Platform::Utf8ToWide(path);
      g_free(path);
    }
  }
  // Disconnected first so destroying the dialog below does not run PickerGone.
  g_signal_handlers_disconnect_by_data(dialog, &state);
  // A dialog already destroyed is not destroyed again; the reference taken above is dropped either
  // way.
  if (!state.gone) gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  // The owner may have gone while the picker was open.
  if (WindowBase* after = WindowFromHandle(owner); after && ownerWasEnabled) {
    after->EnableWindow(true);
    after->SetNativeFocus();
  }
  return chosen;
}

Size GtkHost::PickerSizeWithin(const Rect& work) {
  // Four fifths of the work area leave room for the window manager's frame and title bar.
  return {std::max(1, work.Width() * 4 / 5), std::max(1, work.Height() * 4 / 5)};
}

Point GtkHost::CentredWithin(Size size, const Rect& around, const Rect& work) {
  // Centres size on around, then clamps into work: 800 by 600 around {0, 0, 1000, 1000} gives
  // (100, 200); anything larger than the work area is pinned to its left or top edge.
  const int x = around.left + (around.Width() - size.cx) / 2, y = around.top + (around.Height() - size.cy) / 2;
  return {std::clamp(x, work.left, std::max(work.left, work.right - size.cx)),
          std::clamp(y, work.top, std::max(work.top, work.bottom - size.cy))};
}

void GtkHost::RunLoopUntil(const bool& done) {
  // The framework's queue keeps running (timers, posted messages, other windows' paints) while a
  // native dialog waits for the user, as a Win32 window's queue does under the system's own loops.
  MessageQueue& queue = MessageQueue::ForCurrentThread();
  // done is changed by callbacks that run while this loop dispatches, so it is checked again on
  // each pass.
  while (!done) {
    MSG msg;
    if (queue.PeekMessage(msg)) {
      // WM_QUIT is posted again so the outer loop also sees the program ending.
      if (msg.message == WM_QUIT) {  // the program is ending: the dialog goes unanswered
        queue.PostQuit(static_cast<int>(msg.wParam));
        return;
      }
      // A message TranslateMessage handles is not dispatched again.
      if (!TranslateMessage(msg)) DispatchMessage(msg);
      continue;
    }
    std::optional<uint32_t> timeout;
    // The wait lasts until the next due timer, at most 0x7FFFFFFF ms and 0 when overdue; with no
    // timers it waits for any event or Wake.
    if (const std::optional<uint64_t> next = queue.NextTimerDue()) {
      const uint64_t now = GetClock().NowMs();
      timeout = static_cast<uint32_t>(*next > now ? std::min<uint64_t>(*next - now, 0x7FFFFFFF) : 0);
    }
    WaitForEvents(queue, timeout);
  }
}

std::wstring GtkHost::GetClipboardText() {
  if (!available_) return {};
  // The call runs a nested loop until the clipboard owner answers and gives null when there is no
  // text.
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return {};
  std::wstring out = Platform::Utf8ToWide(text);
  g_free(text);
  return out;
}

void GtkHost::SetClipboardText(const std::wstring& text) {
  if (!available_) return;
  const std::string utf8 = Platform::WideToUtf8(text);
  // The length is passed explicitly, as the byte count of the UTF-8 text.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(), static_cast<gint>(utf8.size()));
}

}  // namespace SkinUI
