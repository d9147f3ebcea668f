// The tracker's event catalogue: enumeration texts, the validation of each record, the
// properties each event carries, context properties and the profile table.

#include <gtest/gtest.h>

#include <functional>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/device_descriptors.h"
#include "analytics/tracker/pw_exception.h"
#include "analytics/tracker/user_profile.h"
#include "tests/analytics/system_facts.h"
#include "tests/analytics/tracker_test_support.h"
#include "tests/support/environment_variables.h"

namespace plenwick::metrics {
namespace {

using analytics_test::FixedTimeSource;
using analytics_test::ScopedTimeSource;
using analytics_test::StderrOf;
using usage_analytics::Sdk;

// The message of the PwException `call` raises, or "" when it raises none.
std::string RaisedMessage(const std::function<void()>& call) {
  // Only PwException is caught; any other exception escapes and fails the test.
  try {
    call();
  } catch (const PwException& e) {
    // The message is copied into a std::string before the exception object goes away.
    return e.what();
  }
  return "";
}

// The cast lets a test reach integers outside the enumerators, which is how the out-of-range
// messages are produced.
template <typename Enum>
std::string TextOf(int n) {
  return toString(static_cast<Enum>(n));
}

// Each row gives the last value in the enum's table and its text. The value one past it must raise
// the listed message; for PwFileIo that message does not include the number.
TEST(Enumerations, TextsAndErrorsForValuesOutsideTheTable) {
  const struct {
    std::function<std::string(int)> toText;
    int last;
    std::string lastText;
    std::string outsideMessage;
  } cases[] = {
      {TextOf<PwEventType>, 14, "AppOpenNotification", "Unknown Event [15]!"},
      {TextOf<PwEdition>, 1, "overseas", "Unknown edition [2]!"},
      {TextOf<PwResult>, 3, "Unknown", "Unknown task result [4]!"},
      {TextOf<PwUserType>, 11, "facebook", "Unknown user type [12]!"},
      {TextOf<PwClickType>, 4, "Others", "Unknown ClickType [5]!"},
      {TextOf<PwFileIo>, 1, "Output", "the io type is invalid"},
      {TextOf<PwCurrency>, 10, "GBP", "Unknown currency [11]!"},
      {TextOf<PwPaidPlatform>, 9, "ChinaUnionPay", "Unknown paid platform [10]!"},
      {TextOf<PwIapType>, 3, "NonRenewable", "Unknown pwIapType [4]!"},
      {TextOf<PwUpdateOp>, 4, "UpgrateEnd", "Unknown PwUpdateOp [5]!"},
      {TextOf<PwUpdateResult>, 5, "Updateable", "Unknown PwUpdateResult [6]!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.toText(c.last), c.lastText);
    // toText is called inside the lambda, so its exception reaches RaisedMessage instead of the
    // loop.
    EXPECT_EQ(RaisedMessage([&] { c.toText(c.last + 1); }), c.outsideMessage);
  }
  // These spot checks cover values in the middle of the tables, and a negative value is shown to
  // be reported with its sign.
  EXPECT_EQ(toString(PwEventType::PaLaunchPal), "PaLaunchPal");
  EXPECT_EQ(toString(PwPaidPlatform::HuaweiPay), "HuaweiPay");
  EXPECT_EQ(toString(PwUserType::PlenwickUserId), "plenwickuserid");
  EXPECT_EQ(RaisedMessage([] { toString(static_cast<PwEdition>(-1)); }), "Unknown edition [-1]!");
}

// A valid code has one to three characters, starts with A-Z, and continues with A-Z or 0-9. An
// empty value returns false without raising. Length is counted in bytes and checked before the
// characters: "A" followed by three escaped bytes is four bytes long, so it reports the length
// even though its second character is also bad.
TEST(ContextProperties, AbCodeRule) {
  const struct {
    std::string value;
    bool valid;
    std::string message;
  } cases[] = {
      {"IN", true, ""},   {"A", true, ""},  {"B2", true, ""}, {"Zz9", true, ""}, {"ABC", true, ""}, {"", false, ""},
      {"ABCD", false, "value's length is great than 3."},
      {"A\xE4\xB8\xAD", false, "value's length is great than 3."},
      {"in", false, "First char is not in A to Z"},
      {"9A", false, "First char is not in A to Z"},
      {"aB", false, "First char is not in A to Z"},
      {"A-", false, "second char is not in A to Z and 0 to 9"},
      {"AB_", false, "third char is not in A to Z and 0 to 9"},
  };
  for (const auto& c : cases) {
    // valid stays false whenever the call raises, so a raising case also expects false.
    bool valid = false;
    EXPECT_EQ(RaisedMessage([&] { valid = PwContextProperties::isValidABValue(c.value); }), c.message) << c.value;
    EXPECT_EQ(valid, c.valid) << c.value;
  }
}

// The out-of-range call on {3, 15} must leave nothing set; otherwise the later setProperty on {3,
// 7} would raise "already exist" and the test would abort.
TEST(ContextProperties, OneCodePerContextAttachedToTheListedTypesOnly) {
  PwContextProperties context;
  EXPECT_EQ(RaisedMessage([&] { context.setProperty({3, 15}, "IN"); }), "PwEvent[15] overflow!");
  EXPECT_EQ(RaisedMessage([&] { context.setProperty({-1}, "IN"); }), "PwEvent[-1] overflow!");
  context.setProperty({3, 7}, "IN");
  // The value is held through a pointer, hence the dereference.
  ASSERT_EQ(context.getEventProperties(7).size(), 1u);
  EXPECT_EQ(context.getEventProperties(7)[0]->key, "pwc_ab");
  EXPECT_EQ(*context.getEventProperties(3)[0]->value, "IN");
  EXPECT_TRUE(context.getEventProperties(4).empty());
  // A context holds only one "pwc_ab", even for an event type it has not been attached to, and the
  // refused call attaches nothing to type 4.
  EXPECT_EQ(RaisedMessage([&] { context.setProperty({4}, "B"); }), "Property[pwc_ab] already exist!");
  EXPECT_TRUE(context.getEventProperties(4).empty());
  // The read side checks the type index against the same range as setProperty.
  EXPECT_EQ(RaisedMessage([&] { context.getEventProperties(15); }), "PwEvent[15] overflow!");
}

// Each test gets a tracker started in the TrackerHome set-up, plus a fixed clock for predictable
// times.
class Catalogue : public analytics_test::TrackerHome {
 protected:
  void SetUp() override {
    TrackerHome::SetUp();
    tracker_ = StartTracker();
  }
  void TearDown() override {
    // The tracker is destroyed while stderr is captured, so whatever it prints on shutdown does
    // not reach the test output.
    StderrOf([&] { tracker_.reset(); });
    TrackerHome::TearDown();
  }

  // The newest record of `event` once every send thread is done (a failed flush puts its batch
  // back), or the newest record of all when `event` is empty.
  std::string RecordOf(const std::string& event = "") {
    tracker_->waitForSenders();
    const auto records = Sdk::PendingRecords();
    // The scan runs from newest to oldest, so a later record of the same event hides earlier ones.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
      if (event.empty() || it->find("\"event\":\"" + event + "\"") != std::string::npos) return *it;
    return "";
  }
  // The "properties" object of that record.
  std::string PropertiesOf(const std::string& event = "") {
    const std::string r = RecordOf(event);
    const size_t start = r.find("\"properties\":");
    if (start == std::string::npos) return "";
    // 13 is the length of "\"properties\":". The slice ends before ",\"time\":", which relies on
    // "time" sorting right after "properties". For example,
    // ...\"properties\":{\"a\":1},\"time\":... yields {\"a\":1}.
    return r.substr(start + 13, r.find(",\"time\":", start) - start - 13);
  }
  // A plain substring test, so a member is matched wherever it appears, even inside another value.
  static bool Has(const std::string& properties, const std::string& member) {
    return properties.find(member) != std::string::npos;
  }

  FixedTimeSource clock_{1700000000123};
  ScopedTimeSource scoped_{clock_};
  // An empty context, so these tests see only the properties that each event adds itself.
  PwContextProperties none_;
  std::unique_ptr<MetricsTrackerImpl> tracker_;
};

// Each case fills exactly the fields that are checked before the one it leaves bad, so the rows
// also fix the order of the checks: suit, then currency, then amount for orders; planId, then
// planType, then msgTitle for notifications.
TEST_F(Catalogue, RequiredFieldsRaiseTheirMessagesAndSendNothing) {
  PwEventOrder order;
  order.suitId = "s";
  // The order carries a suit, a currency and a paid amount but leaves originalAmount unset, which
  // must raise the originalAmount message.
  order.currency = std::make_shared<PwCurrency>(PwCurrency::CNY);
  order.paidAmount = 1;
  PwEventPayment payment;
  payment.orderId = "o";
  PwEventUpdate downloadEnd;
  downloadEnd.op = PwUpdateOp::DownloadEnd;
  PwEventAppOpenNotification notification;
  const struct {
    std::function<void(MetricsTrackerImpl&, const PwContextProperties&)> call;
    std::string message;
  } cases[] = {
      {[](auto& t, auto& c) { t.trackTask({}, c); }, "pwEventTask.name is empty"},
      {[](auto& t, auto& c) { t.trackClick({}, c); }, "pwEventClick.name is empty"},
      {[](auto& t, auto& c) { t.trackView({}, c); }, "pwEventView.name is empty"},
      {[](auto& t, auto& c) { t.trackCashier({}, c); }, "pwEventCashier.pw_cashier_name is empty"},
      {[](auto& t, auto& c) { t.trackFile({}, c); }, "pwEventFile.aname is empty"},
      {[](auto& t, auto& c) { t.trackOrder({}, c); }, "pwEventOrder.pwSuitId is empty"},
      {[](auto& t, auto& c) {
         PwEventOrder o;
         o.suitId = "s";
         t.trackOrder(o, c);
       },
       "pwEventOrder.pwCurrency is nullptr"},
      {[&](auto& t, auto& c) { t.trackOrder(order, c); }, "pwEventOrder.originalAmount is less than zero"},
      {[](auto& t, auto& c) { t.trackPayment({}, c); }, "pwEventPayment.pwOrderId is empty"},
      {[&](auto& t, auto& c) {
         PwEventPayment p = payment;
         p.paidAmount = -1.5;
         t.trackPayment(p, c);
       },
       "paidAmount = -1.5 is invalid"},
      {[&](auto& t, auto& c) {
         PwEventPayment p = payment;
         p.originalAmount = -2;
         t.trackPayment(p, c);
       },
       "originalAmount = -2 is invalid"},
      {[&](auto& t, auto& c) {
         PwEventPayment p = payment;
         // A payment whose result is Unknown is refused even though every amount is valid.
         p.result = PwResult::Unknown;
         t.trackPayment(p, c);
       },
       "pwEventPayment.result is invalid"},
      {[&](auto& t, auto& c) { t.trackUpdate(downloadEnd, c); }, "Unknown updateResultInfo info"},
      {[&](auto& t, auto& c) {
         PwEventUpdate u = downloadEnd;
         u.result = std::make_shared<PwUpdateResult>(PwUpdateResult::Success);
         t.trackUpdate(u, c);
       },
       "invalid elapsed info"},
      {[](auto& t, auto& c) {
         PwEventUpdate u;
         // An op outside the PwUpdateOp table surfaces the enumeration's own message.
         u.op = static_cast<PwUpdateOp>(5);
         t.trackUpdate(u, c);
       },
       "Unknown PwUpdateOp [5]!"},
      {[](auto& t, auto& c) { t.trackAppOpenNotification(nullptr, c); }, "&appOpenNotification is nullptr"},
      {[&](auto& t, auto& c) { t.trackAppOpenNotification(&notification, c); }, "planID is emptry"},
      {[&](auto& t, auto& c) {
         PwEventAppOpenNotification n;
         n.planId = "p";
         t.trackAppOpenNotification(&n, c);
       },
       "planType is emptry"},
      {[&](auto& t, auto& c) {
         PwEventAppOpenNotification n;
         n.planId = "p";
         n.planType = "t";
         t.trackAppOpenNotification(&n, c);
       },
       "msgTitle is emptry"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedMessage([&] { c.call(*tracker_, none_); }), c.message);
  // Every refusal raises before anything is queued.
  EXPECT_TRUE(Sdk::PendingRecords().empty());
}

// Properties come out in sorted key order, so neighbouring keys can be matched as one substring.
// An elapsed time of 0.0f is written as 0, and the Fail result as its text.
TEST_F(Catalogue, TaskEventProperties) {
  PwEventTask task;
  task.name = "t";
  task.reason = "r";
  task.elapsed = std::make_shared<float>(0.0f);
  task.result = std::make_shared<PwResult>(PwResult::Fail);
  tracker_->trackTask(task, none_);
  const std::string all = PropertiesOf("PwEventTask");
  EXPECT_TRUE(Has(all, "\"$is_first_time\":true,")) << all;
  EXPECT_TRUE(Has(all, "\"pw_reason\":\"r\",\"pw_sdk\"")) << all;
  EXPECT_TRUE(Has(all, "\"pw_task_elapsed\":0,\"pw_task_name\":\"t\",\"pw_task_result\":\"Fail\",")) << all;

  // Result Unknown, no reason, no elapsed: those three keys stay out.
  task.result = std::make_shared<PwResult>(PwResult::Unknown);
  task.reason.clear();
  task.elapsed.reset();
  tracker_->trackTask(task, none_);
  const std::string bare = PropertiesOf("PwEventTask");
  EXPECT_FALSE(Has(bare, "pw_task_result"));
  EXPECT_FALSE(Has(bare, "pw_reason"));
  EXPECT_FALSE(Has(bare, "pw_task_elapsed"));
}

// The context attaches "pwc_ab" to types 7 and 13; a task event receives it, while a crash event
// gets neither the context nor "$is_first_time".
TEST_F(Catalogue, ContextPropertiesReachTheirEventTypesButNeverTheCrashEvent) {
  PwContextProperties context;
  context.setProperty({7, 13}, "IN");
  PwEventTask task;
  task.name = "from the record";
  tracker_->trackTask(task, context);
  EXPECT_TRUE(Has(PropertiesOf("PwEventTask"), "\"pwc_ab\":\"IN\""));

  tracker_->trackCrash("boom");
  const std::string crash = PropertiesOf("AppCrashed");
  EXPECT_TRUE(Has(crash, "\"app_crashed_reason\":\"boom\"")) << crash;
  EXPECT_FALSE(Has(crash, "pwc_ab"));
  EXPECT_FALSE(Has(crash, "$is_first_time"));
}

// Each row names the event and lists the members that must appear and those that must not.
TEST_F(Catalogue, EventNamesAndTheirTypicalProperties) {
  PwEventClick click;
  click.name = "立即安装";
  click.tabIndex = std::make_shared<int32_t>(2);
  PwEventFile file;
  file.aname = "a";
  file.io = PwFileIo::Output;
  // A size of 0 is set, yet "pw_size" must be missing while a width of 640 appears, so this zero
  // is not written.
  file.size = std::make_shared<double>(0);
  file.width = std::make_shared<int32_t>(640);
  // A default update is expected to report op "UpdateCheck" with an empty result string, and no
  // "$is_first_time".
  PwEventUpdate check;
  PwEventUninstall uninstall;
  PwEventAppOpenNotification notification;
  notification.msgTitle = "title";
  notification.planId = "plan";
  notification.planType = "type";
  const struct {
    std::function<void()> call;
    std::string event;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {[&] { tracker_->trackClick(click, none_); }, "PwEventClick",
       {"\"pw_click_type\":\"Button\"", "\"pw_name\":\"立即安装\"", "\"pw_tab_index\":2", "\"$is_first_time\":true"},
       {"pw_banner_index", "pw_title"}},
      {[&] { tracker_->trackFile(file, none_); }, "PwEventFile",
       {"\"pw_io\":\"Output\"", "\"pw_width\":640"},
       {"pw_size", "pw_result"}},
      {[&] { tracker_->trackUpdate(check, none_); }, "PwEventUpdate",
       {"\"pw_update_op\":\"UpdateCheck\",\"pw_update_result\":\"\""},
       {"$is_first_time"}},
      {[&] { tracker_->trackUninstall(uninstall, none_); }, "PwEventUninstall", {}, {"pw_uninstall_reason", "$is_first_time"}},
      {[&] { tracker_->trackAppOpenNotification(&notification, none_); }, "AppOpenNotification",
       {"\"$sf_msg_title\":\"title\"", "\"$sf_plan_id\":\"plan\"", "\"$sf_plan_type\":\"type\""},
       {"$sf_link_url"}},
      {[&] { tracker_->trackLaunch({}, none_); }, "PwEventLaunch", {}, {"$is_first_time"}},
      {[&] { tracker_->trackActivity({}, none_); }, "PwEventActivity",
       {"\"$ios_install_source\":\"android_id=123##imei=1234##mac=123\"", "\"$user_agent\":\"" + UserAgent() + "\""},
       {}},
  };
  for (const auto& c : cases) {
    c.call();
    const std::string properties = PropertiesOf(c.event);
    EXPECT_NE(properties, "") << c.event;
    for (const auto& p : c.present) EXPECT_TRUE(Has(properties, p)) << c.event << ": " << p << " in " << properties;
    for (const auto& a : c.absent) EXPECT_FALSE(Has(properties, a)) << c.event << ": " << a;
  }
}

// One trackActivity queues 11 records: the event and 10 profile records. The loop starts one past
// "before" to skip the event itself, and counts 3 set_once plus 7 set records.
TEST_F(Catalogue, ActivityUpdatesTheDeviceProfileWithOneRecordPerProperty) {
  const size_t before = Sdk::PendingRecords().size();
  tracker_->trackActivity({}, none_);
  tracker_->waitForSenders();
  const auto records = Sdk::PendingRecords();
  ASSERT_EQ(records.size(), before + 11);
  int setOnce = 0, set = 0;
  for (size_t i = before + 1; i < records.size(); ++i) {
    // ends_with needs C++20; since "type" is the last member, its value decides the count.
    setOnce += records[i].ends_with("\"type\":\"profile_set_once\"}");
    set += records[i].ends_with("\"type\":\"profile_set\"}");
  }
  EXPECT_EQ(setOnce, 3);  // $first_visit_time, pw_first_visit_date, $ios_install_source
  EXPECT_EQ(set, 7);
  // The install-source profile record is queued last.
  EXPECT_NE(records.back().find("\"$ios_install_source\":\"android_id=123##imei=1234##mac=123\""), std::string::npos);
  // The first profile record after the event holds the fixed clock formatted as text, with
  // milliseconds .123.
  EXPECT_NE(records[before + 1].find("\"$first_visit_time\":\"2023-11-14 22:13:20.123\""), std::string::npos)
      << records[before + 1];
}

// Writes are checked against a table of keys: an unknown key is refused, a string or a datetime
// cannot go to a key that accumulates, and valid key and value pairs raise nothing.
TEST(UserProfile, WriteModesByKeyAndValueType) {
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[] { ProfileUserPropertyString("pw_shoe_size", "42"); }, "Not supported user property [pw_shoe_size]!"},
      {[] { ProfileUserPropertyString("pw_visit_count", "1"); },
       "user property [pw_visit_count] is string type value, it cannot be accumulated!"},
      {[] { ProfileUserPropertyNumber("pw_nothing", int64_t{1}); }, "Not supported user property [pw_nothing]!"},
      {[] { ProfileUserPropertyDateTime("pw_paid_count", 0); },
       "user property [pw_paid_count] is datetime value, it cannot be accumulated or appended!"},
      {[] { ProfileUserPropertyString("pw_user_name", "n"); }, ""},
      {[] { ProfileUserPropertyNumber("pw_consumption", 2.5); }, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedMessage(c.call), c.message);
  // ProfileModeOf reports the write mode from that same table for both "pw_" and "$" keys.
  EXPECT_EQ(ProfileModeOf("pw_first_paid_date"), ProfileMode::SetOnce);
  EXPECT_EQ(ProfileModeOf("pw_paid_count"), ProfileMode::Increment);
  EXPECT_EQ(ProfileModeOf("pw_last_paid_date"), ProfileMode::Set);
  EXPECT_EQ(ProfileModeOf("$first_visit_time"), ProfileMode::SetOnce);
}

class DeviceLocale : public analytics_test::TrackerHome {};

// A stored locale is used only when it has a country part; "" and "fr" fall back to the user's
// zh_CN. The country keeps everything after the first underscore, as "US_POSIX" shows.
TEST_F(DeviceLocale, StoredLocaleWinsOverTheUsersLocale) {
  // The user's locale is zh_CN (TrackerHome).
  const struct {
    std::string stored;
    std::string locale, language, country;
  } cases[] = {
      {"pt_BR", "pt_BR", "pt", "BR"},
      {"en_US_POSIX", "en_US_POSIX", "en", "US_POSIX"},
      {"", "zh_CN", "zh", "CN"},
      {"fr", "zh_CN", "zh", "CN"},
  };
  for (const auto& c : cases) {
    const LocaleTexts texts = DeriveLocale(c.stored);
    EXPECT_EQ(texts.locale, c.locale) << c.stored;
    EXPECT_EQ(texts.language, c.language);
    EXPECT_EQ(texts.country, c.country);
  }
}

// The expectations come from ExpectedSystemFacts, so each system compares against its own facts.
TEST(DeviceDescriptors, SystemNameAndUserAgent) {
  const analytics_test::SystemFacts system = analytics_test::ExpectedSystemFacts();
  EXPECT_EQ(OsName(), system.os);
  EXPECT_EQ(OsVersion(), system.osVersion);
  EXPECT_EQ(UserAgent(), system.userAgent);
}

}  // namespace
}  // namespace plenwick::metrics
