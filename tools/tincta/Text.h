#pragma once

// Small text helpers shared by the tool's output and error messages.

#include <string>
#include <string_view>

namespace zoven::tool {

/// text with every byte outside printable ASCII shown as \xNN, so that file
/// contents quoted in an error line cannot drive the terminal.
std::string Printable(std::string_view text);

/// text as one CSV field: quoted (with quotes doubled) when it holds a
/// comma, a quote or a line break.
std::string CsvField(std::string_view text);

/// value with digits decimals, as printf's %.*f would.
std::string Fixed(double value, int digits);

}  // namespace zoven::tool
