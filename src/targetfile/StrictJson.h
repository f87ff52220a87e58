#pragma once

// A strict JSON reader (RFC 8259) for files people edit by hand: every
// fault is one line with its line and column, nesting and work are
// bounded, and nothing is kept but what the caller asks for.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zoven::detail {

/// A value as the reader hands it out: scalars decoded, lists and objects
/// only by kind and place (walk them with JsonReader::ForEach...).
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;       ///< A string's decoded bytes (valid UTF-8).
  std::size_t begin = 0;  ///< The value's bytes in the document.
  std::size_t end = 0;
};

/// Reads one document from bytes, which must outlive the reader. A leading
/// UTF-8 byte-order mark is skipped; lines and columns count from after it.
class JsonReader {
 public:
  /// depthHint ends the error for nesting deeper than maxDepth, in brackets.
  JsonReader(std::string_view bytes, int maxDepth, std::string depthHint);
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  /// "" when the bytes hold one well-formed document no deeper than the
  /// limit, else "not valid JSON: ... at line L, column C" (columns in
  /// bytes) or the nesting error. Call once, before the walks below.
  std::string CheckSyntax();

  /// The top-level value of a checked document.
  JsonValue Document();

  /// Each member of object in file order, to each(key, value), until each
  /// returns false.
  void ForEachMember(const JsonValue& object,
                     const std::function<bool(std::string, JsonValue)>& each);

  /// Each item of list in order, until each returns false.
  void ForEachItem(const JsonValue& list, const std::function<bool(JsonValue)>& each);

 private:
  class Parser;
  std::unique_ptr<Parser> m_parser;
};

}  // namespace zoven::detail
