/*
 * Reads a command's positional arguments from a JSON array, with one typed reader for each kind of
 * argument. Each reader goes through the bounds check in at, and reports a mismatch as an Error
 * that names the argument counted from one. A null argument reads as the empty value of its kind:
 * empty text, zero or an empty list. badArguments puts the shared message and the command's name
 * in front of such an error.
 */
#include "app/command_args.h"

#include <cmath>
#include <cstdint>

#include "app/messages.h"

namespace qm {

Result<const Json*> CommandArgs::at(size_t index) const {
  // An args_ that is not an array counts as holding no arguments, so every index reports missing.
  if (!args_.is_array() || index >= args_.size()) {
    return std::unexpected(Error("argument " + std::to_string(index + 1) + " is missing"));
  }
  return &args_[index];
}

Result<std::string> CommandArgs::Text(size_t index) const {
  auto arg = at(index);
  if (!arg) return std::unexpected(arg.error());
  if ((*arg)->is_null()) return std::string();
  if (!(*arg)->is_string()) return std::unexpected(Error("argument " + std::to_string(index + 1) + " is not a string"));
  return (*arg)->get<std::string>();
}

Result<int64_t> CommandArgs::Integer(size_t index) const {
  auto arg = at(index);
  if (!arg) return std::unexpected(arg.error());
  const Json& value = **arg;
  if (value.is_null()) return int64_t{0};
  if (value.is_number_unsigned()) {
    // An unsigned value above INT64_MAX, such as 2^63, falls through to the error instead of
    // wrapping negative.
    if (value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    return value.get<int64_t>();
  } else if (value.is_number_float()) {
    // Whole numbers in the signed 64-bit range only; the conversion is undefined outside it.
    double number = value.get<double>();
    // For example, 3.0 gives 3 and 2.5 fails the trunc test; 0x1p63 itself is excluded because it
    // is one past INT64_MAX.
    if (number >= -0x1p63 && number < 0x1p63 && number == std::trunc(number)) return static_cast<int64_t>(number);
  }
  return std::unexpected(Error("argument " + std::to_string(index + 1) + " is not an integer"));
}

Result<std::vector<std::string>> CommandArgs::TextList(size_t index) const {
  auto arg = at(index);
  if (!arg) return std::unexpected(arg.error());
  std::vector<std::string> items;
  if ((*arg)->is_null()) return items;
  if (!(*arg)->is_array()) return std::unexpected(Error("argument " + std::to_string(index + 1) + " is not a list"));
  for (const auto& item : **arg) {
    if (!item.is_string())
      return std::unexpected(Error("argument " + std::to_string(index + 1) + " holds a non-string"));
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<qm::Profile> CommandArgs::Profile(size_t index) const {
  auto arg = at(index);
  if (!arg) return std::unexpected(arg.error());
  return fromJson<qm::Profile>(**arg);
}

std::string CommandArgs::badArguments(const Error& error) const {
  return std::string(messages::kBadArguments) + " (" + std::string(method_) + "): " + error.Message();
}

}  // namespace qm
