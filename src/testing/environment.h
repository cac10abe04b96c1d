#pragma once

#include <optional>
#include <string>

namespace qm {

// Gives a variable of this process's environment a value (or, with none,
// removes it) until the object goes, then puts back the value it had.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  void Set(const std::optional<std::string>& value) const;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The platform's way to change the environment (environment_posix.cpp, environment_windows.cpp).
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace qm
