/*
 * Starts a child with posix_spawn, its standard input from /dev/null, standard output through a
 * pipe and standard error as the options choose, in an environment merged from the test's own. The
 * parent keeps only the pipe's read end in System; ReadFromPipe waits on it with poll and closes
 * it at end of output, which OutputClosed then reports. WaitFor reaps the child with waitpid and
 * caches the decoded status, so Terminate and the destructor do nothing more once it is known.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace TestSupport {
namespace {

using Clock = std::chrono::steady_clock;

// Names come from environ and are then overridden by the options, as the map keys on the name.
// Entries without '=' are dropped, and the result comes out sorted by name.
std::vector<std::string> MergedEnvironment(const ChildOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> merged;
  for (const auto& [name, value] : variables) merged.push_back(name + "=" + value);
  return merged;
}

// The pointers point into the strings, so the vector of texts must stay unchanged until the spawn
// is done; the trailing null ends the list as posix_spawn needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A child ended by SIGTERM (15) gives 143; any other status, such as a stopped child, gives -1.
int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

struct ChildProcess::System {
  int output = -1;
};

ChildProcess::ChildProcess(std::vector<std::string> argv, ChildOptions options) : system_(std::make_unique<System>()) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  int pipeEnds[2];
  // O_CLOEXEC closes both ends in the child on exec; the dup2 onto descriptor 1 makes a copy
  // without that flag, so the child keeps only its standard output.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  if (options.discardStderr) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else if (!options.errorFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<std::string> environment = MergedEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);
  const int result = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                 environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end at once, so a read returns end of file once the child's side
  // of the pipe is closed, rather than waiting forever.
  close(pipeEnds[1]);
  if (result != 0) {
    close(pipeEnds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
  }
  system_->output = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  // Only a started child not yet reaped is terminated; then the read end is closed.
  if (pid_ > 0 && !status_) Terminate();
  CloseOutput();
}

std::optional<std::string> ChildProcess::ReadFromPipe(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (system_->output >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A timeout returns nothing but leaves the pipe open for later reads.
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{system_->output, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count()));
    // A signal interrupting poll or read retries with the time that is left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = read(system_->output, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    // End of file, or a read error, closes the pipe, so OutputClosed turns true and ReadLine can
    // hand back a last line without its line feed.
    if (got <= 0) break;
    return std::string(buffer, static_cast<size_t>(got));
  }
  CloseOutput();
  return std::nullopt;
}

bool ChildProcess::OutputClosed() const { return system_->output < 0; }

void ChildProcess::CloseOutput() {
  if (system_->output >= 0) close(system_->output);
  system_->output = -1;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  // A cached status is returned as it is; a pid that is not positive means no child to wait for.
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(raw);
      return status_;
    }
    // A waitpid error other than an interruption gives up at once.
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    // The child is polled every 5 milliseconds until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::Terminate(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  kill(pid_, SIGTERM);
  // A child that ends within the grace period after SIGTERM returns its status, usually 128 plus
  // the signal.
  if (const std::optional<int> status = WaitFor(grace)) return *status;
  kill(pid_, SIGKILL);
  // After SIGKILL the child is waited for up to 30 seconds; -1 if it still cannot be reaped.
  return WaitFor(std::chrono::seconds(30)).value_or(-1);
}

}  // namespace TestSupport
