#pragma once

// Text that a target file's names and error lines may show: names are
// printed raw in terminal and CSV lines, error lines quote file contents.

#include <string>
#include <string_view>

namespace zoven::detail {

/// Why text cannot be shown as one line of a terminal or a CSV field (""
/// when it can): valid UTF-8 (shortest forms, no surrogates) without control
/// characters (C0, DEL, C1), line or paragraph separators or invisible
/// format characters (bidi controls, zero-width characters, soft hyphen,
/// byte-order mark and the like).
std::string CheckDisplayText(std::string_view text);

/// text with every byte outside printable ASCII shown as \xNN.
std::string Printable(std::string_view text);

}  // namespace zoven::detail
