/*
 * Starts each peer as a ChildProcess of the test. ListeningPeer reads the first output line to
 * learn the port and then closes the output. Control calls open a fresh cpp-httplib client per
 * call, and Stop terminates the child. nginx gets a configuration filled in from the template and
 * a port found by briefly binding port 0, then is polled with connects until it accepts, retrying
 * the whole start up to five times. PeerPath passes paths through unchanged, and RunPeerProgram
 * reads all output before waiting for the exit.
 */
#include "tests/support/peers.h"

// POSIX: the peers are children of the test, controlled with cpp-httplib.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/peer_programs.h"

namespace TestSupport {
namespace {

// Bounds both the wait for a peer's listening line and the wait for nginx to accept.
constexpr auto kStartTimeout = std::chrono::seconds(15);

// Binding with port 0 from the zeroed address lets the kernel pick a port, which getsockname then
// reads. Closing the socket frees the port for nginx. SOCK_CLOEXEC keeps the descriptor out of any
// child started meanwhile.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot find a free loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

// A successful connect shows something listens on the port; the connection is closed at once.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  if (fd >= 0) close(fd);
  return connected;
}

// The search resumes after the inserted text, so a replacement that contains `from` (the
// limit_rate insertion keeps the anchor) is not replaced again in an endless loop.
std::string Replace(std::string text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

struct ListeningPeer::Running {
  explicit Running(std::vector<std::string> argv) : child(std::move(argv)) {}
  ChildProcess child;
};

// The child starts before the wait; its first standard-output line must announce the port.
ListeningPeer::ListeningPeer(std::vector<std::string> argv, std::string_view name) : name_(name) {
  running_ = std::make_unique<Running>(std::move(argv));
  ChildProcess& child = running_->child;
  const std::optional<std::string> line = child.ReadLine(kStartTimeout);
  constexpr std::string_view kPrefix = "listening on 127.0.0.1:";
  if (!line || !line->starts_with(kPrefix)) {
    // A throwing constructor never reaches the destructor's Stop, so the child is terminated here.
    child.Terminate();
    throw std::runtime_error(name_ + " did not start listening (first line: \"" + line.value_or("") + "\")");
  }
  port_ = std::stoi(line->substr(kPrefix.size()));
  // Nothing more is expected on standard output; a peer that writes anyway gets an error instead
  // of blocking on a full pipe.
  child.CloseOutput();
}

ListeningPeer::~ListeningPeer() {
  // A peer that does not stop cleanly (a sanitizer report, a crash) must not go unnoticed.
  if (const int status = Stop(); status != 0) std::fprintf(stderr, "%s exited with status %d\n", name_.c_str(), status);
}

int ListeningPeer::Stop() { return running_->child.Terminate(); }

// Any transport failure or non-200 answer throws, with the peer's body appended when an answer
// came.
std::string ListeningPeer::Get(const std::string& path) const {
  httplib::Client client("127.0.0.1", port_);
  const httplib::Result result = client.Get(path);
  if (!result || result->status != 200) {
    throw std::runtime_error(name_ + ": GET " + path + " failed" + (result ? ": " + result->body : ""));
  }
  return result->body;
}

void ListeningPeer::Post(const std::string& path, const std::string& form) const {
  httplib::Client client("127.0.0.1", port_);
  const httplib::Result result = client.Post(path, form, "application/x-www-form-urlencoded");
  if (!result || result->status != 200) {
    throw std::runtime_error(name_ + ": POST " + path + " " + form + " failed" + (result ? ": " + result->body : ""));
  }
}

// The peers run on this system, so paths need no translation.
std::string PeerPath(const std::filesystem::path& path) { return path.string(); }

// Output is read until it ends or the timeout passes, then the exit gets 10 more seconds; status
// -1 means it did not end.
PeerRun RunPeerProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
  ChildProcess program(argv);
  PeerRun run;
  run.output = program.ReadRest(timeout);
  run.status = program.WaitFor(std::chrono::seconds(10)).value_or(-1);
  return run;
}

// limit_rate is added after every "sendfile on;" line; an absent anchor throws rather than
// silently leaving the rate unlimited.
NginxPackageServer::NginxPackageServer(const std::filesystem::path& publishRoot, const NginxOptions& options) {
  std::ifstream in(NginxConfigTemplate());
  std::string configTemplate((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (options.limitRate) {
    const std::string anchor = "    sendfile on;\n";
    if (configTemplate.find(anchor) == std::string::npos) throw std::runtime_error("nginx template: no " + anchor);
    configTemplate =
        Replace(configTemplate, anchor, anchor + "    limit_rate " + std::to_string(options.limitRate) + ";\n");
  }
  // An absolute root keeps the configuration independent of nginx's prefix and working folder.
  const std::string root = std::filesystem::absolute(publishRoot).string();
  // A free port is chosen before nginx binds it; another process may take it in between, so a
  // start that fails is tried again on another port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    const std::filesystem::path config = prefix_ / "nginx.conf";
    WriteFileBytes(config, Replace(Replace(configTemplate, "@LISTEN@", "127.0.0.1:" + std::to_string(port_)),
                                   "@PUBLISH_ROOT@", root));
    // "daemon off; master_process off;" keeps nginx in the foreground as a single process, so this
    // child is the server and Terminate stops it.
    child_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/sbin/nginx", "-p", prefix_.path().string() + "/", "-c", config.string(), "-e",
        (prefix_ / "error.log").string(), "-g", "daemon off; master_process off;"});
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Accepts(port_)) return;
      // The 20 ms wait paces the polling and also notices an nginx that exited, which ends this
      // attempt early.
      if (child_->WaitFor(std::chrono::milliseconds(20))) break;  // nginx gave up
    }
    // The failed attempt is stopped before child_ is replaced by the next one; after five failures
    // nginx's error log goes into the exception.
    child_->Terminate();
  }
  throw std::runtime_error("nginx did not start: " + ReadFileBytes(prefix_ / "error.log"));
}

NginxPackageServer::~NginxPackageServer() { Stop(); }

std::string NginxPackageServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns 0 when nginx was never started.
int NginxPackageServer::Stop() { return child_ ? child_->Terminate() : 0; }

}  // namespace TestSupport
