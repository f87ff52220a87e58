/*
 * Puts terminal detection, interrupt handling and raw descriptor output behind one interface for
 * Windows and POSIX. The signal handler only sets a flag, which Interrupted and WaitUntil poll, so
 * loops stop where they choose. OutputBuffer is a streambuf: an ostream built on it sends
 * insertions through Write and flushes through Flush, and after a failed write all later output is
 * dropped.
 */
#include "Terminal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zoven::tool {

namespace {

// A volatile sig_atomic_t is the type a signal handler may set and the rest of the program read
// without a torn value.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// Short enough that Ctrl-C feels immediate, long enough not to spin.
constexpr std::chrono::milliseconds kSleepStep{20};

bool IsTty(int fd) {
#ifdef _WIN32
  return _isatty(fd) != 0;
#else
  return isatty(fd) != 0;
#endif
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return IsTty(_fileno(stream));
#else
  return IsTty(fileno(stream));
#endif
}

bool IsColourTerminal(std::FILE* stream) {
  if (!IsTerminal(stream)) {
    return false;
  }
  // TERM set to dumb, or NO_COLOR set to anything non-empty, turns colour off; an empty NO_COLOR
  // does not.
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return !(term != nullptr && std::strcmp(term, "dumb") == 0) &&
         !(noColour != nullptr && noColour[0] != '\0');
}

void InstallInterruptHandler() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#else
  // Without SA_RESTART, so that a wait for a lock ends at Ctrl-C.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted != 0; }

// Sleeps in slices of at most kSleepStep, so an interrupt is seen within about 20 ms; returns true
// at once when the deadline has already passed.
bool WaitUntil(std::chrono::steady_clock::time_point until) {
  while (!Interrupted()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return true;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, kSleepStep));
  }
  return false;
}

OutputBuffer::OutputBuffer(int fd) : m_fd(fd), m_interactive(IsTty(fd)) {
  m_buffer.reserve(kCapacity);
}

void OutputBuffer::Write(std::string_view text) {
  if (m_error != 0) {
    return;
  }
  m_buffer.append(text);
  // Only the last byte of text is tested, so on a terminal a piece ending in a newline flushes,
  // while lines inside a larger piece wait with it.
  if (m_buffer.size() >= kCapacity || (m_interactive && !text.empty() && text.back() == '\n')) {
    Flush();
  }
}

bool OutputBuffer::Flush() {
  std::size_t sent = 0;
  // write may send only part of the buffer, so the loop resumes from sent; a return of 0 is
  // recorded as EIO so the loop cannot spin. The buffer is emptied even after an error, since
  // Write adds nothing more.
  while (m_error == 0 && sent < m_buffer.size()) {
#ifdef _WIN32
    const int n = _write(m_fd, m_buffer.data() + sent,
                         static_cast<unsigned>(std::min<std::size_t>(m_buffer.size() - sent,
                                                                     1u << 30)));
#else
    const ssize_t n = ::write(m_fd, m_buffer.data() + sent, m_buffer.size() - sent);
#endif
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;  // Ctrl-C arrived mid-write; the line still goes out whole.
    } else {
      m_error = n < 0 ? errno : EIO;
    }
  }
  m_buffer.clear();
  return m_error == 0;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char ch = traits_type::to_char_type(c);
    Write(std::string_view(&ch, 1));
  }
  // Returning eof here, like 0 from xsputn, tells the owning ostream that the output failed.
  return m_error == 0 ? traits_type::not_eof(c) : traits_type::eof();
}

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
  Write(std::string_view(s, static_cast<std::size_t>(n)));
  return m_error == 0 ? n : 0;
}

int OutputBuffer::sync() { return Flush() ? 0 : -1; }

std::string ErrnoText(int error) {
  std::string text = std::generic_category().message(error);
  // Only a capital followed by a lower-case letter is lowered, so No such file or directory
  // becomes no such file or directory while a leading acronym stays.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace zoven::tool
