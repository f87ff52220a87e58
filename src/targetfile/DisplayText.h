#pragma once

// Text that a target file's names and error lines may show: names are
// printed raw in terminal and CSV lines, error lines quote file contents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zoven::detail {

/// One character of UTF-8 text, or where the text stops being UTF-8.
struct Utf8Char {
  uint32_t code = 0;        ///< Its code point.
  std::size_t length = 0;   ///< Its bytes; 0 when they are not valid UTF-8.
  std::size_t faultAt = 0;  ///< When length is 0: the byte at fault.
  bool cutShort = false;    ///< When length is 0: the text ends inside it.
};

/// The character at byte i of text (i < text.size()), which must be in its
/// shortest form, no surrogate and at most U+10FFFF.
Utf8Char DecodeUtf8(std::string_view text, std::size_t i);

/// Why text cannot be shown as one line of a terminal or a CSV field (""
/// when it can): valid UTF-8 (shortest forms, no surrogates) without control
/// characters (C0, DEL, C1), line or paragraph separators or invisible
/// format characters (bidi controls, zero-width characters, soft hyphen,
/// byte-order mark and the like).
std::string CheckDisplayText(std::string_view text);

/// text with every byte outside printable ASCII shown as \xNN.
std::string Printable(std::string_view text);

}  // namespace zoven::detail
