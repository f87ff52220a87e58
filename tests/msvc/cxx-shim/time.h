#pragma once
// Wine's msvcrt time.h without struct timespec, which libc++'s thread support
// names (Microsoft's C runtime declares it in time.h).
#include WINE_MSVCRT_TIME_H
#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
#endif
