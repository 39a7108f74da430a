// SPDX-License-Identifier: MIT
#pragma once
// A directory on a real FAT file system, for the tests of a disk without hard links: an image
// made by mkfs.vfat, mounted by the kernel (mount -o loop, as root) where the machine allows it,
// else by fusefat (with hard_remove: a file removed while open goes at once, not as a
// .fuse_hidden file of its own); where neither can be, none, and the tests take the received files'
// rename path on any disk (TWK_RECEIVED_BY_RENAME=1).

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/headless/scratch_dir.h"

namespace twk::test {

class FatDirectory {
 public:
  FatDirectory() {
    std::string image = scratch_.PathOf("fat.img");
    std::string mount = scratch_.PathOf("mnt");
    mkdir(mount.c_str(), 0755);
    std::string make = "truncate -s 48M " + image + " && mkfs.vfat " + image + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      return;
    }
    if (std::system(("mount -o loop " + image + " " + mount + " 2>/dev/null").c_str()) == 0) {
      unmount_ = "umount " + mount;
    } else if (std::system(
                   ("fusefat -o rw+,hard_remove " + image + " " + mount + " >/dev/null 2>&1")
                       .c_str()) == 0) {
      unmount_ = "fusermount -u " + mount + " 2>/dev/null || umount " + mount;
    } else {
      return;
    }
    path_ = mount;
  }
  ~FatDirectory() {
    if (path_) {
      std::system(("rm -rf " + *path_ + "/* " + *path_ + "/.[!.]*; " + unmount_).c_str());
    }
  }
  FatDirectory(const FatDirectory&) = delete;
  FatDirectory& operator=(const FatDirectory&) = delete;

  // The mounted directory, or nothing where the machine mounts no FAT file system.
  const std::optional<std::string>& path() const { return path_; }
  // How it was mounted: "vfat", "fusefat", or "none".
  std::string Kind() const {
    return !path_ ? "none" : unmount_.rfind("umount", 0) == 0 ? "vfat" : "fusefat";
  }

 private:
  ScratchDir scratch_;
  std::optional<std::string> path_;
  std::string unmount_;
};

}  // namespace twk::test
