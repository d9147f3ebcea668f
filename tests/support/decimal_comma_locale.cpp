/*
 * Puts the whole process in a locale whose decimal point is a comma. When setlocale cannot switch
 * to de_DE.UTF-8 as installed, the locale is compiled with localedef into a temporary folder and
 * LOCPATH is pointed there. The constructor records the current locale and LOCPATH first, so the
 * destructor can restore both whatever happened in between. Environment hands the same choice on
 * to child programs.
 */
#include "tests/support/decimal_comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace TestSupport {

const char* const DecimalCommaLocale::kName = "de_DE.UTF-8";

namespace {

bool NumbersHaveADecimalComma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

}  // namespace

DecimalCommaLocale::DecimalCommaLocale() {
  // setlocale's returned text can be overwritten by later calls, so it is copied before any
  // switch.
  if (const char* current = std::setlocale(LC_ALL, nullptr)) previousLocale_ = current;
  if (const char* locPath = std::getenv("LOCPATH")) hadLocPath_ = true, previousLocPath_ = locPath;
  if (Switch()) return;
  compiled_ = std::make_unique<TempDir>("qv-locale");
  const std::filesystem::path target = compiled_->path() / kName;
  // -c writes the locale even when the sources draw warnings.
  const std::string command = "localedef -c -i de_DE -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
  // A shell that ran but failed is not caught by the -1 test; the missing LC_NUMERIC file catches
  // that case.
  if (std::system(command.c_str()) == -1 || !std::filesystem::exists(target / "LC_NUMERIC")) {
    problem_ = std::string(kName) + " is not installed and cannot be compiled here (localedef and the locales "
               "package's sources); run scripts/setup";
    // Without the folder, Environment adds no LOCPATH that would point at nothing.
    compiled_.reset();
    return;
  }
  ::setenv("LOCPATH", compiled_->path().c_str(), 1);
  if (!Switch()) problem_ = std::string("the compiled ") + kName + " does not give numbers a decimal comma";
}

DecimalCommaLocale::~DecimalCommaLocale() {
  if (hadLocPath_) ::setenv("LOCPATH", previousLocPath_.c_str(), 1);
  else ::unsetenv("LOCPATH");
  std::setlocale(LC_ALL, previousLocale_.empty() ? "C" : previousLocale_.c_str());
}

// Succeeding at setlocale is not enough: the locale must also really make localeconv report a
// comma.
bool DecimalCommaLocale::Switch() { return std::setlocale(LC_ALL, kName) != nullptr && NumbersHaveADecimalComma(); }

std::vector<std::pair<std::string, std::string>> DecimalCommaLocale::Environment() const {
  std::vector<std::pair<std::string, std::string>> variables = {{"LANG", kName}, {"LC_ALL", kName}};
  if (compiled_) variables.emplace_back("LOCPATH", compiled_->path().string());
  return variables;
}

}  // namespace TestSupport
