// The SDK's acceptance rules: names, identifiers, text values and whole property sets, with the
// exact words written to standard error.

#include "analytics/sdk/validation.h"

#include <gtest/gtest.h>

#include "analytics/sdk/properties_node.h"
#include "tests/analytics/analytics_test_support.h"

namespace usage_analytics {
namespace {

using analytics_test::StderrOf;

// From these cases, a name of 1 to 100 bytes passes if it starts with a letter, '_' or '$' and has
// no '-', space or non-ASCII byte. An empty name and a 101-byte name get the same message, which
// is built from the label passed to CheckName.
TEST(Validation, EventNamesAndPropertyKeys) {
  const struct {
    std::string name;
    bool ok;
    std::string message;
  } cases[] = {
      {"PwEventTask", true, ""},
      {"$SignUp", true, ""},
      {"_x9", true, ""},
      {std::string(100, 'a'), true, ""},
      {std::string(101, 'a'), false, "The Event Name is empty or too long, max length is 100\n"},
      {"", false, "The Event Name is empty or too long, max length is 100\n"},
      {"9lives", false, "The Event Name need to be a valid variable name.\n"},
      {"pw-name", false, "The Event Name need to be a valid variable name.\n"},
      {"pw name", false, "The Event Name need to be a valid variable name.\n"},
      {"\xE4\xB8\x8B", false, "The Event Name need to be a valid variable name.\n"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    // Both the text written to standard error and the result are checked; an accepted name writes
    // nothing.
    EXPECT_EQ(StderrOf([&] { ok = CheckName(c.name, "Event Name"); }), c.message) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

// An identifier may be 1 to 255 bytes; an empty one gets its own message, separate from the
// too-long message.
TEST(Validation, IdentifiersUpTo255Bytes) {
  const struct {
    size_t length;
    bool ok;
    std::string message;
  } cases[] = {
      {1, true, ""},
      {255, true, ""},
      {256, false, "The Distinct ID is too long, max length is 255.\n"},
      {0, false, "The Distinct ID is empty.\n"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(StderrOf([&] { ok = CheckIdentifier(std::string(c.length, 'd'), "Distinct ID"); }), c.message);
    EXPECT_EQ(ok, c.ok) << c.length;
  }
}

// The cases sit on both sides of each limit of well-formed UTF-8 and of the control characters:
// tab, LF and CR pass, while NUL, DEL and the other control bytes tested fail.
TEST(Validation, Utf8AcceptanceByteByByte) {
  const struct {
    std::string bytes;
    bool ok;
  } cases[] = {
      {"\xE2\x82\xAC", true},          // euro sign
      {"\xC0\x80", false},             // overlong NUL
      {"\xC1\xBF", false},             // overlong
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\x9F\xBF", false},         // overlong three-byte form
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},         // surrogate half
      {"\xEF\xBF\xBF", true},
      {"\xF0\x8F\xBF\xBF", false},     // overlong four-byte form
      {"\xF0\x90\x80\x80", true},
      {"\xF3\xBF\xBF\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // lone continuation
      {"\t\n\r", true},
      {std::string(1, '\0'), false},
      {"\x08", false},
      {"\x0B", false},
      {"\x0C", false},
      {"\x1F", false},
      {"\x7F", false},
      {" ~", true},
  };
  // PrintToString shows the raw bytes readably when a case fails.
  for (const auto& c : cases) EXPECT_EQ(IsAcceptableUtf8(c.bytes), c.ok) << testing::PrintToString(c.bytes);
}

// 8192 bytes is the largest value accepted. A refused value, whether too long or not valid UTF-8,
// writes a message that repeats the whole value and leaves the earlier value in place.
TEST(Validation, SetStringRefusesTooLongAndInvalidTextsAndKeepsThePreviousValue) {
  PropertiesNode node;
  EXPECT_TRUE(node.SetString("k", std::string(8192, 'x')));
  std::string longText(8193, 'y');
  bool stored = true;
  EXPECT_EQ(StderrOf([&] { stored = node.SetString("k", longText); }),
            "String property 'k' is too long, value: " + longText + "\n");
  EXPECT_FALSE(stored);
  EXPECT_EQ(node.Find("k")->text(), std::string(8192, 'x'));

  EXPECT_EQ(StderrOf([&] { stored = node.SetString("k", "\xC0\x80"); }),
            "String property 'k' is not valid UTF-8 string, value: \xC0\x80\n");
  EXPECT_FALSE(stored);
  EXPECT_EQ(node.Find("k")->text().size(), 8192u);

  // A line break is allowed in a value and is written as the escape \n in the JSON output.
  EXPECT_TRUE(node.SetString("lf", "a\nb"));
  // The output starts with "k", which was set first, and its value is still the 8192 x's.
  EXPECT_EQ(node.ToJson().substr(0, 13), "{\"k\":\"xxxxxxx");
  EXPECT_NE(node.ToJson().find("\"lf\":\"a\\nb\""), std::string::npos);
  // The cast selects the const char* overload; a null pointer is refused and stores no key.
  EXPECT_FALSE(node.SetString("null", static_cast<const char*>(nullptr)));
  EXPECT_EQ(node.Find("null"), nullptr);
}

TEST(Validation, PropertySetRules) {
  // Builds a fresh node, lets the case fill it, and returns both CheckProperties' result and what
  // it wrote to standard error.
  const auto check = [](auto fill) {
    PropertiesNode node;
    fill(node);
    bool ok = false;
    const std::string message = StderrOf([&] { ok = CheckProperties(node); });
    return std::make_pair(ok, message);
  };
  EXPECT_EQ(check([](PropertiesNode& n) { n.SetDateTime("$time", 1, 2); n.SetString("$project", "p"); }),
            std::make_pair(true, std::string()));
  // $time is checked by type: a string that looks like a date is still refused because it is not a
  // DateTime.
  EXPECT_EQ(check([](PropertiesNode& n) { n.SetString("$time", "2021-01-02"); }),
            std::make_pair(false, std::string("The property '$time' should be DateTime type.\n")));
  EXPECT_EQ(check([](PropertiesNode& n) { n.SetNumber("$project", 1); }),
            std::make_pair(false, std::string("The property '$project' should be String type.\n")));
  // Property keys follow the same variable-name rule as event names, so "1st" is refused for its
  // leading digit.
  EXPECT_EQ(check([](PropertiesNode& n) { n.SetBool("1st", true); }),
            std::make_pair(false, std::string("The Property Key need to be a valid variable name.\n")));
}

}  // namespace
}  // namespace usage_analytics
