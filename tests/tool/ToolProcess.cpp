/*
 * Runs the tincta program as a child process and gathers everything it writes to standard output
 * and standard error into a ToolRun. The constructor spawns the child with stdin from /dev/null
 * and the streams on pipes; the Wait methods then call ReadSome until their text or line count
 * shows up or the stream closes. Finish drains both pipes and reaps the child, and the destructor
 * kills and reaps any child not yet finished. Free helpers split output into lines, rejoin wrapped
 * messages, find lines over 80 columns and read files, and TempDir gives each test a scratch
 * directory.
 */
#include "ToolProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zoven::tool::testing {

ToolProcess::ToolProcess(const std::vector<std::string>& args, const Options& options) {
  std::vector<std::string> argvStrings = {TINCTA_TOOL_PATH};
  // sh -c takes the argument after the script as $0 and the rest as $@, so exec replaces the shell
  // with the tool and passes its arguments through unchanged.
  if (options.ignoreSigpipe) {
    // An ignored signal stays ignored across exec.
    argvStrings = {"/bin/sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\"", TINCTA_TOOL_PATH};
  }
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  // These pointers point into argvStrings, so argvStrings must outlive the posix_spawn call.
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) {
    argv.push_back(arg.data());
  }
  // posix_spawn needs argv to end with a null pointer.
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the child, but dup2 clears the flag on the copy, so only
  // descriptors 1 and 2 survive exec.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create pipes");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.stdoutPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // The child starts with default signal handling, whatever the test runner set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  if (!options.ignoreSigpipe) {
    sigaddset(&defaults, SIGPIPE);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag, posix_spawn ignores the default-signal set.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int spawnError =
      posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write ends must be closed, or reads would never see end of file and ReadSome
  // would block forever after the child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  m_outFd = outPipe[0];
  m_errFd = errPipe[0];
  if (spawnError != 0) {
    throw std::runtime_error("cannot start " + argvStrings[0]);
  }
}

ToolProcess::~ToolProcess() {
  if (m_pid > 0) {
    // The child is killed first so that Finish's drain and waitpid cannot block on a child that is
    // still running.
    kill(m_pid, SIGKILL);
    Finish();
  }
}

// Polls both open read ends with no timeout and reads up to 4096 bytes from each ready one. On end
// of file or a read error, it closes that descriptor and sets it to -1. It returns true if a poll
// was interrupted by a signal, so callers simply loop again.
bool ToolProcess::ReadSome() {
  pollfd fds[2];
  int* owners[2];
  nfds_t count = 0;
  for (int* fd : {&m_outFd, &m_errFd}) {
    if (*fd >= 0) {
      fds[count] = pollfd{*fd, POLLIN, 0};
      owners[count] = fd;
      ++count;
    }
  }
  if (count == 0) {
    return false;
  }
  if (poll(fds, count, -1) < 0) {
    return errno == EINTR;
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      (owners[i] == &m_outFd ? m_run.out : m_run.err).append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(*owners[i]);
      *owners[i] = -1;
    }
  }
  return true;
}

// fd is taken by reference so the loop sees ReadSome set it to -1. Each round reads both streams,
// so waiting on stdout still collects stderr, and done() is checked one last time after the stream
// closes.
bool ToolProcess::WaitFor(const int& fd, const std::function<bool()>& done) {
  while (!done()) {
    if (fd < 0 || !ReadSome()) {
      return done();
    }
  }
  return true;
}

bool ToolProcess::WaitForOut(const std::string& text) {
  return WaitFor(m_outFd, [&] { return m_run.out.find(text) != std::string::npos; });
}

bool ToolProcess::WaitForErr(const std::string& text) {
  return WaitFor(m_errFd, [&] { return m_run.err.find(text) != std::string::npos; });
}

bool ToolProcess::WaitForOutLines(std::size_t count) {
  return WaitFor(m_outFd, [&] {
    // Only newline characters are counted, so "a\nb" counts one line until b's newline arrives.
    return static_cast<std::size_t>(std::count(m_run.out.begin(), m_run.out.end(), '\n')) >=
           count;
  });
}

void ToolProcess::Signal(int signal) { kill(m_pid, signal); }

// Afterwards ReadSome skips stdout, and the child's further writes to it hit a pipe with no
// reader.
void ToolProcess::CloseOut() {
  if (m_outFd >= 0) {
    close(m_outFd);
    m_outFd = -1;
  }
}

ToolRun ToolProcess::Finish() {
  // This returns only when both pipes reach end of file, that is, once every process holding their
  // write ends has closed them.
  while (ReadSome()) {
  }
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Setting m_pid to -1 stops the destructor from killing and reaping the child a second time.
  m_pid = -1;
  m_run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m_run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return m_run;
}

// The temporary's destructor runs after Finish has set m_pid to -1, so it sends no kill.
ToolRun RunTool(const std::vector<std::string>& args) { return ToolProcess(args).Finish(); }

// For example, "a\nb\n" gives {a, b} with complete true, "a\nb" gives {a, b} with complete false,
// "\n" gives one empty line, and "" gives none with complete true.
std::vector<std::string> Lines(const std::string& text, bool* complete) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (complete != nullptr) {
    *complete = text.empty() || text.back() == '\n';
  }
  return lines;
}

std::string Unwrapped(const std::string& text) {
  std::string out = text;
  // Trailing line ends are dropped before the replace, so "a\nb\n\n" becomes "a b", not "a b  ".
  while (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

std::vector<std::string> WiderThan80(const std::string& text) {
  std::vector<std::string> wide;
  for (const std::string& line : Lines(text)) {
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
      // Every byte except UTF-8 continuation bytes (10xxxxxx) is counted, so a multibyte character
      // counts as one column.
      return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    });
    if (columns > 80) {
      wide.push_back(line);
    }
  }
  return wide;
}

std::optional<std::string> FileBytes(const std::string& path) {
  if (!std::filesystem::exists(path)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TempDir::TempDir() {
  // mkdtemp overwrites the XXXXXX in place, which is why data() is passed.
  std::string pattern = (std::filesystem::temp_directory_path() / "tincta-tool-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory");
  }
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace zoven::tool::testing
