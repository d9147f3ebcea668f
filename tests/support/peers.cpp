/*
 * Builds the peers' command lines and their form-encoded control requests, and parses what comes
 * back. Program paths come from build-time macros and throw when empty. Each fault struct turns
 * only its set fields into name=value pairs through AddField and FormEncode, and these are posted
 * to /_control/fault through ListeningPeer's Post. RequestLog fetches /_control/log and cuts each
 * line at tabs into a fixed number of fields in the order of the result struct's members.
 * PublishPackage runs publish-package to its end and splits its single output line.
 */
#include "tests/support/peers.h"

// What every system shares: the programs' names, the fault forms, the logs' lines and the
// arguments of each peer. peers_<system>.cpp starts, stops and talks to them.

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/peer_programs.h"

namespace TestSupport {
namespace {

// The check runs on each call, so only a test that actually needs a missing program fails, with
// the name given here.
std::filesystem::path Program(const char* path, const char* name) {
  if (!path || !*path) throw std::runtime_error(std::string(name) + " is not part of this build");
  return path;
}

// Keeps ASCII letters, digits and - . _ ~ as they are and percent-encodes every other byte,
// including space (never '+'). For example, "a b/c" becomes "a%20b%2Fc".
std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // The cast keeps bytes above 127 non-negative, as isalnum requires and as the shifts below
    // need.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      // High nibble, then low nibble: '/' is 0x2F, so it becomes '%', '2', 'F'.
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

// The '&' goes only between fields, so the first field starts the form bare. The name is written
// as given; only the value is encoded.
void AddField(std::string* form, std::string_view name, const std::string& value) {
  *form += (form->empty() ? "" : "&") + std::string(name) + "=" + FormEncode(value);
}

// Empty fields are kept, so "1\tGET\t\t" gives four fields, the last two empty. A line without a
// tab gives one field. When find returns npos, substr clamps the length and takes the rest.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

// Each accessor takes its path from a build macro and names the program in the error when the path
// is absent.
std::filesystem::path PackageServerProgram() { return Program(QV_PACKAGE_SERVER_PATH, "quorvane-package-server"); }
std::filesystem::path PublishPackageProgram() { return Program(QV_PUBLISH_PACKAGE_PATH, "publish-package"); }
std::filesystem::path CollectorProgram() { return Program(QV_COLLECTOR_PATH, "quorvane-collector"); }
std::filesystem::path SamplePackageProgram() { return Program(QV_SAMPLE_PACKAGE_PATH, "the sample package"); }
std::filesystem::path SampleUninstallerProgram() { return Program(QV_SAMPLE_UNINSTALLER_PATH, "the sample uninstaller"); }
std::filesystem::path SampleProductProgram() { return Program(QV_SAMPLE_PRODUCT_PATH, "the sample product"); }
std::filesystem::path NginxConfigTemplate() { return Program(QV_NGINX_CONFIG_TEMPLATE, "the nginx configuration"); }

std::string ListeningPeer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Yields "" when no field is set; SetFault refuses that. {.dropAfter = 1000} gives
// "drop_after=1000".
std::string PackageFault::ToForm() const {
  std::string form;
  if (status) AddField(&form, "status", std::to_string(*status));
  // failStatus is sent only together with failFirst, so its default of 500 is never sent on its
  // own.
  if (failFirst > 0) {
    AddField(&form, "fail_first", std::to_string(failFirst));
    AddField(&form, "fail_status", std::to_string(failStatus));
  }
  if (dropAfter) AddField(&form, "drop_after", std::to_string(*dropAfter));
  if (dropCount) AddField(&form, "drop_count", std::to_string(*dropCount));
  if (stallAfter) AddField(&form, "stall_after", std::to_string(*stallAfter));
  if (stallMs) AddField(&form, "stall_ms", std::to_string(*stallMs));
  if (rate) AddField(&form, "rate", std::to_string(*rate));
  if (redirects > 0) AddField(&form, "redirects", std::to_string(redirects));
  if (noLength) AddField(&form, "no_length", "1");
  if (!digest.empty()) AddField(&form, "digest", digest);
  if (ignoreRange) AddField(&form, "ignore_range", "1");
  if (shortAnswer) AddField(&form, "short_answer", std::to_string(*shortAnswer));
  if (earlyRange) AddField(&form, "early_range", std::to_string(*earlyRange));
  if (headLength) AddField(&form, "head_length", std::to_string(*headLength));
  return form;
}

// The argv is built in a lambda because the base class must get it before the body could run. Port
// 0 asks the server to pick a port, which ListeningPeer learns from its first line.
PackageServer::PackageServer(const std::filesystem::path& publishRoot, std::vector<std::string> startFaults)
    : ListeningPeer(
          [&] {
            std::vector<std::string> argv{PeerPath(PackageServerProgram()), "--root", PeerPath(publishRoot), "--port", "0"};
            // The strings are moved out of the by-value vector, each as its own --fault pair.
            for (std::string& fault : startFaults) {
              argv.push_back("--fault");
              argv.push_back(std::move(fault));
            }
            return argv;
          }(),
          "quorvane-package-server") {}

// The path field comes first and the faults follow after '&'. Path "/abc/p.exe" with dropAfter
// 1000 posts "path=%2Fabc%2Fp.exe&drop_after=1000".
void PackageServer::SetFault(std::string_view path, const PackageFault& fault) {
  std::string form;
  AddField(&form, "path", std::string(path));
  const std::string faults = fault.ToForm();
  if (faults.empty()) throw std::runtime_error("SetFault without a fault; use ClearFault");
  Post("/_control/fault", form + "&" + faults);
}

// Posting the path with no fault fields is what clears that path.
void PackageServer::ClearFault(std::string_view path) {
  std::string form;
  AddField(&form, "path", std::string(path));
  Post("/_control/fault", form);
}

void PackageServer::Reset() { Post("/_control/reset", ""); }

// Fields in order: seq, method, target, range, status, length (stoll, since -1 means none), sent,
// location, faults. The sto* calls throw on a non-numeric field.
std::vector<ServedRequest> PackageServer::RequestLog() const {
  std::vector<ServedRequest> log;
  std::istringstream lines(Get("/_control/log"));
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 9) throw std::runtime_error("unexpected request log line: " + line);
    log.push_back({std::stoull(f[0]), f[1], f[2], f[3], std::stoi(f[4]), std::stoll(f[5]), std::stoull(f[6]), f[7], f[8]});
  }
  return log;
}

// An empty result is posted as is.
std::string CollectorFault::ToForm() const {
  std::string form;
  if (status) AddField(&form, "status", std::to_string(*status));
  if (delayMs) AddField(&form, "delay_ms", std::to_string(*delayMs));
  if (close) AddField(&form, "close", "1");
  if (acceptFirst) {
    AddField(&form, "accept_first", std::to_string(*acceptFirst));
    AddField(&form, "fail_status", std::to_string(failStatus));
  }
  return form;
}

// Base initializers run before members, so the lambda reads recordsFile before it is moved into
// recordsFile_. A single startFaults text becomes at most one --fault pair.
Collector::Collector(std::filesystem::path recordsFile, std::string startFaults)
    : ListeningPeer(
          [&] {
            std::vector<std::string> argv{PeerPath(CollectorProgram()), "--out", PeerPath(recordsFile), "--port", "0"};
            if (!startFaults.empty()) argv.insert(argv.end(), {"--fault", startFaults});
            return argv;
          }(),
          "quorvane-collector"),
      recordsFile_(std::move(recordsFile)) {}

void Collector::SetFault(const CollectorFault& fault) { Post("/_control/fault", fault.ToForm()); }

void Collector::Reset() { Post("/_control/reset", ""); }

// Fields in order: seq, method, target, status, stored, bodySize, note.
std::vector<CollectedPost> Collector::RequestLog() const {
  std::vector<CollectedPost> log;
  std::istringstream lines(Get("/_control/log"));
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 7) throw std::runtime_error("unexpected collector log line: " + line);
    log.push_back({std::stoull(f[0]), f[1], f[2], std::stoi(f[3]), std::stoul(f[4]), std::stoul(f[5]), f[6]});
  }
  return log;
}

// Read straight from the file, not over HTTP; a file that does not exist leaves the stream failed
// and the result empty.
std::vector<std::string> Collector::Records() const {
  std::vector<std::string> records;
  std::ifstream in(recordsFile_);
  for (std::string line; std::getline(in, line);) records.push_back(line);
  return records;
}

// publish-package prints "<request path> <target path>". Any failure throws instead of returning a
// partial result.
PublishedPackage PublishPackage(const std::filesystem::path& packageFile, std::string_view id,
                                const std::filesystem::path& publishRoot, const PublishOptions& options) {
  std::vector<std::string> argv{PeerPath(PublishPackageProgram()), PeerPath(packageFile), std::string(id),
                                PeerPath(publishRoot)};
  if (!options.fileName.empty()) argv.insert(argv.end(), {"--name", options.fileName});
  if (!options.md5.empty()) argv.insert(argv.end(), {"--md5", options.md5});
  if (options.hardLink) argv.push_back("--link");
  // A run that does not end within 120 seconds reports status -1 and is rejected below.
  const PeerRun publish = RunPeerProgram(argv, std::chrono::seconds(120));
  const std::string& line = publish.output;
  const size_t space = line.find(' ');
  // At least 34 characters must follow the space: "/", 32 digest digits and "/".
  if (publish.status != 0 || space == std::string::npos || line.size() < space + 35) {
    throw std::runtime_error("publish-package failed for " + packageFile.string());
  }
  PublishedPackage published;
  published.requestPath = line.substr(0, space);
  // The target runs from after the space to the newline; without a newline the count overflows to
  // a huge value and substr takes the rest of the line.
  published.targetPath = line.substr(space + 1, line.find('\n') - space - 1);
  published.md5 = published.targetPath.substr(1, 32);
  return published;
}

}  // namespace TestSupport
