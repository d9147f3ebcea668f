#include "tests/support/environment_variables.h"

// Windows: the CRT's wide calls, which update the system's environment block too (what
// GetEnvironmentVariableW and a child process see). The CRT cannot hold an empty value: setting
// one removes the variable.

#include <stdlib.h>

#include "platform/codepage.h"
#include "platform/environment.h"

namespace TestSupport {

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  ::_wputenv_s(Platform::Utf8ToWide(name).c_str(), Platform::Utf8ToWide(value.value_or("")).c_str());
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const std::optional<std::wstring> value = Platform::GetEnvironmentVariable(Platform::Utf8ToWide(name));
  if (!value) return std::nullopt;
  return Platform::WideToUtf8(*value);
}

}  // namespace TestSupport
