/*
 * Flattens a Twine into a std::string. str starts empty and appends the left child, then the right
 * one; a child that is itself a Twine appends its own children into the same string, so nested
 * concatenations are written depth-first in order. Numeric children are formatted with snprintf
 * into a local buffer and then appended, while null and empty children add nothing.
 */
#include <wpi/Twine.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace wpi {

std::string Twine::str() const {
  std::string out;
  Append(out);
  return out;
}

void Twine::Append(std::string& out) const {
  AppendChild(out, m_lhs, m_lhsKind);
  AppendChild(out, m_rhs, m_rhsKind);
}

void Twine::AppendChild(std::string& out, Child child, NodeKind kind) {
  // 32 bytes hold any 64-bit integer in decimal, with its sign and the terminator.
  char number[32];
  switch (kind) {
    case kNull:
    case kEmpty:
    case kSmallString:  // never built by this header; nothing to read safely
      return;
    case kTwine:
      child.twine->Append(out);
      return;
    case kCString:
      out += child.cString;
      return;
    case kStdString:
      out += *child.stdString;
      return;
    case kStringRef:
      out.append(child.stringRef->data(), child.stringRef->size());
      return;
    case kChar:
      out += child.character;
      return;
    case kDecUI:
      std::snprintf(number, sizeof number, "%u", child.decUI);
      break;
    case kDecI:
      std::snprintf(number, sizeof number, "%d", child.decI);
      break;
    case kDecUL:
      std::snprintf(number, sizeof number, "%lu", *child.decUL);
      break;
    case kDecL:
      std::snprintf(number, sizeof number, "%ld", *child.decL);
      break;
    case kDecULL:
      std::snprintf(number, sizeof number, "%llu", *child.decULL);
      break;
    case kDecLL:
      std::snprintf(number, sizeof number, "%lld", *child.decLL);
      break;
    case kUHex:
      std::snprintf(number, sizeof number, "%" PRIX64, *child.uHex);
      break;
    // An unrecognised kind adds nothing.
    default:
      return;
  }
  out += number;
}

}  // namespace wpi
