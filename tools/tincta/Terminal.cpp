#include "Terminal.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zoven::tool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// Short enough that Ctrl-C feels immediate, long enough not to spin.
constexpr std::chrono::milliseconds kSleepStep{20};

}  // namespace

bool IsColourTerminal(std::FILE* stream) {
#ifdef _WIN32
  const bool tty = _isatty(_fileno(stream)) != 0;
#else
  const bool tty = isatty(fileno(stream)) != 0;
#endif
  if (!tty) {
    return false;
  }
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return !(term != nullptr && std::strcmp(term, "dumb") == 0) &&
         !(noColour != nullptr && noColour[0] != '\0');
}

void InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return g_interrupted != 0; }

bool WaitUntil(std::chrono::steady_clock::time_point until) {
  while (!Interrupted()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return true;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kSleepStep));
  }
  return false;
}

}  // namespace zoven::tool
