#pragma once
// The process switched to a locale whose numbers have a decimal comma, as GTK's start switches it
// to the one the environment names; the previous locale (and LOCPATH) come back when the object
// goes. POSIX (decimal_comma_locale.cpp): de_DE.UTF-8. Windows (win32/decimal_comma_locale.cpp):
// the C runtime's German_Germany.1252.
//
// On POSIX scripts/setup generates the locale. Where the system still lacks it, it is compiled
// from the system's locale sources (localedef) into a folder of the object's own and found
// through LOCPATH, so the tests keep testing something on such a machine.
//
//   TestSupport::DecimalCommaLocale locale;
//   ASSERT_EQ(locale.Problem(), "");
//   ... std::snprintf(..., "%.2f", 0.5) now gives "0,50" ...

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace TestSupport {

class DecimalCommaLocale {
 public:
  static const char* const kName;

  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // Empty when the process now runs in the locale; otherwise why it does not.
  const std::string& Problem() const { return problem_; }
  // The variables that put a child program in the same locale: LANG and LC_ALL, and LOCPATH when
  // the locale was compiled here. None on Windows, where a program's locale is its own choice.
  std::vector<std::pair<std::string, std::string>> Environment() const;

 private:
  bool Switch();

  std::string previousLocale_;
  bool hadLocPath_ = false;
  std::string previousLocPath_;
  std::unique_ptr<TempDir> compiled_;
  std::string problem_;
};

}  // namespace TestSupport
