#pragma once

#include <cstdint>
#include <string>

#include <wpi/StringRef.h>

namespace wpi {

/// A borrowed piece of text, or a concatenation of such pieces, handed to a
/// call that reads it at once (for example a driver-station report). It keeps
/// pointers to what it was built from, so it must not outlive them; build it
/// in the call's argument list.
///
/// The platform's functions take a Twine by reference and read its nodes
/// themselves, so the two child slots, the kind tags and their numbering are
/// its binary interface; the constructors are inline for the same reason.
class Twine {
  // What a child slot holds; the numbering is the platform's.
  enum NodeKind : unsigned char {
    kNull,         ///< Nothing: the result of concatenating with a null Twine.
    kEmpty,        ///< The empty text.
    kTwine,        ///< Another Twine (child.twine).
    kCString,      ///< A NUL-terminated string (child.cString).
    kStdString,    ///< A standard string (child.stdString).
    kStringRef,    ///< A StringRef (child.stringRef).
    kSmallString,  ///< A growable character buffer of the platform's; never built here.
    kChar,         ///< One character (child.character).
    kDecUI,        ///< An unsigned int in decimal (child.decUI).
    kDecI,         ///< An int in decimal (child.decI).
    kDecUL,        ///< An unsigned long in decimal (*child.decUL).
    kDecL,         ///< A long in decimal (*child.decL).
    kDecULL,       ///< An unsigned long long in decimal (*child.decULL).
    kDecLL,        ///< A long long in decimal (*child.decLL).
    kUHex,         ///< A 64-bit number in hexadecimal (*child.uHex).
  };

  union Child {
    const Twine* twine;
    const char* cString;
    const std::string* stdString;
    const StringRef* stringRef;
    const void* smallString;
    char character;
    unsigned int decUI;
    int decI;
    const unsigned long* decUL;        // NOLINT(runtime/int)
    const long* decL;                  // NOLINT(runtime/int)
    const unsigned long long* decULL;  // NOLINT(runtime/int)
    const long long* decLL;            // NOLINT(runtime/int)
    const uint64_t* uHex;
  };

 public:
  /// The empty text.
  Twine() = default;
  /// Another reference to the same pieces.
  Twine(const Twine&) = default;
  Twine& operator=(const Twine&) = delete;

  /// Text from a NUL-terminated string.
  Twine(const char* text) {  // NOLINT: implicit by design
    if (text != nullptr && text[0] != '\0') {
      m_lhs.cString = text;
      m_lhsKind = kCString;
    }
  }
  /// Text of a standard string, borrowed.
  Twine(const std::string& text) : m_lhsKind(kStdString) {  // NOLINT: implicit by design
    m_lhs.stdString = &text;
  }
  /// Text of a StringRef, borrowed.
  Twine(const StringRef& text) : m_lhsKind(kStringRef) {  // NOLINT: implicit by design
    m_lhs.stringRef = &text;
  }
  /// One character.
  explicit Twine(char value) : m_lhsKind(kChar) { m_lhs.character = value; }
  /// A number in decimal.
  explicit Twine(unsigned value) : m_lhsKind(kDecUI) { m_lhs.decUI = value; }
  /// A number in decimal.
  explicit Twine(int value) : m_lhsKind(kDecI) { m_lhs.decI = value; }
  /// A number in decimal, borrowed.
  explicit Twine(const long long& value) : m_lhsKind(kDecLL) {  // NOLINT(runtime/int)
    m_lhs.decLL = &value;
  }
  /// A number in decimal, borrowed.
  explicit Twine(const unsigned long long& value) : m_lhsKind(kDecULL) {  // NOLINT(runtime/int)
    m_lhs.decULL = &value;
  }

  /// This text followed by suffix.
  Twine concat(const Twine& suffix) const {
    if (m_lhsKind == kNull || suffix.m_lhsKind == kNull) {
      return Twine(kNull);
    }
    if (m_lhsKind == kEmpty) {
      return suffix;
    }
    if (suffix.m_lhsKind == kEmpty) {
      return *this;
    }
    Twine joined;
    joined.m_lhs.twine = this;
    joined.m_lhsKind = kTwine;
    joined.m_rhs.twine = &suffix;
    joined.m_rhsKind = kTwine;
    // A unary side is stored directly, so the result does not point at a
    // temporary that dies before it.
    if (m_rhsKind == kEmpty) {
      joined.m_lhs = m_lhs;
      joined.m_lhsKind = m_lhsKind;
    }
    if (suffix.m_rhsKind == kEmpty) {
      joined.m_rhs = suffix.m_lhs;
      joined.m_rhsKind = suffix.m_lhsKind;
    }
    return joined;
  }

  /// True when the text is known to be empty without looking at it.
  bool isTriviallyEmpty() const { return m_lhsKind == kNull || m_lhsKind == kEmpty; }

  /// The whole text, copied.
  std::string str() const;

 private:
  explicit Twine(NodeKind kind) : m_lhsKind(kind) {}

  void Append(std::string& out) const;
  static void AppendChild(std::string& out, Child child, NodeKind kind);

  Child m_lhs{};
  Child m_rhs{};
  NodeKind m_lhsKind = kEmpty;
  NodeKind m_rhsKind = kEmpty;
};

/// a followed by b.
inline Twine operator+(const Twine& a, const Twine& b) { return a.concat(b); }

}  // namespace wpi
