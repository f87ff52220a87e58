#include "DisplayText.h"

#include <cstdint>
#include <cstdio>

namespace zoven::detail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Characters that move the cursor, change direction or show nothing; any of
// them in a name would make two names look alike or garble a line.
bool IsInvisibleOrControl(uint32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    return true;  // C0, DEL, C1 (U+0085 included).
  }
  switch (c) {
    case 0x00AD:  // Soft hyphen.
    case 0x061C:  // Arabic letter mark.
    case 0x06DD:
    case 0x070F:
    case 0x08E2:
    case 0x180E:  // Mongolian vowel separator.
    case 0xFEFF:  // Byte-order mark.
    case 0x110BD:
    case 0x110CD:
    case 0xE0001:
      return true;
    default:
      break;
  }
  return (c >= 0x0600 && c <= 0x0605) ||    // Arabic number signs.
         (c >= 0x200B && c <= 0x200F) ||    // Zero-width characters, LRM, RLM.
         (c >= 0x2028 && c <= 0x202E) ||    // Line and paragraph separators, bidi embeddings.
         (c >= 0x2060 && c <= 0x206F) ||    // Word joiner, invisible operators, bidi isolates.
         (c >= 0xFFF9 && c <= 0xFFFB) ||    // Interlinear annotation.
         (c >= 0x13430 && c <= 0x1343F) ||  // Egyptian hieroglyph format controls.
         (c >= 0x1BCA0 && c <= 0x1BCA3) ||  // Shorthand format controls.
         (c >= 0x1D173 && c <= 0x1D17A) ||  // Musical symbol format controls.
         (c >= 0xE0020 && c <= 0xE007F);    // Tag characters.
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
  Utf8Char out;
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  uint32_t c = 0;
  uint32_t smallest = 0;
  if (lead < 0x80) {
    length = 1;
    c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    smallest = 0x10000;
  } else {
    out.faultAt = i;
    return out;
  }
  if (text.size() - i < length) {
    out.faultAt = i;
    out.cutShort = true;
    return out;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0u) != 0x80u) {
      out.faultAt = i + k;
      return out;
    }
    c = (c << 6) | (next & 0x3Fu);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out.faultAt = i;  // Overlong, beyond Unicode, or a surrogate.
    return out;
  }
  out.code = c;
  out.length = length;
  return out;
}

std::string CheckDisplayText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = DecodeUtf8(text, i);
    if (c.length == 0) {
      return c.cutShort ? "is not valid UTF-8 (cut short at byte " + std::to_string(i) + ")"
                        : "is not valid UTF-8 (byte " + std::to_string(c.faultAt) + ")";
    }
    if (IsInvisibleOrControl(c.code)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code));
      return std::string("must not contain control or invisible formatting characters (") +
             code + " at byte " + std::to_string(i) + ")";
    }
    i += c.length;
  }
  return {};
}

}  // namespace zoven::detail
