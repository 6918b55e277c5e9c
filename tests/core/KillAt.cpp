/*
 * Replaces rename, renameat and renameat2 in this process so that a rename onto the name given to
 * KillAtRename ends the process with SIGKILL, either before the real call or after it returns.
 * Each replacement looks up the next definition of its symbol with dlsym(RTLD_NEXT) on its first
 * call and forwards every argument to it unchanged. Until KillAtRename is called, the stored name
 * is empty, so every rename passes straight through.
 */
#include "KillAt.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// An empty name matches no target, so renames are only watched after KillAtRename sets a name.
std::string GName;
bool GAfter = false;

// A target matches when it equals the name or ends in '/' followed by the name. For example,
// "Split_H.txt" against "/tmp/x/Split_H.txt" gives n=18, and to[18-11-1] is to[6], which is '/'.
// "XSplit_H.txt" fails that check, and a null target never matches.
bool Matches(const char* to) {
  if (GName.empty() || !to) return false;
  const std::size_t n = std::strlen(to);
  if (n == GName.size()) return GName == to;
  return n > GName.size() && to[n - GName.size() - 1] == '/' && GName == to + (n - GName.size());
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Runs the real rename, killing the process before or after it where it is the one named.
template <typename Call>
int Watched(const char* to, Call call) {
  const bool hit = Matches(to);
  // In before mode the process dies ahead of the real call, so the file keeps its old name.
  if (hit && !GAfter) ::kill(::getpid(), SIGKILL);
  const int rc = call();
  // In after mode the kill follows the real call whatever it returned, so a failed rename also
  // ends the process.
  if (hit) ::kill(::getpid(), SIGKILL);
  return rc;
}

}  // namespace

void KillAtRename(const std::string& Name, bool After) {
  GName = Name;
  GAfter = After;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  // The static local resolves the real function once and reuses it for later calls.
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  return Watched(to, [&] { return real(from, to); });
}

extern "C" int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  return Watched(to, [&] { return real(fromAt, from, toAt, to); });
}

extern "C" int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return Watched(to, [&] { return real(fromAt, from, toAt, to, flags); });
}
