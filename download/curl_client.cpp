#include "download/curl_client.h"

#include <cstdio>
#include <ctime>

#include "app/log.h"
#include "download/curl_common.h"
#include "download/download_report.h"
#include "download/downloader.h"
#include "download/file_digest.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/text_boundaries.h"
#include "platform/wide_format.h"

namespace {

constexpr size_t kReasonLimit = 200;

// Where a transfer's bytes go: the part file (unbuffered, so that what is written is in the file),
// and how far it now reaches to the digest while one is wanted.
struct PartSink {
  std::FILE* file;
  GrowingFileDigest* digest;
  uint64_t length;
};

size_t WriteToPartFile(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<PartSink*>(userdata);
  const size_t written = std::fwrite(data, 1, size * count, sink->file);
  sink->length += written;
  if (sink->digest) sink->digest->Written(sink->length);
  return written;
}

// "下载失败原因" for a length probe whose status cannot be read or is not acceptable.
void ReportLengthProbeStatus(long responseCode) {
  const std::wstring reason = Platform::FormatWide(L"1.获取文件大小的状态码为=%ld；", responseCode);
  ReportDownloadEvent(kDownloadFailureReport, Platform::CutToUnits(reason, kReasonLimit));
}

// The response code of a performed request, 0 when it cannot be read.
CURLcode ReadResponseCode(CURL* handle, long* code) {
  *code = 0;
  const CURLcode rc = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, code);
  if (rc != CURLE_OK) *code = 0;
  return rc;
}

double ReadContentLength(CURL* handle, CURLcode* rc) {
  curl_off_t length = -1;
  *rc = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return *rc == CURLE_OK && length >= 0 ? static_cast<double>(length) : -1.0;
}

}  // namespace

CurlClient::CurlClient(std::wstring url, std::wstring destinationPath, void* owner, ProgressFn progress)
    : url_(std::move(url)), destinationPath_(std::move(destinationPath)), owner_(owner), progress_(progress) {}

CurlClient::~CurlClient() {
  abort_.store(true);
  if (!keepPartFile_) Platform::RemoveFile(GetFilePath(true));
  url_.clear();
  destinationPath_.clear();
  realUrl_.clear();
}

std::wstring CurlClient::GetFilePath(bool part) const {
  return part ? PartFilePath(destinationPath_) : destinationPath_;
}

int CurlClient::Start() {
  WRITE_LOG(L"start download\r\n");
  Probe(ToCurlUrl(url_));
  int result = fileLength_ < kSmallestFile ? DownloadError::kTooShort : Transfer();
  if (AnsweredWithWholeBody(result)) {
    // The server ignored the range: the part file cannot be continued, but the file can still be
    // fetched whole. This attempt starts over from byte 0.
    WRITE_LOG(L"range from %lld ignored: starting again from byte 0\r\n", static_cast<long long>(resumeOffset_));
    result = EmptyPartFile() ? Transfer() : DownloadError::kFileOpen;
  }
  if (result == 0) result = CheckHeldLength();
  WRITE_LOG(L"error:%d:%s\r\n", result, CurlResultText(result).c_str());

  fileDigest_.clear();
  if (result == 0) {
    // The part file holds the whole body: it replaces whatever is at the destination. A file that
    // cannot be moved into place is no download.
    const std::string digest = hashing_ ? digest_.Finish() : std::string();
    Platform::RemoveFile(destinationPath_);
    if (Platform::MoveFileReplace(GetFilePath(true), destinationPath_)) {
      fileDigest_ = digest;
    } else {
      WRITE_LOG(L"rename failed:%d\r\n", Platform::LastFileError());
      result = DownloadError::kFileOpen;
    }
  }
  WRITE_LOG(L"end download\r\n");
  return result;
}

// libcurl refuses a resumed transfer that the server answers with 200 and the whole body (33).
bool CurlClient::AnsweredWithWholeBody(int result) const {
  return result == CURLE_RANGE_ERROR && resumeOffset_ > 0 && responseCode_ == 200;
}

bool CurlClient::EmptyPartFile() {
  std::FILE* part = std::fopen(Platform::WideToAnsi(GetFilePath(true)).c_str(), "wb");
  return part && std::fclose(part) == 0;
}

// A transfer can end without an error and still not hold the file: a server may answer a range
// with fewer bytes than asked, naming them truthfully in its Content-Range. Only the probed length
// is a complete file. Fewer bytes are a cut transfer, resumed by the next attempt; more cannot be
// the file that was probed, so the part file is dropped and the next attempt starts over.
int CurlClient::CheckHeldLength() {
  const std::wstring partPath = GetFilePath(true);
  const std::optional<uint64_t> held = Platform::FileSize(partPath);
  if (!held) return DownloadError::kFileOpen;
  const double bytes = static_cast<double>(*held);
  if (bytes == fileLength_) return 0;
  WRITE_LOG(L"the part file holds %llu of %.0f bytes\r\n", static_cast<unsigned long long>(*held), fileLength_);
  if (bytes < fileLength_) return CURLE_PARTIAL_FILE;
  Platform::RemoveFile(partPath);
  return CURLE_FILESIZE_EXCEEDED;
}

// The digest must cover exactly the bytes the part file holds before the transfer appends to it.
// After a cut transfer it already does; a part file it does not match (emptied for a restart from
// byte 0, dropped, or found from before) is digested afresh from its first byte on.
void CurlClient::PrepareDigest(const std::wstring& partPath) {
  // No digest is checked without one in the final URL; a part file of unknown size cannot be followed.
  hashing_ = GetUrlMd5(realUrl_).size() == kDigestLength && resumeOffset_ >= 0;
  if (!hashing_) return digest_.Abandon();
  const std::string path = Platform::WideToAnsi(partPath);
  const uint64_t held = static_cast<uint64_t>(resumeOffset_);
  if (digest_.Path() == path && digest_.Length() == held) return;
  digest_.Begin(path);
  digest_.Written(held);
}

// Two probe rounds, each only while the final URL or a length of at least 1 MiB is unknown, so
// retries on the same object do not probe again.
void CurlClient::Probe(const std::string& narrowUrl) {
  auto unknown = [this] { return realUrl_.empty() || fileLength_ < kSmallestFile; };
  if (unknown()) {
    if (CURL* handle = Head(narrowUrl)) {
      realUrl_ = GetEffectiveUrl(handle);
      fileLength_ = GetDownloadFileLength(handle);
      curl_easy_cleanup(handle);
    }
  }
  if (unknown()) {
    realUrl_ = GetRealUrl_Str(narrowUrl);
    if (!realUrl_.empty()) fileLength_ = GetDownloadFileLength_Str(realUrl_);
  }
}

// The platform's file functions take the ANSI form of a path; the runtime's fopen gets it directly.
int CurlClient::Transfer() {
  const std::wstring partPath = GetFilePath(true);
  int result = 0;
  responseCode_ = 0;
  std::FILE* part = nullptr;
  curl_slist* headers = nullptr;
  PartSink sink{nullptr, nullptr, 0};
  transferHandle_ = curl_easy_init();
  if (!transferHandle_) {
    result = DownloadError::kNoHandle;
  } else if (!(part = std::fopen(Platform::WideToAnsi(partPath).c_str(), "ab+"))) {
    result = DownloadError::kFileOpen;
  } else {
    CURL* h = transferHandle_;
    headers = curl_slist_append(headers, "Connection: keep-alive");
    headers = curl_slist_append(headers, "Accept-Encoding: gzip, deflate");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 10L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    int options = 0;
    options |= curl_easy_setopt(h, CURLOPT_URL, realUrl_.c_str());
    options |= curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    options |= curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToPartFile);
    options |= curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    options |= curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    options |= curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProgressCallback);
    options |= curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    options |= curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    options |= curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kCurlConnectTimeoutSeconds);
    // A transfer that has stalled ends like the segmented downloader's (result 28) and is
    // resumed by the next attempt, instead of waiting for data forever.
    options |= curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kCurlStallBytesPerSecond);
    options |= curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kCurlStallSeconds);
    options |= curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kCurlReceiveBufferBytes);
    // The part file was just opened, so it exists: its size is where the body resumes.
    const std::optional<uint64_t> held = Platform::FileSize(partPath);
    resumeOffset_ = held ? static_cast<int64_t>(*held) : -1;
    if (resumeOffset_ > 0)
      options |= curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset_));
    PrepareDigest(partPath);
    std::setvbuf(part, nullptr, _IONBF, 0);
    sink = {part, hashing_ ? &digest_ : nullptr, hashing_ ? static_cast<uint64_t>(resumeOffset_) : 0};
    result = options != 0 ? options : curl_easy_perform(h);
    digest_.Drain();
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &responseCode_) != CURLE_OK) responseCode_ = 0;
  }
  curl_easy_cleanup(transferHandle_);
  transferHandle_ = nullptr;
  curl_slist_free_all(headers);
  if (part && std::fclose(part) != 0 && result == 0) result = CURLE_WRITE_ERROR;
  return result;
}

int CurlClient::ProgressCallback(void* client, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* self = static_cast<CurlClient*>(client);
  if (self->abort_.load()) return 1;

  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (now - self->lastReportTime_ < 1) return 0;
  self->lastReportTime_ = now;

  curl_off_t speedValue = 0;
  const double speed = curl_easy_getinfo(self->transferHandle_, CURLINFO_SPEED_DOWNLOAD_T, &speedValue) == CURLE_OK
                           ? static_cast<double>(speedValue)
                           : 0.0;
  double percent;
  if (self->fileLength_ > kSmallestFile) {
    percent = (static_cast<double>(dlnow) + static_cast<double>(self->resumeOffset_)) / self->fileLength_ * 100.0;
  } else {
    if (dlnow <= 0 || dltotal <= 0) return 0;
    percent = static_cast<double>(dlnow) * 100.0 / static_cast<double>(dltotal);
  }
  if (percent == 0.0) return 0;

  if (self->progress_) self->progress_(self->owner_, speed, 0.0, percent);
  if (dltotal != 0) {
    WRITE_LOG(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(dlnow / 1048576),
              static_cast<int>(dltotal / 1048576), static_cast<double>(static_cast<float>(percent)),
              static_cast<double>(static_cast<float>(speed / 1024)));
  }
  return 0;
}

int CurlClient::ProbeProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CurlClient*>(client)->abort_.load() ? 1 : 0;
}

CURLcode CurlClient::SetProbeOptions(CURL* handle, const std::string& url, bool followRedirects, bool header) {
  int rc = 0;
  rc |= curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  rc |= curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardCurlBody);
  rc |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kCurlConnectTimeoutSeconds);
  if (followRedirects) rc |= curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  if (header) rc |= curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
  rc |= curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  // Not throttled or reported: probes only honour a destruction in progress.
  rc |= curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  rc |= curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProbeProgress);
  rc |= curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  return static_cast<CURLcode>(rc);
}

CURL* CurlClient::Head(const std::string& url) {
  CURL* handle = curl_easy_init();
  if (!handle) return nullptr;
  CURLcode rc = SetProbeOptions(handle, url, true, false);
  if (rc == CURLE_OK) {
    rc = curl_easy_perform(handle);
    if (rc != CURLE_OK) WRITE_LOG(L"error:%d:%s", static_cast<int>(rc), CurlResultText(rc).c_str());
  }
  WRITE_LOG(L"error:%d:%s\r\n", static_cast<int>(rc), CurlResultText(rc).c_str());
  return handle;
}

std::string CurlClient::GetEffectiveUrl(CURL* handle) {
  char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
  return url;
}

double CurlClient::GetDownloadFileLength(CURL* handle) {
  CURLcode rc;
  const double length = ReadContentLength(handle, &rc);
  WRITE_LOG(L"error:%d:%s\r\n", static_cast<int>(rc), CurlResultText(rc).c_str());
  long code = 0;
  if (ReadResponseCode(handle, &code) == CURLE_OK && code >= 200 && code <= 399) return length;
  ReportLengthProbeStatus(code);
  return -1.0;
}

std::string CurlClient::GetRealUrl_Str(const std::string& url) {
  std::string effective;
  if (CURL* handle = curl_easy_init()) {
    CURLcode rc = SetProbeOptions(handle, url, true, false);
    if (rc == CURLE_OK) rc = curl_easy_perform(handle);
    if (rc != CURLE_OK)
      WRITE_LOG(L"error:%d:%s", static_cast<int>(rc), CurlResultText(rc).c_str());
    else
      effective = GetEffectiveUrl(handle);
    curl_easy_cleanup(handle);
  }
  return effective.empty() ? url : effective;
}

double CurlClient::GetDownloadFileLength_Str(const std::string& url) {
  CURL* handle = curl_easy_init();
  if (!handle) return -1.0;
  double length = -1.0;
  CURLcode rc = SetProbeOptions(handle, url, false, true);
  if (rc == CURLE_OK) {
    curl_easy_perform(handle);  // a failed request shows in the status read below
    CURLcode lengthRc;
    length = ReadContentLength(handle, &lengthRc);
    long code = 0;
    rc = ReadResponseCode(handle, &code);
    if (rc != CURLE_OK || code < 200 || code > 400) ReportLengthProbeStatus(code);
  }
  WRITE_LOG(L"error:%d:%s\r\n", static_cast<int>(rc), CurlResultText(rc).c_str());
  curl_easy_cleanup(handle);
  return length;
}
