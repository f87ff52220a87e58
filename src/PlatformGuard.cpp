// A library built for one of WPILib 2027's alphas must not load beside
// another's: after alpha-6 HAL_SendError kept its C name while its arguments
// changed, so a library calling it the old way would link and then send
// garbage to the driver station. wpi::ReportErrorV changed its arguments at
// the same time, and its C++ name records them. A pointer to it, resolved
// when the library loads (a data relocation, never lazy), makes the loader
// refuse the library on a WPILib whose ReportErrorV is not the one it was
// built against. Windows builds carry their own copy of the platform's C++
// and cannot name wpilibc's, so they go without.

#if __has_include(<wpi/system/Errors.hpp>) && !defined(_WIN32)
#include <wpi/system/Errors.hpp>

namespace {

[[gnu::used]] void (*const kBuiltAgainstReportErrorV)(int32_t, const char*, int, const char*,
                                                      fmt::string_view,
                                                      fmt::format_args) = &wpi::ReportErrorV;

}  // namespace
#endif
