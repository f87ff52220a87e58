#pragma once

#include <string>
#include <string_view>

namespace wpi {

/// A borrowed piece of text handed to a call that reads it at once (for
/// example a driver-station report). It does not own its characters, so it
/// must not outlive the string or literal it was made from.
class Twine {
 public:
  /// Text from a NUL-terminated string; a null pointer is the empty text.
  Twine(const char* text) : m_text(text ? std::string_view(text) : std::string_view()) {}  // NOLINT: implicit by design
  /// Text from a standard string, borrowed.
  Twine(const std::string& text) : m_text(text) {}  // NOLINT: implicit by design
  /// Text from a string view, borrowed.
  Twine(std::string_view text) : m_text(text) {}  // NOLINT: implicit by design

  /// A copy of the text.
  std::string str() const { return std::string(m_text); }
  /// The text without copying; valid as long as the source is.
  std::string_view view() const { return m_text; }
  /// True when the text has no characters.
  bool isTriviallyEmpty() const { return m_text.empty(); }

 private:
  std::string_view m_text;
};

}  // namespace wpi
