// Included by the stand-in's fmt/core.h inside namespace fmt::vN, where
// {fmt} 9 declares format_args. No include guard: it is part of core.h.
//
// Up to {fmt} 10 format_args is basic_format_args<format_context>, as in
// {fmt} 9. {fmt} 11 made the formatting context a class of its own,
// fmt::context, and format_args basic_format_args<context>: that is the name
// in frc::ReportErrorV's C++ name from 2025 (wpi::ReportErrorV's in 2027).
// Here context is only a name, and basic_format_args<context> is {fmt} 9's
// basic_format_args<format_context> under it, so that everything {fmt} 9
// formats with takes it. {fmt} 8 to 12 lay out arguments of the built-in
// types (numbers, text, pointers) alike, so a program built against the
// platform's headers reports through the stand-in's wpilibc; an argument of
// a type with a formatter of its own would not survive that crossing.

#if STANDIN_FMT_MAJOR >= 11
/// {fmt} 11's formatting context, by name only.
class context;

/// The arguments of one call, under {fmt} 11's name for them.
template <>
class basic_format_args<context> : public basic_format_args<format_context> {
 public:
  using basic_format_args<format_context>::basic_format_args;
  constexpr basic_format_args(const basic_format_args<format_context>& args) noexcept  // NOLINT
      : basic_format_args<format_context>(args) {}
};

using format_args = basic_format_args<context>;
#else
using format_args = basic_format_args<format_context>;
#endif
