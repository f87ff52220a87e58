/* Forced into every translation unit of the robot-controller build (see
 * arm-linux-gnueabi.cmake). The robot's runtime has glibc 2.24 and, up to
 * the 2022 season, GCC 7's C++ runtime (GCC 12's from 2023); this toolchain's
 * are newer, and some of their header defaults reach for symbols the robot's
 * runtime lacks. */
#pragma once

#if defined(__cplusplus)
#include <bits/c++config.h>
/* Up to C++17 libstdc++ declares std::string's members as instantiated in
 * the runtime, and unoptimised code calls them there, including the
 * string_view conversions GCC 7's runtime lacks (GLIBCXX_3.4.26). -1 turns
 * that declaration off for std::string alone (as C++20 does anyway), so each
 * unoptimised binary carries the members it uses; optimised code inlines
 * them. */
#if !defined(__OPTIMIZE__)
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
#endif
/* Waiting until a steady-clock deadline goes through pthread_cond_clockwait
 * (glibc 2.30) and timed mutexes through pthread_mutex_clocklock and
 * pthread_rwlock_clock*lock (glibc 2.30). Without them libstdc++ waits
 * through pthread_cond_timedwait and friends with the deadline converted to
 * the system clock, as GCC 7's runtime on the robot does. */
#undef _GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
#undef _GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK

/* On ARMv7, <future> waits through futex helpers of the C++ runtime that
 * exist only where the runtime itself was built with lock-free atomics; the
 * cross toolchain's runtime (and so the one tests run on) was built for
 * ARMv5 without them. Waiting with a mutex and condition variable instead
 * needs nothing either runtime lacks. */
#undef _GLIBCXX_HAVE_LINUX_FUTEX

/* Since GCC 11 the allocators report an impossible array size through this
 * function (GLIBCXX_3.4.29), which unoptimised code calls; GCC 7's runtime has
 * no such function. Each binary reports it itself, as the newer runtime does. */
#include <bits/functexcept.h>
#include <new>
namespace std {
inline void __throw_bad_array_new_length() { throw bad_array_new_length(); }
}  // namespace std

/* GCC 12's reference counts skip the atomic operations while glibc's
 * __libc_single_threaded (glibc 2.32) says no second thread exists. The robot's
 * glibc has no such variable: count atomically always, as GCC 7's runtime does. */
#include <sys/single_threaded.h>
constexpr char tincta_athena_never_single_threaded = 0;
#define __libc_single_threaded tincta_athena_never_single_threaded

/* GCC 12's runtime gave condition_variable::wait a new symbol version
 * (GLIBCXX_3.4.30) beside the old one (GLIBCXX_3.4.11), which GCC 7's runtime
 * has; both wait the same way. */
__asm__(".symver _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE,"
        "_ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE@GLIBCXX_3.4.11");
#endif

/* glibc 2.29 gave pow a new symbol version (the same computation without the
 * old error-handling wrapper). Bind to the version the robot has; for
 * arguments that raise no error, which are all this project passes, both
 * return the same result. */
__asm__(".symver pow,pow@GLIBC_2.4");

/* Since glibc 2.33, stat, fstat and lstat are functions of their own
 * (GLIBC_2.33). Before, <sys/stat.h> turned each call into __xstat, __fxstat
 * or __lxstat with the layout's version (_STAT_VER_LINUX, 3, on 32-bit ARM),
 * which the robot's glibc exports and newer ones keep. The calls go that way
 * here too. */
#include <sys/stat.h>
#if defined(__cplusplus)
extern "C" {
#endif
int __xstat(int version, const char* path, struct stat* info);
int __fxstat(int version, int fd, struct stat* info);
int __lxstat(int version, const char* path, struct stat* info);
#if defined(__cplusplus)
}
#endif
__asm__(".symver __xstat,__xstat@GLIBC_2.4");
__asm__(".symver __fxstat,__fxstat@GLIBC_2.4");
__asm__(".symver __lxstat,__lxstat@GLIBC_2.4");
static inline int tincta_athena_stat(const char* path, struct stat* info) {
  return __xstat(3, path, info);
}
static inline int tincta_athena_fstat(int fd, struct stat* info) {
  return __fxstat(3, fd, info);
}
static inline int tincta_athena_lstat(const char* path, struct stat* info) {
  return __lxstat(3, path, info);
}
#define stat(path, info) tincta_athena_stat(path, info)
#define fstat(fd, info) tincta_athena_fstat(fd, info)
#define lstat(path, info) tincta_athena_lstat(path, info)
