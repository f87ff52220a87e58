#pragma once

// The part of the {fmt} formatting library (part of the platform's wpiutil
// from 2022) that frc/Errors.h's reports rest on: "{}" replacement fields,
// filled in order from text, characters, booleans, numbers and pointers, with
// "{{" and "}}" for literal braces. Numbers are written as {fmt} writes them
// for "{}": integers in decimal, floating point as the shortest text that
// reads back to the same value. A format string that uses anything else
// (an index, or a width, precision or type after a colon) or names more fields than it has
// arguments throws fmt::format_error, as {fmt} does for a format string it
// cannot check at compile time.
//
// The names a program uses are {fmt}'s, in the inline namespace of the
// {fmt} version the season ships (v8 in 2022 up to v11 from 2025, v12 in 2027); the
// implementation is the stand-in's own, in this header.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <standin/Season.h>

#if STANDIN_WPILIB_SEASON >= 2027
#define STANDIN_FMT_NAMESPACE v12
#elif STANDIN_WPILIB_SEASON >= 2025
#define STANDIN_FMT_NAMESPACE v11
#elif STANDIN_WPILIB_SEASON >= 2024
#define STANDIN_FMT_NAMESPACE v10
#elif STANDIN_WPILIB_SEASON >= 2023
#define STANDIN_FMT_NAMESPACE v9
#else
#define STANDIN_FMT_NAMESPACE v8
#endif

/// A format string given as a literal (anything else does not compile).
#define FMT_STRING(s) ::fmt::string_view("" s)

namespace fmt {
inline namespace STANDIN_FMT_NAMESPACE {

/// A format string or argument that could not be formatted.
class format_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Borrowed text: a pointer and a length.
template <typename Char>
class basic_string_view {
 public:
  constexpr basic_string_view() noexcept = default;
  constexpr basic_string_view(const Char* text, std::size_t size) noexcept
      : m_data(text), m_size(size) {}
  /// A NUL-terminated string; a null pointer is a format_error.
  basic_string_view(const Char* text)  // NOLINT: implicit, as {fmt}'s
      : m_data(text), m_size(text != nullptr ? std::char_traits<Char>::length(text) : 0) {
    if (text == nullptr) {
      throw format_error("string pointer is null");
    }
  }
  template <typename Traits, typename Alloc>
  basic_string_view(const std::basic_string<Char, Traits, Alloc>& text) noexcept  // NOLINT
      : m_data(text.data()), m_size(text.size()) {}
  template <typename Traits>
  basic_string_view(std::basic_string_view<Char, Traits> text) noexcept  // NOLINT
      : m_data(text.data()), m_size(text.size()) {}

  constexpr const Char* data() const noexcept { return m_data; }
  constexpr std::size_t size() const noexcept { return m_size; }
  constexpr const Char* begin() const noexcept { return m_data; }
  constexpr const Char* end() const noexcept { return m_data + m_size; }

 private:
  const Char* m_data = nullptr;
  std::size_t m_size = 0;
};

using string_view = basic_string_view<char>;

namespace detail {

enum class arg_kind { boolean, character, signed_integer, unsigned_integer, floating, text, pointer };

/// One argument, kept by value (numbers) or borrowed (text).
struct arg {
  arg_kind kind = arg_kind::signed_integer;
  long long signed_value = 0;
  unsigned long long unsigned_value = 0;
  double floating_value = 0.0;
  bool single_precision = false;  // a float: its own shortest text, not its double's
  const char* text = nullptr;
  std::size_t size = 0;
  const void* pointer = nullptr;
};

template <typename T>
struct always_false : std::false_type {};

template <typename T>
arg make_arg(const T& value) {
  using Plain = std::remove_cv_t<std::decay_t<T>>;
  arg result;
  if constexpr (std::is_same_v<Plain, bool>) {
    result.kind = arg_kind::boolean;
    result.unsigned_value = value ? 1U : 0U;
  } else if constexpr (std::is_same_v<Plain, char>) {
    result.kind = arg_kind::character;
    result.text = &value;
    result.size = 1;
  } else if constexpr (std::is_integral_v<Plain> && std::is_signed_v<Plain>) {
    result.kind = arg_kind::signed_integer;
    result.signed_value = value;
  } else if constexpr (std::is_integral_v<Plain>) {
    result.kind = arg_kind::unsigned_integer;
    result.unsigned_value = value;
  } else if constexpr (std::is_floating_point_v<Plain>) {
    result.kind = arg_kind::floating;
    result.floating_value = static_cast<double>(value);
    result.single_precision = std::is_same_v<Plain, float>;
  } else if constexpr (std::is_array_v<T> &&
                       std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
    // A character array holds a C string, as {fmt} reads it; one without
    // its NUL ends with the array rather than past it.
    constexpr std::size_t capacity = std::extent_v<T>;
    const char* const nul = std::char_traits<char>::find(value, capacity, '\0');
    result.kind = arg_kind::text;
    result.text = value;
    result.size = nul != nullptr ? static_cast<std::size_t>(nul - value) : capacity;
  } else if constexpr (std::is_same_v<Plain, const char*> || std::is_same_v<Plain, char*>) {
    if (value == nullptr) {
      throw format_error("string pointer is null");
    }
    result.kind = arg_kind::text;
    result.text = value;
    result.size = std::char_traits<char>::length(value);
  } else if constexpr (std::is_same_v<Plain, const void*> || std::is_same_v<Plain, void*> ||
                       std::is_null_pointer_v<Plain>) {
    result.kind = arg_kind::pointer;
    result.pointer = value;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    const std::string_view text = value;
    result.kind = arg_kind::text;
    result.text = text.data();
    result.size = text.size();
  } else if constexpr (std::is_same_v<Plain, string_view>) {
    result.kind = arg_kind::text;
    result.text = value.data();
    result.size = value.size();
  } else {
    static_assert(always_false<T>::value,
                  "the stand-in's fmt formats text, characters, booleans, numbers and void "
                  "pointers only");
  }
  return result;
}

/// The arguments of one call, in order.
template <std::size_t N>
struct arg_store {
  arg args[N > 0 ? N : 1];
};

// Appends value as {fmt} writes a floating-point number for "{}": the fewest
// significant digits that read back to the same double (or float, when
// single), in fixed notation for decimal exponents from -4 to 15 and in
// exponent notation (at least two exponent digits) otherwise.
inline void append_double(std::string& out, double value, bool single) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (std::isinf(value)) {
    out += "inf";
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  // "d.ddde+XX": 17 significant digits always read back (9 for a float).
  char scientific[64];
  for (int precision = 0; precision <= 16; ++precision) {
    std::snprintf(scientific, sizeof scientific, "%.*e", precision, value);
    const double back = std::strtod(scientific, nullptr);
    if (single ? static_cast<float>(back) == static_cast<float>(value) : back == value) {
      break;
    }
  }
  std::string digits;
  const char* cursor = scientific;
  for (; *cursor != 'e'; ++cursor) {
    // Digits only: the decimal point is the C locale's.
    if (*cursor >= '0' && *cursor <= '9') {
      digits += *cursor;
    }
  }
  const int exponent = std::atoi(cursor + 1);
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }
  const int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= 16) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    out += tail;
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
  }
}

inline void append_arg(std::string& out, const arg& value) {
  switch (value.kind) {
    case arg_kind::boolean:
      out += value.unsigned_value != 0 ? "true" : "false";
      break;
    case arg_kind::character:
    case arg_kind::text:
      out.append(value.text, value.size);
      break;
    case arg_kind::signed_integer:
      out += std::to_string(value.signed_value);
      break;
    case arg_kind::unsigned_integer:
      out += std::to_string(value.unsigned_value);
      break;
    case arg_kind::floating:
      append_double(out, value.floating_value, value.single_precision);
      break;
    case arg_kind::pointer: {
      char text[2 + 2 * sizeof(void*) + 1];
      std::snprintf(text, sizeof text, "0x%llx",
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value.pointer)));
      out += text;
      break;
    }
  }
}

}  // namespace detail

/// The formatting context, only a name here: {fmt} 11 and 12 call theirs
/// context, and format_args names it, so a function taking format_args has
/// the same C++ name as on the platform (wpi::ReportErrorV in 2027).
class context;

/// The arguments of one call, borrowed from the store that
/// make_format_args returned (which must outlive it).
template <typename Context>
class basic_format_args {
 public:
  basic_format_args() = default;
  template <std::size_t N>
  basic_format_args(const detail::arg_store<N>& store) noexcept  // NOLINT: implicit, as {fmt}'s
      : m_args(store.args), m_count(N) {}

  /// The argument at index; format_error when there is none.
  const detail::arg& get(std::size_t index) const {
    if (index >= m_count) {
      throw format_error("argument not found");
    }
    return m_args[index];
  }

 private:
  const detail::arg* m_args = nullptr;
  std::size_t m_count = 0;
};

/// The arguments of one call, as vformat takes them.
using format_args = basic_format_args<context>;

/// The arguments for vformat, referring to args.
template <typename... T>
detail::arg_store<sizeof...(T)> make_format_args(const T&... args) {
  return detail::arg_store<sizeof...(T)>{{detail::make_arg(args)...}};
}

/// format_str with each "{}" replaced by the next of args.
inline std::string vformat(string_view format_str, format_args args) {
  std::string out;
  std::size_t next = 0;
  const char* const end = format_str.end();
  for (const char* cursor = format_str.begin(); cursor != end; ++cursor) {
    const char c = *cursor;
    if (c == '{') {
      if (cursor + 1 != end && cursor[1] == '{') {
        out += '{';
        ++cursor;
      } else if (cursor + 1 != end && cursor[1] == '}') {
        detail::append_arg(out, args.get(next++));
        ++cursor;
      } else {
        throw format_error(cursor + 1 == end
                               ? "invalid format string: '{' at the end"
                               : "the stand-in's fmt takes \"{}\" fields only, no index and "
                                 "nothing after a colon");
      }
    } else if (c == '}') {
      if (cursor + 1 == end || cursor[1] != '}') {
        throw format_error("unmatched '}' in format string");
      }
      out += '}';
      ++cursor;
    } else {
      out += c;
    }
  }
  return out;
}

/// format_str with each "{}" replaced by the next of args.
template <typename... T>
std::string format(string_view format_str, const T&... args) {
  return vformat(format_str, make_format_args(args...));
}

}  // inline namespace STANDIN_FMT_NAMESPACE
}  // namespace fmt
