/*
 * Writes a Windows shell link: COM is initialised for the call, the shell's link object is
 * created, and its target, working folder and description are set before it is saved through
 * IPersistFile. Each step runs only when the previous one succeeded, and `step` names the last one
 * tried. A failure reports that step and its HRESULT, and both interfaces are released before
 * returning.
 */
#include "tools/sample-package/shortcut.h"

#include "platform/codepage.h"
#include "platform/win32/windows_api.h"

namespace SamplePackage {
namespace {

// COM on this thread for one shortcut; the sample programs are single-threaded.
class ComApartment {
 public:
  // Initialisation happens in construction and cleanup in destruction, so COM stays up exactly for
  // one WriteShortcut call.
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  // RPC_E_CHANGED_MODE means the thread already runs COM in another model: COM is usable, but this
  // object took no reference and must not uninitialise.
  bool Ready() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// The pointer is nulled, so a second call does nothing.
template <typename Interface>
void Release(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

std::string Failed(const char* step, HRESULT result) {
  char code[16];
  // Eight hex digits, giving text such as "cannot make the shortcut (Save: 0x80070005)".
  std::snprintf(code, sizeof(code), "0x%08lx", static_cast<unsigned long>(result));
  return std::string("cannot make the shortcut (") + step + ": " + code + ")";
}

}  // namespace

const char kShortcutFile[] = "Quorvane.lnk";

// A shell link made by the shell's own IShellLinkW and saved with its IPersistFile, as a setup
// program writes one.
bool WriteShortcut(const std::filesystem::path& file, const std::string& product, const std::string& folder,
                   std::string* error) {
  ComApartment com;
  // The comma expression stores the message, then returns false.
  if (!com.Ready()) return *error = "cannot make the shortcut (COM is not available)", false;
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link));
  const char* step = "CoCreateInstance";
  if (SUCCEEDED(result)) step = "SetPath", result = link->SetPath(Platform::Utf8ToWide(product).c_str());
  if (SUCCEEDED(result)) step = "SetWorkingDirectory", result = link->SetWorkingDirectory(Platform::Utf8ToWide(folder).c_str());
  if (SUCCEEDED(result)) step = "SetDescription", result = link->SetDescription(L"Quorvane");
  if (SUCCEEDED(result)) step = "IPersistFile", result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  // TRUE makes the saved file the link object's current file.
  if (SUCCEEDED(result)) step = "Save", result = persist->Save(file.wstring().c_str(), TRUE);
  Release(persist);
  Release(link);
  if (FAILED(result)) *error = Failed(step, result);
  return SUCCEEDED(result);
}

}  // namespace SamplePackage
