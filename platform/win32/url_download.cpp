// URLDownloadToFileW with a bind-status callback that forwards to the caller's. The body goes to
// a temporary file beside the destination, moved into place only when the download succeeded, so
// an aborted or failed download leaves nothing behind (Wine's leaves part of the body).
#include "platform/url_download.h"

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_api.h"

namespace Platform {
namespace {

constexpr HRESULT kObjectNotFound = static_cast<HRESULT>(0x800C0006u);  // INET_E_OBJECT_NOT_FOUND

// The system's bind-status callback, living on the stack for one download. It also answers for
// IHttpNegotiate, which is how the HTTP status reaches us: an error status counts as the failure
// it is, also where the system would store the error page and call it a success.
class BindStatusAdapter final : public ::IBindStatusCallback, public ::IHttpNegotiate {
 public:
  BindStatusAdapter(Platform::IBindStatusCallback* callback, DWORD bindFlags, DWORD codePage)
      : callback_(callback), bindFlags_(bindFlags), codePage_(codePage) {}

  bool Aborted() const { return aborted_; }
  DWORD HttpStatus() const { return httpStatus_; }

  // IUnknown: the object lives on the download's stack frame, so counting references changes nothing.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
      *object = static_cast<::IBindStatusCallback*>(this);
    } else if (IsEqualIID(iid, IID_IHttpNegotiate)) {
      *object = static_cast<::IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IBindStatusCallback. The caller saw OnStartBinding before the download began and sees
  // OnStopBinding with the final result after it: those two stay here.
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, ::IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override {
    if (!callback_) return E_NOTIMPL;
    int32_t value = 0;
    const HRESULT hr = callback_->GetPriority(&value);
    if (SUCCEEDED(hr) && priority) *priority = value;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override {
    return callback_ ? callback_->OnLowResource(reserved) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) override {
    if (aborted_) return E_ABORT;
    if (callback_ && FAILED(callback_->OnProgress(progress, progressMax, statusCode, statusText ? statusText : L"")))
      aborted_ = true;
    return aborted_ ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, BINDINFO* info) override {
    // Always ask the server: a cached copy of an older package is no download.
    if (bindFlags) *bindFlags |= bindFlags_ | BINDF_GETNEWESTVERSION;
    if (info && info->cbSize >= offsetof(BINDINFO, dwCodePage) + sizeof(info->dwCodePage)) info->dwCodePage = codePage_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // IHttpNegotiate
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override {
    if (additionalHeaders) *additionalHeaders = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override {
    if (additionalHeaders) *additionalHeaders = nullptr;
    // Redirects answer too; the last answer is the one that counts.
    httpStatus_ = status;
    return status >= 400 ? E_ABORT : S_OK;
  }

 private:
  Platform::IBindStatusCallback* callback_;
  DWORD bindFlags_;
  DWORD codePage_;
  bool aborted_ = false;
  DWORD httpStatus_ = 0;
};

// The results the contract names, from what the system and the adapter saw.
HResult ResultOf(HRESULT hr, const BindStatusAdapter& adapter) {
  if (adapter.Aborted()) return kE_ABORT;
  const DWORD status = adapter.HttpStatus();
  if (status >= 400) return status == 404 || status == 410 ? kINET_E_RESOURCE_NOT_FOUND : kINET_E_DOWNLOAD_FAILURE;
  if (SUCCEEDED(hr)) return kS_OK;
  switch (static_cast<HResult>(hr)) {
    case kE_ABORT:
    case kINET_E_CANNOT_CONNECT:
    case kINET_E_RESOURCE_NOT_FOUND:
    case kINET_E_CONNECTION_TIMEOUT:
    case kINET_E_DOWNLOAD_FAILURE:
      return static_cast<HResult>(hr);
    default:
      break;
  }
  if (hr == kObjectNotFound || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
      hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
    return kINET_E_RESOURCE_NOT_FOUND;
  return kINET_E_DOWNLOAD_FAILURE;
}

std::wstring TemporaryNameBeside(const std::wstring& destination) {
  static std::atomic<unsigned> counter{0};
  return destination + L".dl-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter.fetch_add(1));
}

}  // namespace

HResult UrlDownloadToFile(void*, const std::wstring& url, const std::wstring& destinationPath, uint32_t,
                          IBindStatusCallback* callback) {
  BindInfo info;
  uint32_t bindFlags = 0;
  if (callback) callback->GetBindInfo(&bindFlags, &info);
  if (callback) callback->OnStartBinding(0, nullptr);

  HResult result = kINET_E_DOWNLOAD_FAILURE;
  if (!destinationPath.empty()) {
    // URL monikers want a single-threaded apartment on the calling thread.
    const Win32::ComApartment com(COINIT_APARTMENTTHREADED);
    const std::wstring destination = Win32::SystemPath(destinationPath);
    const std::wstring temporary = TemporaryNameBeside(destination);
    BindStatusAdapter adapter(callback, bindFlags, info.codePage);
    const HRESULT hr = ::URLDownloadToFileW(nullptr, url.c_str(), temporary.c_str(), 0, &adapter);
    result = ResultOf(hr, adapter);
    if (result == kS_OK && !::MoveFileExW(temporary.c_str(), destination.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      result = kINET_E_DOWNLOAD_FAILURE;
    if (result != kS_OK) ::DeleteFileW(temporary.c_str());
  }
  if (callback) callback->OnStopBinding(result, L"");
  return result;
}

}  // namespace Platform
