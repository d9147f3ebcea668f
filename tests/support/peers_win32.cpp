/*
 * Starts, queries and stops test peers on the Linux side of a Wine run. JSON requests go to the
 * peer broker, whose port is read once from a file, and form or plain requests go to each peer's
 * own port, all through Http, a one-shot libcurl call on 127.0.0.1. Broker turns a non-200 answer
 * into an exception carrying the broker's error text. A ListeningPeer holds the broker's id for
 * its process and the port the broker reported; Stop ends it once and keeps the status for later
 * calls and for the destructor.
 */
#include "tests/support/peers.h"

// Windows (tests under Wine): the Linux peers are started, run and stopped by the peer broker on
// the Linux side (peer_broker.py, started by CTest); its port is in the file that
// QV_PEER_BROKER_PORT_FILE names. The test talks to the broker and to the peers' control endpoints
// over loopback HTTP with libcurl.

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/curl_library.h"
#include "platform/environment.h"
#include "tests/support/peer_programs.h"

namespace TestSupport {
namespace {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// libcurl write callback: appends each chunk to the string set as CURLOPT_WRITEDATA and reports
// all of it taken, since a smaller count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// A request with a body is a POST of that body.
HttpAnswer Http(int port, const std::string& path, const std::string* body, const char* contentType,
                long timeoutSeconds = 180) {
  // libcurl's global setup runs once per process, before the first handle is made.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
  HttpAnswer answer;
  curl_slist* headers = nullptr;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  if (body) {
    headers = curl_slist_append(headers, (std::string("Content-Type: ") + contentType).c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  const CURLcode result = curl_easy_perform(curl.get());
  // The header list must outlive the transfer, so it is freed only after it, on success or failure
  // alike.
  curl_slist_free_all(headers);
  if (result != CURLE_OK) throw std::runtime_error(url + ": " + curl_easy_strerror(result));
  // Only transport failures throw; an HTTP error status comes back with its body for the caller to
  // judge and report.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

int BrokerPort() {
  // Read once and kept; if the lambda throws, the static stays unset and the next call reads the
  // file again.
  static const int port = [] {
    const std::optional<std::wstring> file = Platform::GetEnvironmentVariable(L"QV_PEER_BROKER_PORT_FILE");
    if (!file) throw std::runtime_error("QV_PEER_BROKER_PORT_FILE is not set: the test runs without the peer broker");
    std::ifstream in{std::filesystem::path(*file)};
    int value = 0;
    // A missing, non-numeric, zero or negative port fails here rather than as a refused connection
    // later.
    if (!(in >> value) || value <= 0) throw std::runtime_error("no peer broker port in " + Platform::WideToUtf8(*file));
    return value;
  }();
  return port;
}

Json::Value ToJson(const std::vector<std::string>& texts) {
  Json::Value list(Json::arrayValue);
  for (const std::string& text : texts) list.append(text);
  return list;
}

// One request to the broker; throws with the broker's reason when it fails.
Json::Value Broker(const std::string& action, const Json::Value& request, long timeoutSeconds = 180) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string body = Json::writeString(writer, request);
  const HttpAnswer answer = Http(BrokerPort(), action, &body, "application/json", timeoutSeconds);
  Json::Value reply;
  std::string errors;
  std::istringstream in(answer.body);
  // The body is parsed before the status is checked so a failing answer still yields its error
  // field; a body that is not JSON fails whatever the status.
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &reply, &errors)) {
    throw std::runtime_error("peer broker " + action + ": unreadable answer " + answer.body);
  }
  if (answer.status != 200) throw std::runtime_error("peer broker " + action + ": " + reply["error"].asString());
  return reply;
}

void ReportErrors(const std::string& name, const std::string& errors) {
  if (!errors.empty()) std::fprintf(stderr, "%s (standard error):\n%s", name.c_str(), errors.c_str());
}

}  // namespace

struct ListeningPeer::Running {
  int id = 0;
  std::optional<int> status;  // once stopped
};

ListeningPeer::ListeningPeer(std::vector<std::string> argv, std::string_view name) : name_(name) {
  Json::Value request;
  request["argv"] = ToJson(argv);
  const Json::Value started = Broker("/start", request);
  // Running exists only after /start succeeded.
  running_ = std::make_unique<Running>();
  running_->id = started["id"].asInt();
  port_ = started["port"].asInt();
}

ListeningPeer::~ListeningPeer() {
  // A peer that does not stop cleanly (a crash) must not go unnoticed.
  try {
    // Exceptions are caught because a destructor must not throw; a peer already stopped just gives
    // back its kept status.
    if (const int status = Stop(); status != 0) std::fprintf(stderr, "%s exited with status %d\n", name_.c_str(), status);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), e.what());
  }
}

int ListeningPeer::Stop() {
  // Repeat calls reuse the first status, so the broker sees only one /stop per peer.
  if (running_->status) return *running_->status;
  Json::Value request;
  request["id"] = running_->id;
  const Json::Value stopped = Broker("/stop", request);
  ReportErrors(name_, stopped["errors"].asString());
  running_->status = stopped["status"].asInt();
  return *running_->status;
}

std::string ListeningPeer::Get(const std::string& path) const {
  const HttpAnswer answer = Http(port_, path, nullptr, nullptr);
  if (answer.status != 200) throw std::runtime_error(name_ + ": GET " + path + " failed: " + answer.body);
  return answer.body;
}

void ListeningPeer::Post(const std::string& path, const std::string& form) const {
  const HttpAnswer answer = Http(port_, path, &form, "application/x-www-form-urlencoded");
  if (answer.status != 200) {
    throw std::runtime_error(name_ + ": POST " + path + " " + form + " failed: " + answer.body);
  }
}

// Drive Z: is the Linux root folder; any other drive is a link in the prefix the broker knows.
std::string PeerPath(const std::filesystem::path& path) {
  const std::wstring text = path.wstring();
  if (!path.is_absolute()) return Platform::WideToUtf8(text);
  if (text.size() >= 3 && (text[0] == L'Z' || text[0] == L'z') && text[1] == L':') {
    std::string unix = Platform::WideToUtf8(text.substr(2));
    for (char& c : unix)
      if (c == '\\') c = '/';
    return unix;
  }
  Json::Value request;
  request["path"] = Platform::WideToUtf8(text);
  return Broker("/path", request)["path"].asString();
}

PeerRun RunPeerProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
  Json::Value request;
  request["argv"] = ToJson(argv);
  request["timeout"] = static_cast<Json::Int64>(timeout.count());
  // libcurl waits 30 seconds beyond the run's own timeout, leaving the broker time to end the
  // program and answer.
  const Json::Value done = Broker("/run", request, static_cast<long>(timeout.count()) + 30);
  ReportErrors(argv.front(), done["errors"].asString());
  return {done["status"].asInt(), done["output"].asString()};
}

}  // namespace TestSupport
