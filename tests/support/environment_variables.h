#pragma once
// Setting this process's environment variables the same way on every system (a child program
// gets the parent's environment): environment_variables_<system>.cpp.

#include <optional>
#include <string>

namespace TestSupport {

// Sets `name` to `value`, or removes it when there is no value.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);
std::optional<std::string> EnvironmentValue(const std::string& name);

// Sets a variable for its lifetime, then restores the old value (or removes it).
class ScopedEnvironmentValue {
 public:
  ScopedEnvironmentValue(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), old_(EnvironmentValue(name_)) {
    SetEnvironmentValue(name_, value);
  }
  ~ScopedEnvironmentValue() { SetEnvironmentValue(name_, old_); }
  ScopedEnvironmentValue(const ScopedEnvironmentValue&) = delete;
  ScopedEnvironmentValue& operator=(const ScopedEnvironmentValue&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace TestSupport
