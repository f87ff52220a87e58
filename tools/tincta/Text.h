#pragma once

// Small text helpers shared by the tool's output and error messages.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zoven::tool {

/// text with every byte outside printable ASCII shown as \xNN, so that file
/// contents quoted in an error line cannot drive the terminal.
std::string Printable(std::string_view text);

/// Why text cannot be shown as one line of a terminal or a CSV field (""
/// when it can): it must be valid UTF-8 (shortest forms, no surrogates) and
/// hold no control characters (C0, DEL, C1 including U+0085), no line or
/// paragraph separators and no format characters (bidi controls, zero-width
/// characters, soft hyphen, byte-order mark and the other invisible ones).
std::string CheckDisplayText(std::string_view text);

/// text as one CSV field: quoted (with quotes doubled) when it holds a
/// comma, a quote or a line break.
std::string CsvField(std::string_view text);

/// Append text to out as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

/// Append value to out: the shortest decimal that reads back as the same
/// double, or null when it is not finite.
void AppendJsonNumber(std::string& out, double value);

/// Append value to out as a JSON number with digits decimals, or null when
/// it is not finite.
void AppendJsonFixed(std::string& out, double value, int digits);

/// text cut to at most columns characters (code points), ending in an
/// ellipsis when cut.
std::string FitColumns(std::string_view text, std::size_t columns);

/// Append value to out with digits decimals, as printf's %.*f would.
void AppendFixed(std::string& out, double value, int digits);

/// Append value to out in decimal.
void AppendUnsigned(std::string& out, uint64_t value);

/// Append the UTC time as ISO 8601 with milliseconds, 2026-01-02T03:04:05.678Z.
void AppendTimestamp(std::string& out, std::chrono::system_clock::time_point time);

/// Words of text broken into lines of at most width bytes. A quoted passage
/// is kept on one line when it fits one, so that a message can be searched
/// for as quoted; a longer word or passage is cut between characters.
std::string Wrap(const std::string& text, std::size_t width);

/// value with digits decimals, as printf's %.*f would.
std::string Fixed(double value, int digits);

}  // namespace zoven::tool
