#include <cstdlib>

#include "testing/environment.h"

namespace qm {

// The C runtime's copy of the environment, which getenv reads; an empty value removes the variable.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace qm
