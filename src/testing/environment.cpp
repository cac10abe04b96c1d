/*
 * Remembers the variable's earlier value when constructed, sets the new one, and puts the old one
 * back through setEnvironmentVariable when destroyed.
 */
#include "testing/environment.h"

#include <cstdlib>
#include <utility>

namespace qm {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // A variable that was unset leaves saved_ empty, so the destructor removes it again.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  Set(value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { Set(saved_); }

void ScopedEnvironmentVariable::Set(const std::optional<std::string>& value) const {
  setEnvironmentVariable(name_, value);
}

}  // namespace qm
