// The Win32 host's folder picker: the system's file dialog in folder mode. Its loop is the
// system's; the framework's messages and timers keep running from the host's message window.
#include "platform/win32/com_apartment.h"
#include "ui/framework/win32/win32_host.h"
#include "ui/framework/win32/windows_ui_api.h"
#include "ui/framework/window_base.h"
#include "ui/framework/window_registry.h"

namespace SkinUI {
namespace {

template <typename T>
struct ComHolder {
  T* p = nullptr;
  ~ComHolder() {
    if (p) p->Release();
  }
};

std::optional<std::wstring> AskForFolder(::HWND owner, const std::wstring& title, void*& open) {
  ComHolder<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.p->GetOptions(&options);
  dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog.p->SetTitle(title.c_str());
  open = dialog.p;
  const HRESULT shown = dialog.p->Show(owner);
  open = nullptr;
  if (FAILED(shown)) return std::nullopt;  // cancelled, closed unanswered, or the owner went
  ComHolder<IShellItem> item;
  if (FAILED(dialog.p->GetResult(&item.p))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::wstring chosen(path);
  ::CoTaskMemFree(path);
  return chosen;
}

}  // namespace

std::optional<std::wstring> Win32Host::BrowseForFolder(HWND owner, const std::wstring& title) {
  if (!available_) return std::nullopt;
  const Platform::Win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // As on Win32 the owner is disabled while the picker is open (the dialog disables its native
  // window; the framework's is told too), and enabled again only if it was.
  WindowBase* o = WindowFromHandle(owner);
  const bool ownerWasEnabled = o && o->IsWindowEnabled();
  if (ownerWasEnabled) o->EnableWindow(false);
  KeepFrameworkRunning();
  const std::optional<std::wstring> chosen = AskForFolder(static_cast<::HWND>(NativeOf(owner)), title, openPicker_);
  // The owner may have gone while the picker was open.
  if (WindowBase* after = WindowFromHandle(owner); after && ownerWasEnabled) {
    after->EnableWindow(true);
    after->SetNativeFocus();
  }
  return chosen;
}

}  // namespace SkinUI
