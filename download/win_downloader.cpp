/*
 * Implements the system URL downloader: each run is one worker that calls the system's download of
 * the URL to the destination file up to three times, pausing between attempts. The bind-status
 * callback object turns the system's progress calls into progress notifications and carries the
 * owner's callback, which is set once before the first run. Its atomic abort flag, raised by the
 * destructor, makes the next progress call answer with abort and silences every later
 * notification.
 */
#include "download/win_downloader.h"

#include "platform/codepage.h"

CWinDownloader::CBindCallback::~CBindCallback() {
  abort_.store(true);
  callback_ = nullptr;
}

void CWinDownloader::CBindCallback::Notify(int32_t code, double value, const wchar_t* text) {
  if (!Aborted() && callback_) callback_(code, value, text);
}

Platform::HResult CWinDownloader::CBindCallback::OnStartBinding(uint32_t, void* binding) {
  binding_ = binding;
  return Platform::kE_NOTIMPL;
}

Platform::HResult CWinDownloader::CBindCallback::GetPriority(int32_t*) { return Platform::kE_NOTIMPL; }

Platform::HResult CWinDownloader::CBindCallback::OnLowResource(uint32_t) { return Platform::kE_NOTIMPL; }

Platform::HResult CWinDownloader::CBindCallback::OnProgress(uint32_t progress, uint32_t progressMax, uint32_t,
                                                            const wchar_t*) {
  // Returning abort ends the system download that is running.
  if (Aborted()) return Platform::kE_ABORT;
  // An unknown total is skipped rather than divided by zero.
  if (progressMax == 0) return Platform::kS_OK;
  // The value is a fraction: 512 of 2048 bytes gives 0.25.
  Notify(DownloadCode::kProgress, static_cast<double>(progress) / static_cast<double>(progressMax), L"");
  return Platform::kS_OK;
}

Platform::HResult CWinDownloader::CBindCallback::OnStopBinding(Platform::HResult, const wchar_t*) {
  return Platform::kE_NOTIMPL;
}

Platform::HResult CWinDownloader::CBindCallback::GetBindInfo(uint32_t*, Platform::BindInfo* info) {
  if (info) info->codePage = Platform::kCodePageUtf8;
  return Platform::kE_NOTIMPL;
}

CWinDownloader::CWinDownloader(DownloadCallback callback, std::wstring url, std::wstring destinationPath)
    : callback_(std::move(callback)),
      destinationPath_(std::move(destinationPath)),
      url_(std::move(url)),
      workers_(this, &CWinDownloader::urlDownloadThreadFun) {}

CWinDownloader::~CWinDownloader() {
  // The bind-status object outlives the workers, so its own destructor would raise the flag only
  // after the join; raise it first so that a running download stops.
  stopping_.Raise();
  bindCallback_.Abort();
  workers_.Stop();
}

void CWinDownloader::StartDownload() {
  // The callback is handed over before the first worker exists, so no run ever reads it while
  // it is being set.
  std::call_once(callbackGiven_, [this] { bindCallback_.SetCallback(callback_); });
  workers_.StartRun();
}

std::wstring CWinDownloader::UrlEscape(const std::wstring& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const unsigned char c : Platform::WideToUtf8(url)) {
    // A byte splits into two hex digits: 'é' is UTF-8 0xC3 0xA9, so 0xC3 >> 4 = 12 gives 'C' and
    // 0xC3 & 0x0F = 3 gives '3', which makes "%C3%A9".
    if (c >= 33 && c <= 126) {
      escaped += static_cast<char>(c);
    } else if (c == ' ') {
      escaped += '+';
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    }
  }
  return Platform::Utf8ToWide(escaped);
}

uint32_t CWinDownloader::urlDownloadThreadFun(void* downloader) {
  static_cast<CWinDownloader*>(downloader)->Run();
  return 0;
}

void CWinDownloader::Run() {
  bindCallback_.Notify(DownloadCode::kStarted, 1.0, L"");
  if (destinationPath_.empty()) {
    // Nowhere to put the file: the run ends with this one failure.
    bindCallback_.Notify(DownloadCode::kFailed, 1.0, L"");
    return;
  }
  // File URLs are passed through unescaped.
  const std::wstring url = url_.starts_with(L"file:///") ? url_ : UrlEscape(url_);
  Platform::HResult hr = Platform::kS_OK;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    hr = Platform::UrlDownloadToFile(nullptr, url, destinationPath_, 0, &bindCallback_);
    if (hr == Platform::kS_OK) {
      bindCallback_.Notify(DownloadCode::kSucceeded, 0.0, kUrlDownloadToFileText);
      return;
    }
    // Pause returns false once the stop signal is raised, which ends the run silently. The pause
    // also follows the third failure, so the failure report comes one pause later.
    if (!stopping_.Pause(kRetryPauseMs)) return;
  }
  // The last attempt's HResult travels as the value.
  bindCallback_.Notify(DownloadCode::kFailed, static_cast<double>(hr), kUrlDownloadToFileText);
}
