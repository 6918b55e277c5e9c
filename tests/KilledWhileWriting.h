// A process killed while it writes, at the same point every run: a forked child whose file-size
// limit makes the system end it (SIGXFSZ) once it writes past a given number of bytes of a file.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>

// Runs Work in such a child; the signal that ended it, or 0 when it ended by itself.
inline int KilledWhileWriting(std::size_t limit, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0}, size{limit, limit};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &size);
    try {
      work();
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// N bytes of a pattern that differs with its first byte, so two files written from other
// first bytes never match at any offset.
inline std::string FillerBytes(std::size_t count, char first) {
  std::string bytes(count, first);
  unsigned step = 0;
  for (char& b : bytes) b = static_cast<char>(first + (step++ * 31u) % 253u);
  return bytes;
}
