#pragma once

// The few operating-system services the tool needs beyond standard C++:
// whether a stream is a terminal, and a Ctrl-C that ends loops cleanly.

#include <chrono>
#include <cstdio>

namespace zoven::tool {

/// True when stream is an interactive terminal that understands colour.
bool IsColourTerminal(std::FILE* stream);

/// Route SIGINT (and SIGTERM) to a flag instead of ending the process, so
/// that loops finish their current line and close their output.
void InstallInterruptHandler();

/// True once an interrupt has arrived.
bool Interrupted();

/// Sleep until deadline, returning early (false) when interrupted.
bool WaitUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace zoven::tool
