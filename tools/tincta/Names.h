#pragma once

// Words the command line uses for values, kept in one table per kind so that
// parsing, help and output spell each the same way.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoven::tool {

template <typename E>
struct Named {
  const char* name;
  E value;
};

/// The names of a table, in order.
template <typename E, std::size_t N>
std::vector<std::string> NamesOf(const std::array<Named<E>, N>& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) {
    names.emplace_back(entry.name);
  }
  return names;
}

/// The names of a table joined by separator: "text|json|csv".
template <typename E, std::size_t N>
std::string JoinedNames(const std::array<Named<E>, N>& table, std::string_view separator) {
  std::string joined;
  for (const auto& entry : table) {
    if (!joined.empty()) {
      joined += separator;
    }
    joined += entry.name;
  }
  return joined;
}

/// The value called name in table, if any.
template <typename E, std::size_t N>
std::optional<E> ValueNamed(const std::array<Named<E>, N>& table, std::string_view name) {
  for (const auto& entry : table) {
    if (name == entry.name) {
      return entry.value;
    }
  }
  return std::nullopt;
}

/// The name of value in table ("?" if it has none).
template <typename E, std::size_t N>
const char* NameOf(const std::array<Named<E>, N>& table, E value) {
  for (const auto& entry : table) {
    if (entry.value == value) {
      return entry.name;
    }
  }
  return "?";
}

}  // namespace zoven::tool
