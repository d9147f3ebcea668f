/*
 * Converts wide URLs and libcurl result codes into the texts that libcurl and the log take, and
 * drops response bodies.
 */
#include "download/curl_common.h"

#include "platform/curl_library.h"

#include "platform/codepage.h"

bool IsFileUrl(std::wstring_view url) { return url.starts_with(L"file:///"); }

std::string ToCurlUrl(std::wstring_view url) {
  return IsFileUrl(url) ? Platform::WideToAnsi(url) : Platform::WideToUtf8(url);
}

std::wstring CurlResultText(int result) {
  return Platform::AnsiToWide(curl_easy_strerror(static_cast<CURLcode>(result)));
}

// Returning size * count claims every byte; any smaller value would make libcurl fail the transfer
// with a write error.
size_t DiscardCurlBody(char*, size_t size, size_t count, void*) { return size * count; }
