// The downloaders against the tools a user would pick, served by nginx on loopback, in one run:
//   unlimited:  CCurlDownloader with its MD5 check vs the longer of `curl -o` and `md5sum` of the
//               same file; CMTCurlDownloader with its check vs `aria2c -x2 -s2` followed by `md5sum`
//   50 MB/s per connection: CMTCurlDownloader over CCurlDownloader, both with their check
//   the peak resident memory of quorvane-fetch during a 1 GiB download.
// Our downloaders are timed to 1003, which includes their MD5 check. The contenders run in turn,
// interleaved, `runs` times each; the figures are medians, with the load average before and after
// and the CPU time each contender used (on a shared machine, overlapping work only shortens the
// wall time when a core is free for it).
//
//   qv_download_bench [runs (default 7)] [package size in MiB (default 512)]
//                     [rate-limited runs (default 3)]
//
// The rate-limited runs take ten times longer and vary little; the unlimited ones are short and
// vary with whatever else the machine does, so they get more runs. Not part of CI: about five
// minutes with the defaults, 3 GiB of free space in $TMPDIR.

#include "platform/curl_library.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader_factory.h"
#include "platform/codepage.h"
#include "tests/support/peers.h"

extern char** environ;

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kLimitedRate = 50'000'000;
constexpr uint64_t kMemoryProbeLength = 1ull << 30;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct ChildRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time
  int status = -1;
};

double CpuSeconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of this process so far, all threads.
double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// Runs a program to its end; its CPU time comes from the kernel's accounting.
ChildRun RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = Seconds(Clock::now() - start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.cpuSeconds = CpuSeconds(usage);
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// One downloader run to its end the way the coordinator drives it; true after 1003.
bool RunDownloader(int32_t type, const std::string& url, const std::filesystem::path& destination) {
  std::mutex mutex;
  std::condition_variable ended;
  int outcome = 0;
  std::unique_ptr<CDownloader> downloader;
  downloader = CreateDownloader(
      type,
      [&](int32_t code, double, const wchar_t*) {
        if (code == 1005) return downloader->StartDownload();
        if (code != 1003 && code != 1004) return;
        std::lock_guard<std::mutex> lock(mutex);
        outcome = code;
        ended.notify_all();
      },
      Platform::Utf8ToWide(url), destination.wstring());
  downloader->StartDownload();
  {
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return outcome != 0; });
  }
  downloader.reset();
  return outcome == 1003;
}

struct Timing {
  double seconds = -1;  // negative: the file did not arrive complete
  double cpuSeconds = 0;
};

// The median of the values that are numbers (a failed run counts as none).
double MedianOf(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
  std::sort(values.begin(), values.end());
  if (values.empty()) return std::nan("");
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One contender: `run` does the work once. One value per round, not a number when it failed.
struct Row {
  std::string name;
  std::function<Timing()> run;
  std::vector<double> seconds{};
  std::vector<double> cpuSeconds{};

  double Median() const { return MedianOf(seconds); }
};

// Runs every row `runs` times, interleaved, so that a busy moment of the machine does not fall on
// one contender only.
void Measure(std::vector<Row>& rows, int runs, uint64_t length) {
  for (int i = 0; i < runs; ++i) {
    for (Row& row : rows) {
      const Timing timing = row.run();
      row.seconds.push_back(timing.seconds < 0 ? std::nan("") : timing.seconds);
      row.cpuSeconds.push_back(timing.seconds < 0 ? std::nan("") : timing.cpuSeconds);
    }
  }
  std::printf("  %-44s %9s  %10s  %7s  %s\n", "", "median", "", "CPU", "every run");
  for (const Row& r : rows) {
    std::string all;
    for (double s : r.seconds)
      all += (all.empty() ? "" : " ") + (std::isnan(s) ? "FAILED" : std::to_string(s).substr(0, 5));
    std::printf("  %-44s %7.3f s  %5.0f MB/s  %5.2f s  [%s]\n", r.name.c_str(), r.Median(), length / r.Median() / 1e6,
                MedianOf(r.cpuSeconds), all.c_str());
  }
}

// A ratio of two sides, per round: the ratio of the medians, and the median of the ratios within
// each round (a busy moment of the machine then weighs on both sides of one ratio alike).
void Ratio(const char* what, const std::function<double(size_t)>& top, const std::function<double(size_t)>& bottom,
           size_t rounds, const char* goal) {
  std::vector<double> tops, bottoms, ratios;
  for (size_t i = 0; i < rounds; ++i) {
    tops.push_back(top(i));
    bottoms.push_back(bottom(i));
    ratios.push_back(top(i) / bottom(i));
  }
  std::printf("  %-62s %7.2f %9.2f   %s\n", what, MedianOf(tops) / MedianOf(bottoms), MedianOf(ratios), goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const uint64_t length = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 512) * kMiB;
  const int limitedRuns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  curl_global_init(CURL_GLOBAL_ALL);
  TestSupport::TempDir dir{"qv-download-bench"};
  std::printf("load average before: %s\n", LoadAverage().c_str());
  std::printf("making a %llu-byte package and a 1 GiB one...\n", static_cast<unsigned long long>(length));
  const std::filesystem::path publish = dir / "publish";
  TestSupport::MakeTestFile(dir / "Quorvane_setup.exe", length, TestSupport::FileFill::Pattern);
  const auto package = TestSupport::PublishPackage(dir / "Quorvane_setup.exe", "387", publish, {.hardLink = true});
  TestSupport::MakeTestFile(dir / "Quorvane_big.exe", kMemoryProbeLength, TestSupport::FileFill::Auto);
  const auto big = TestSupport::PublishPackage(dir / "Quorvane_big.exe", "388", publish, {.hardLink = true});
  // The same file where the final URL names no digest: the download alone.
  std::filesystem::create_directories(publish / "plain");
  std::filesystem::create_hard_link(dir / "Quorvane_setup.exe", publish / "plain" / "Quorvane_setup.exe");

  TestSupport::NginxPackageServer unlimited(publish);
  TestSupport::NginxPackageServer limited(publish, {.limitRate = kLimitedRate});
  const std::filesystem::path out = dir / "downloaded.exe";

  auto ours = [&](int32_t type, std::string url) {
    return [&, type, url] {
      std::filesystem::remove(out);
      const double cpuBefore = OwnCpuSeconds();
      const auto start = Clock::now();
      const bool ok = RunDownloader(type, url, out);
      Timing timing{Seconds(Clock::now() - start), OwnCpuSeconds() - cpuBefore};
      if (!ok || std::filesystem::file_size(out) != length) timing.seconds = -1;
      return timing;
    };
  };
  // A command (or several in a row), timed together; the file must then be complete.
  auto tools = [&](std::vector<std::vector<std::string>> commands) {
    return [&, commands] {
      std::filesystem::remove(out);
      Timing timing{0, 0};
      for (const auto& command : commands) {
        const ChildRun run = RunProgram(command);
        if (run.status != 0) return Timing{};
        timing.seconds += run.seconds;
        timing.cpuSeconds += run.cpuSeconds;
      }
      if (!std::filesystem::exists(out) || std::filesystem::file_size(out) != length) timing.seconds = -1;
      return timing;
    };
  };
  // md5sum of the file curl has just written: the second pass a download without a running
  // digest needs.
  auto md5sumAfterCurl = [&](std::string finalUrl) {
    return [&, finalUrl] {
      std::filesystem::remove(out);
      if (RunProgram({"curl", "-s", "-f", "-o", out.string(), finalUrl}).status != 0) return Timing{};
      const ChildRun run = RunProgram({"md5sum", out.string()});
      return run.status == 0 ? Timing{run.seconds, run.cpuSeconds} : Timing{};
    };
  };
  auto aria2 = [&](const std::string& finalUrl) {
    return std::vector<std::string>{"aria2c", "-x2", "-s2", "-q", "--allow-overwrite=true", "-d", dir.path().string(),
                                    "-o", out.filename().string(), finalUrl};
  };

  std::printf("\nno rate limit, %d runs each, medians:\n", runs);
  const std::string finalUrl = unlimited.Url(package.targetPath);
  std::vector<Row> free{
      {"curl -o", tools({{"curl", "-s", "-f", "-o", out.string(), finalUrl}})},
      {"md5sum (of the file curl wrote)", md5sumAfterCurl(finalUrl)},
      {"CCurlDownloader, MD5 checked", ours(1, unlimited.Url(package.requestPath))},
      {"CCurlDownloader, no digest in the URL", ours(1, unlimited.Url("/plain/Quorvane_setup.exe"))},
      {"aria2c -x2 -s2, then md5sum", tools({aria2(finalUrl), {"md5sum", out.string()}})},
      {"CMTCurlDownloader, MD5 checked", ours(3, unlimited.Url(package.requestPath))},
      {"CMTCurlDownloader, no digest in the URL", ours(3, unlimited.Url("/plain/Quorvane_setup.exe"))},
  };
  enum { kCurl, kMd5sum, kSingle, kSingleAlone, kAria2Md5sum, kSegmented, kSegmentedAlone };
  Measure(free, runs, length);

  std::printf("\n%llu bytes per second per connection, %d runs each, medians:\n",
              static_cast<unsigned long long>(kLimitedRate), limitedRuns);
  std::vector<Row> slow{
      {"CCurlDownloader, MD5 checked", ours(1, limited.Url(package.requestPath))},
      {"CMTCurlDownloader, MD5 checked", ours(3, limited.Url(package.requestPath))},
      {"CCurlDownloader, no digest in the URL", ours(1, limited.Url("/plain/Quorvane_setup.exe"))},
      {"CMTCurlDownloader, no digest in the URL", ours(3, limited.Url("/plain/Quorvane_setup.exe"))},
  };
  enum { kSlowSingle, kSlowSegmented, kSlowSingleAlone, kSlowSegmentedAlone };
  Measure(slow, limitedRuns, length);

  auto at = [](const std::vector<Row>& rows, size_t row) {
    return [&rows, row](size_t round) { return rows[row].seconds[round]; };
  };
  std::printf("\nratios: of the medians, and the median of the ratios within each round\n");
  Ratio("CCurlDownloader checked / max(curl -o, md5sum):", at(free, kSingle),
        [&](size_t i) { return std::max(free[kCurl].seconds[i], free[kMd5sum].seconds[i]); }, runs, "goal <= 1.15");
  Ratio("CMTCurlDownloader checked / (aria2c -x2 -s2 + md5sum):", at(free, kSegmented), at(free, kAria2Md5sum), runs,
        "goal <= 0.6");
  Ratio("50 MB/s: CCurlDownloader / CMTCurlDownloader, both checked:", at(slow, kSlowSingle),
        at(slow, kSlowSegmented), limitedRuns, "goal >= 1.9");
  Ratio("50 MB/s: CCurlDownloader / CMTCurlDownloader, download alone:", at(slow, kSlowSingleAlone),
        at(slow, kSlowSegmentedAlone), limitedRuns, "");
  Ratio("CCurlDownloader: checked / download alone:", at(free, kSingle), at(free, kSingleAlone), runs, "");
  Ratio("CMTCurlDownloader: checked / download alone:", at(free, kSegmented), at(free, kSegmentedAlone), runs, "");

  // Measured by time(1): a child spawned from this process would count this process's memory as
  // its own (the kernel keeps the high-water mark across exec), GNU time is small.
  std::printf("\npeak resident memory of quorvane-fetch, 1 GiB package, MD5 checked:\n");
  const std::filesystem::path peak = dir / "peak.txt";
  for (const char* type : {"-type=1", "-type=2", "-type=3"}) {
    std::filesystem::remove(out);
    const ChildRun run = RunProgram({"/usr/bin/time", "-f", "%M", "-o", peak.string(), QV_FETCH_PROGRAM, type,
                                     unlimited.Url(big.requestPath), out.string()});
    const long peakKib = std::atol(TestSupport::ReadFileBytes(peak).c_str());
    std::printf("  %s  %6.1f MiB  %6.2f s%s\n", type, peakKib / 1024.0, run.seconds,
                run.status == 0 ? "" : "  (FAILED)");
  }
  std::printf("\nload average after: %s\n", LoadAverage().c_str());
  curl_global_cleanup();
  return 0;
}
