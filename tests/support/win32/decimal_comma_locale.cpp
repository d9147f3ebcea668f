#include "tests/support/decimal_comma_locale.h"

#include <clocale>
#include <cstring>

namespace TestSupport {

// The C runtime's own name of German (Germany) with its ANSI code page; every Windows has it.
const char* const DecimalCommaLocale::kName = "German_Germany.1252";

DecimalCommaLocale::DecimalCommaLocale() {
  if (const char* current = std::setlocale(LC_ALL, nullptr)) previousLocale_ = current;
  if (!Switch()) problem_ = std::string("the C runtime's ") + kName + " does not give numbers a decimal comma";
}

DecimalCommaLocale::~DecimalCommaLocale() {
  std::setlocale(LC_ALL, previousLocale_.empty() ? "C" : previousLocale_.c_str());
}

bool DecimalCommaLocale::Switch() {
  return std::setlocale(LC_ALL, kName) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

std::vector<std::pair<std::string, std::string>> DecimalCommaLocale::Environment() const { return {}; }

}  // namespace TestSupport
