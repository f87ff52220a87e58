#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace wpi {

/// A borrowed run of characters: a pointer and a length, nothing owned. The
/// platform passes these by value (two words), so this layout is part of its
/// binary interface.
class StringRef {
 public:
  /// The empty text.
  StringRef() = default;
  StringRef(std::nullptr_t) = delete;
  /// Text from a NUL-terminated string; a null pointer is the empty text.
  StringRef(const char* text)  // NOLINT: implicit by design
      : m_data(text), m_length(text != nullptr ? std::strlen(text) : 0) {}
  /// length characters from data.
  constexpr StringRef(const char* data, std::size_t length)  // NOLINT
      : m_data(data), m_length(length) {}
  /// Text of a standard string, borrowed.
  StringRef(const std::string& text)  // NOLINT: implicit by design
      : m_data(text.data()), m_length(text.size()) {}

  /// The first character (not NUL-terminated).
  const char* data() const noexcept { return m_data; }
  /// The number of characters.
  std::size_t size() const noexcept { return m_length; }
  /// True when there are no characters.
  bool empty() const noexcept { return m_length == 0; }
  /// A copy of the text.
  std::string str() const { return m_length == 0 ? std::string() : std::string(m_data, m_length); }
  /// A copy of the text.
  operator std::string() const { return str(); }  // NOLINT

 private:
  const char* m_data = nullptr;
  std::size_t m_length = 0;
};

}  // namespace wpi
