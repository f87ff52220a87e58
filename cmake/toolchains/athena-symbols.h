/* Forced into every translation unit of the robot-controller build (see
 * arm-linux-gnueabi.cmake). The robot's system image of those years has
 * glibc 2.27 and GCC 7's C++ runtime; this toolchain's are newer, and some of
 * their header defaults reach for symbols the robot's runtime lacks. */
#pragma once

#if defined(__cplusplus)
#include <bits/c++config.h>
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
#endif

/* glibc 2.29 gave pow a new symbol version (the same computation without the
 * old error-handling wrapper). Bind to the version the robot has; for
 * arguments that raise no error, which are all this project passes, both
 * return the same result. */
__asm__(".symver pow,pow@GLIBC_2.4");
