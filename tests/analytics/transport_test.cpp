// The transport against a real collector on the loopback: batches and their order, what counts as
// accepted, the time limit, re-insertion after a failure, staging across runs, the send threads.

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "analytics/sdk/collector_sender.h"
#include "analytics/sdk/record_buffer.h"
#include "analytics/sdk/sdk.h"
#include "analytics/sdk/send_state.h"
#include "analytics/sdk/value_node.h"
#include "tests/analytics/tracker_test_support.h"
#include "tests/support/peers.h"

namespace {

using analytics_test::ReadLines;
using analytics_test::StderrOf;
using TestSupport::Collector;
using TestSupport::CollectorFault;
using usage_analytics::RecordBuffer;
using usage_analytics::ValueNode;
using Clock = std::chrono::steady_clock;

// Each record carries its number in "n" so order can be read back, plus a text with Chinese
// characters, escaped quotes and a tab, so a round trip through the collector also tests how
// non-ASCII and special characters are escaped.
usage_analytics::utils::ObjectNode Record(int n) {
  usage_analytics::utils::ObjectNode record;
  record.SetValue("n", ValueNode::Int(n));
  record.SetValue("text", ValueNode::String("下载 \"quoted\"\t" + std::to_string(n)));
  return record;
}

// A line that does not parse adds a non-fatal failure showing the line and the reader's errors,
// and the test carries on with whatever value the reader produced.
Json::Value Parse(const std::string& line) {
  Json::Value value;
  std::string errors;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &errors)) << line << errors;
  return value;
}

// Reads the "n" of each line in order; a line without "n" gives 0, because jsoncpp's asInt on a
// null value returns 0.
std::vector<int> NumbersOf(const std::vector<std::string>& lines) {
  std::vector<int> numbers;
  for (const auto& line : lines) numbers.push_back(Parse(line)["n"].asInt());
  return numbers;
}

// Both ends are included, so Range(7, 30) holds 24 numbers; the result is empty when first is
// greater than last.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// One entry per request in the collector's log, giving how many records that post stored, so batch
// sizes can be compared as a list such as {30, 30, 5}.
std::vector<size_t> StoredPerPost(const Collector& collector) {
  std::vector<size_t> stored;
  for (const auto& post : collector.RequestLog()) stored.push_back(post.stored);
  return stored;
}

class Transport : public testing::Test {
 protected:
  std::string Url() const { return collector_.Url("/collect?project=pc"); }
  // Every Transport test passes the default staging argument.
  std::unique_ptr<RecordBuffer> Buffer(const std::string& staging = "") {
    return std::make_unique<RecordBuffer>(Url(), staging);
  }

  analytics_test::ScratchFolder scratch_;
  // Members are built in declaration order, so scratch_ exists before the collector that writes
  // records.txt inside it.
  Collector collector_{scratch_.path() / "records.txt"};
};

TEST_F(Transport, SixtyFiveRecordsLeaveAsThirtyThirtyAndFiveOldestFirstAndArriveIntact) {
  auto buffer = Buffer();
  for (int n = 1; n <= 65; ++n) buffer->Add(Record(n));
  const std::vector<std::string> sent = buffer->Records();
  // The records are copied before the flush because FlushAll empties the buffer.
  bool flushed = false;
  StderrOf([&] { flushed = buffer->FlushAll(); });
  EXPECT_TRUE(flushed);
  EXPECT_EQ(buffer->Size(), 0u);
  EXPECT_EQ(StoredPerPost(collector_), (std::vector<size_t>{30, 30, 5}));
  const std::vector<std::string> received = collector_.Records();
  ASSERT_EQ(received.size(), 65u);
  // Comparing parsed values lets key order and spacing differ, but every value, including the
  // escaped text, must come back unchanged.
  for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(Parse(received[i]), Parse(sent[i])) << received[i];
  for (const auto& post : collector_.RequestLog()) EXPECT_EQ(post.target, "/collect?project=pc");
  EXPECT_TRUE(usage_analytics::LastSendSucceeded());
}

TEST_F(Transport, OnlyStatus200IsAcceptedAndAFailedBatchStaysInOrder) {
  const struct {
    // Even 201 counts as a failure here, and so does a connection that is closed without an
    // answer.
    CollectorFault fault;
  } cases[] = {{{.status = 201}}, {{.status = 500}}, {{.status = 404}}, {{.close = true}}};
  for (const auto& c : cases) {
    collector_.SetFault(c.fault);
    auto buffer = Buffer();
    for (int n = 1; n <= 40; ++n) buffer->Add(Record(n));
    // The shared flag is set to true first, so the later check for false shows that this flush
    // cleared it.
    usage_analytics::SetLastSendSucceeded(true);
    std::string errors;
    bool flushed = true;
    errors = StderrOf([&] { flushed = buffer->FlushAll(); });
    EXPECT_FALSE(flushed) << c.fault.ToForm();
    EXPECT_FALSE(usage_analytics::LastSendSucceeded());
    EXPECT_NE(errors.find("[metrics] Metrics SDK send failed"), std::string::npos);
    EXPECT_NE(errors.find("Metrics SDK send failed: "), std::string::npos);
    // With 40 records, the first batch of 30 fails and goes back ahead of the remaining 10, so the
    // buffer still reads 1 to 40 in order.
    EXPECT_EQ(NumbersOf(buffer->Records()), Range(1, 40));  // the first batch is back in front
  }
  EXPECT_TRUE(collector_.Records().empty());
}

TEST_F(Transport, ACollectorThatNeverAnswersCostsThreeSeconds) {
  // The collector holds its answer for 20 s, but the test expects the flush to give up after about
  // 3 s and keep the record.
  collector_.SetFault({.delayMs = 20000});
  auto buffer = Buffer();
  buffer->Add(Record(1));
  const auto start = Clock::now();
  bool flushed = true;
  StderrOf([&] { flushed = buffer->Flush(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_FALSE(flushed);
  EXPECT_GE(seconds, 2.9);
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(buffer->Size(), 1u);
  collector_.Reset();
}

// Posts for real, but lets 1000 newer records arrive while the batch is on the wire.
class BusySender : public usage_analytics::BatchSender {
 public:
  // The sender holds a reference to a pointer, so it can be built before the buffer it refills
  // exists; the test sets that pointer right after building the buffer.
  BusySender(std::string url, RecordBuffer*& buffer) : sender_(std::move(url)), buffer_(buffer) {}
  bool SendBatch(const std::string& batch) override {
    // 1000 new records, numbered 5000 to 5999, arrive while the batch is out, so the buffer is
    // almost full when the batch comes back.
    for (int n = 0; n < 1000; ++n) buffer_->Add(Record(5000 + n));
    return sender_.SendBatch(batch);
  }

 private:
  usage_analytics::CollectorSender sender_;
  RecordBuffer*& buffer_;
};

// Worked case: the batch takes all 30 records, the sender adds 1000, and the post fails with 500.
// Only 1024 - 1000 = 24 returned records fit, and the newest 24 (7 to 30) go back in front, so
// records 1 to 6 are lost.
TEST_F(Transport, FailedBatchReturnsOnlyAsFarAsCapacityAllows) {
  collector_.SetFault({.status = 500});
  RecordBuffer* self = nullptr;
  RecordBuffer buffer(std::make_unique<BusySender>(Url(), self), "");
  // The pointer must be set before the first flush, because BusySender dereferences it in
  // SendBatch.
  self = &buffer;
  for (int n = 1; n <= 30; ++n) buffer.Add(Record(n));
  StderrOf([&] { EXPECT_FALSE(buffer.Flush()); });
  const std::vector<int> numbers = NumbersOf(buffer.Records());
  // 1024 is the buffer's capacity.
  ASSERT_EQ(numbers.size(), 1024u);
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 24), Range(7, 30));
  EXPECT_EQ(numbers[24], 5000);
  EXPECT_EQ(numbers.back(), 5999);
}

TEST_F(Transport, OverflowKeepsTheNewestAndSendsThemAll) {
  auto buffer = Buffer();
  // 1025 records overflow the 1024-record capacity by one, so only record 1 is dropped; the rest
  // are sent as 34 batches of 30 (1020 records) and one batch of 4.
  for (int n = 1; n <= 1025; ++n) buffer->Add(Record(n));
  StderrOf([&] { EXPECT_TRUE(buffer->FlushAll()); });
  EXPECT_EQ(NumbersOf(collector_.Records()), Range(2, 1025));
  EXPECT_EQ(collector_.RequestLog().size(), 35u);  // 34 batches of 30 and one of 4
}

// The tracker over the same collector: send threads, shutdown flushes and staging across runs.
class TrackerTransport : public analytics_test::TrackerHome {
 protected:
  std::string Url() const { return collector_.Url("/collect?project=pc"); }
  // Only the name is set; TaskNames reads it back from the pw_task_name property.
  static plenwick::metrics::PwEventTask Task(const std::string& name) {
    plenwick::metrics::PwEventTask task;
    task.name = name;
    return task;
  }
  // Arrival order is kept, and events other than PwEventTask, such as crashes, are skipped.
  std::vector<std::string> TaskNames() const {
    std::vector<std::string> names;
    for (const auto& line : collector_.Records()) {
      const Json::Value record = Parse(line);
      if (record["event"].asString() == "PwEventTask") names.push_back(record["properties"]["pw_task_name"].asString());
    }
    return names;
  }

  plenwick::metrics::PwContextProperties none_;
  // This collector writes into the base fixture's home_ folder, which exists first because base
  // classes are built before members.
  Collector collector_{home_.path() / "records.txt"};
};

TEST_F(TrackerTransport, FirstSendStepRunsOnASendThreadLaterOnesOnTheCaller) {
  // With the shared flag false, the test expects the first send step to run on a thread and say
  // so; waitForSenders joins that thread before the next step begins.
  usage_analytics::SetLastSendSucceeded(false);
  auto tracker = StartTracker(Url());
  const std::string first = StderrOf([&] { tracker->trackTask(Task("a"), none_); });
  EXPECT_NE(first.find("[Metrics] Sending messages asynchronously"), std::string::npos);
  tracker->waitForSenders();
  // An immediate event flushes what is pending; it too goes to a send thread, and succeeds.
  StderrOf([&] { tracker->trackCrash("c"); });
  tracker->waitForSenders();
  EXPECT_TRUE(usage_analytics::LastSendSucceeded());
  EXPECT_EQ(TaskNames(), (std::vector<std::string>{"a"}));
  // The crash's flush left the flag true, so this step is expected to run on the caller without
  // the asynchronous notice.
  const std::string later = StderrOf([&] { tracker->trackTask(Task("b"), none_); });
  EXPECT_EQ(later.find("asynchronously"), std::string::npos);
  StderrOf([&] { tracker.reset(); });  // the final flush sends "b"
  EXPECT_EQ(TaskNames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TrackerTransport, ImmediateEventWithNothingPendingIsNotSentByItsOwnStep) {
  auto tracker = StartTracker(Url());
  // The flag is set to true after init, so this test's result does not depend on earlier tests.
  usage_analytics::SetLastSendSucceeded(true);
  StderrOf([&] { tracker->trackCrash("first"); });
  EXPECT_TRUE(collector_.Records().empty());
  StderrOf([&] { tracker.reset(); });
  // Nothing was pending at shutdown either: the record is staged, not sent.
  EXPECT_TRUE(collector_.Records().empty());
  // The record survives the run only as the one line in the staging file.
  const auto staged = ReadLines(LocalFolder() + "App.downloader_PWSStaging.txt");
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(Parse(staged[0])["event"].asString(), "AppCrashed");
}

TEST_F(TrackerTransport, RecordsStagedWhileTheCollectorIsDownAreSentByTheNextRunOnce) {
  // Every post of the first run fails with 503, so all three tasks end up in the staging file at
  // shutdown.
  collector_.SetFault({.status = 503});
  {
    auto tracker = StartTracker(Url());
    for (const char* name : {"下载器启动", "开始下载大包", "大包下载完毕"}) tracker->trackTask(Task(name), none_);
    StderrOf([&] { tracker.reset(); });
  }
  EXPECT_TRUE(collector_.Records().empty());
  EXPECT_EQ(ReadLines(LocalFolder() + "App.downloader_PWSStaging.txt").size(), 3u);

  // After Reset the collector accepts posts again, so the second run sends the staged records
  // first and then its own.
  collector_.Reset();
  {
    auto tracker = StartTracker(Url());
    tracker->trackTask(Task("安装成功"), none_);
    StderrOf([&] { tracker.reset(); });
  }
  EXPECT_EQ(TaskNames(), (std::vector<std::string>{"下载器启动", "开始下载大包", "大包下载完毕", "安装成功"}));
  EXPECT_TRUE(ReadLines(LocalFolder() + "App.downloader_PWSStaging.txt").empty());

  // A third run has nothing left over to send again.
  {
    auto tracker = StartTracker(Url());
    tracker->trackTask(Task("third"), none_);
    StderrOf([&] { tracker.reset(); });
  }
  // Five names in total, not eight: the second run emptied the staging file, so nothing is sent
  // twice.
  EXPECT_EQ(TaskNames().size(), 5u);
}

TEST_F(TrackerTransport, DestroyingTheTrackerWaitsForARunningSendThread) {
  usage_analytics::SetLastSendSucceeded(false);
  auto tracker = StartTracker(Url());
  StderrOf([&] { tracker->trackTask(Task("pending"), none_); });
  tracker->waitForSenders();
  // The delay is set only after "pending" has been delivered, so only the crash's flush is slowed.
  collector_.SetFault({.delayMs = 1500});
  StderrOf([&] { tracker->trackCrash("now"); });  // its flush runs on a send thread for 1.5 s
  const auto start = Clock::now();
  StderrOf([&] { tracker.reset(); });
  // A reset that takes at least 1 s shows that the destructor waited for the send thread instead
  // of abandoning it.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  EXPECT_EQ(TaskNames(), (std::vector<std::string>{"pending"}));
  EXPECT_EQ(collector_.Records().size(), 2u);  // the task and the crash, once each
}

TEST_F(TrackerTransport, FourReportingThreadsWhileFlushesRunLoseNothing) {
  auto tracker = StartTracker(Url());
  constexpr int kThreads = 4, kEach = 150;
  // The flusher calls trackCrash every 5 ms to force flushes while the reporters are still
  // tracking.
  std::atomic<bool> done{false};
  StderrOf([&] {
    std::thread flusher([&] {
      while (!done) {
        tracker->trackCrash("flush");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < kThreads; ++t)
      reporters.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) tracker->trackTask(Task(std::to_string(t) + ":" + std::to_string(i)), none_);
      });
    for (auto& r : reporters) r.join();
    // done is set only after every reporter has joined, so the flushes overlap all of the
    // reporting; the reset then makes the final flush.
    done = true;
    flusher.join();
    tracker.reset();
  });
  std::vector<std::string> names = TaskNames();
  // 4 threads × 150 events gives 600 task names; after sorting, adjacent_find finding no equal
  // pair shows that no name arrived twice.
  ASSERT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());  // none twice
  // Each thread's events arrive in the order it tracked them.
  std::vector<int> next(kThreads, 0);
  for (const auto& line : collector_.Records()) {
    const Json::Value record = Parse(line);
    if (record["event"].asString() != "PwEventTask") continue;
    const std::string name = record["properties"]["pw_task_name"].asString();
    // Names have the form "thread:index", so each thread's indices must arrive as 0, 1, 2 and so
    // on, tracked in next.
    const int t = std::stoi(name.substr(0, name.find(':')));
    EXPECT_EQ(std::stoi(name.substr(name.find(':') + 1)), next[static_cast<size_t>(t)]++) << name;
  }
}

}  // namespace
