// A real small file system for full-disk tests: a tmpfs of a given size mounted on a fresh folder,
// unmounted when the test ends. Mounting needs the right to mount; without it the test skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

class SmallDisk {
public:
  // Mounts on Folder (made when missing) a tmpfs that holds Bytes.
  SmallDisk(const std::string& folder, std::size_t bytes) : FFolder(folder) {
    std::filesystem::create_directories(folder);
    FOptions = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, FOptions.c_str()) == 0) FMounted = true;
    else FWhy = "cannot mount a small tmpfs on " + folder + " (" + std::strerror(errno) + "): needs the right to mount";
  }
  ~SmallDisk() {
    if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return FMounted; }

  // Takes all the room left with a file "filler", or gives it back.
  void Fill() {
    const int fd = ::open((FFolder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const char block[65536] = {};
    for (std::size_t size = sizeof block; size > 0; size /= 2)
      while (::write(fd, block, size) == ssize_t(size)) {
      }
    ::close(fd);
  }
  void Unfill() { std::filesystem::remove(FFolder + "/filler"); }
  // Nothing can be written there any more, or again.
  bool SetReadOnly(bool readOnly) {
    return FMounted && ::mount("tmpfs", FFolder.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                               FOptions.c_str()) == 0;
  }
  const std::string& Why() const { return FWhy; }

private:
  std::string FFolder;
  std::string FOptions;
  bool FMounted = false;
  std::string FWhy;
};

#define SKIP_UNLESS_MOUNTED(disk) \
  if (!(disk).Mounted()) GTEST_SKIP() << (disk).Why()
