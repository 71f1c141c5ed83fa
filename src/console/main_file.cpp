// Replacing a file whole (main_file.h).
#include "main_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The new file's name: the target's with ".PID-NUMBER.tmp" added, in the
// same folder. O_EXCL: never an existing file.
int MainFileTempCreate(const char *path, char *temp, std::size_t size) {
  // A name already taken, perhaps left by an earlier process with the same PID, moves on to the
  // next number; any other error ends the search at once. After 100 taken names errno is still
  // EEXIST.
  for (int n = 0; n < 100; n++) {
    const int len =
        std::snprintf(temp, size, "%s.%ld-%d.tmp", path, static_cast<long>(getpid()), n);
    // A name cut short could be that of another file, so it is refused before open sees it.
    if (len < 0 || static_cast<std::size_t>(len) >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Follows the symbolic links from `path` to the file they lead to, which
// may not exist yet (a dangling link names a new file). 1 with the result
// in `out`, or 0 with errno.
int MainFileLinkResolve(const char *path, char *out, std::size_t size) {
  // realpath may write up to PATH_MAX bytes, so `out` must have that much room whatever `size`
  // says.
  if (realpath(path, out) != nullptr) return 1;
  if (errno != ENOENT) return 0;
  char cur[MAIN_FILE_PATH_SIZE];
  std::snprintf(cur, sizeof cur, "%s", path);
  for (int depth = 0; depth < 40; depth++) {
    struct stat st {};
    // A name that does not exist ends the chain: it is the file to create.
    if (lstat(cur, &st) != 0) {
      if (errno != ENOENT) return 0;
      std::snprintf(out, size, "%s", cur);
      return 1;
    }
    if (!S_ISLNK(st.st_mode)) {
      errno = ENOENT;  // a folder on the way that realpath did not find
      return 0;
    }
    char link[MAIN_FILE_PATH_SIZE];
    // readlink adds no zero byte, so one byte is kept free for it.
    const ssize_t len = readlink(cur, link, sizeof link - 1);
    if (len < 0) return 0;
    link[len] = '\0';
    char next[MAIN_FILE_PATH_SIZE];
    const char *slash = std::strrchr(cur, '/');
    int n = 0;
    // A relative link counts from the folder that holds it: "out/a.png" linking to "new/b.png"
    // gives "out/new/b.png".
    if (link[0] == '/' || slash == nullptr) {
      n = std::snprintf(next, sizeof next, "%s", link);
    } else {
      n = std::snprintf(next, sizeof next, "%.*s/%s", static_cast<int>(slash - cur), cur, link);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof next) {
      errno = ENAMETOOLONG;
      return 0;
    }
    std::memcpy(cur, next, static_cast<std::size_t>(n) + 1);
  }
  errno = ELOOP;
  return 0;
}

// The folder that `path` names a file in: "out" for "out/house.png", "."
// for "house.png", "/" for "/house.png".
void MainFileFolderGet(const char *path, char *out, std::size_t size) {
  const char *end = std::strrchr(path, '/');
  if (end == nullptr) {
    std::snprintf(out, size, ".");
    return;
  }
  while (end > path && end[-1] == '/') end--;
  // The slashes reach back to the start, as in "//house.png", so the folder is the root and not an
  // empty name.
  if (end == path) {
    std::snprintf(out, size, "/");
    return;
  }
  std::snprintf(out, size, "%.*s", static_cast<int>(end - path), path);
}

}  // namespace

int MainFileFail(const char *part, char *why, std::size_t whySize) {
  std::snprintf(why, whySize, "%s: %s", part, std::strerror(errno));
  return 0;
}

int MainFileFailOnWay(const char *path, const char *part, char *why, std::size_t whySize) {
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR || err == EACCES || err == ELOOP) {
    // For "out/a/house.png" this tests "out", then "out/a". Starting at the second byte keeps a
    // leading slash from giving an empty folder name.
    for (const char *slash = std::strchr(path + 1, '/'); slash != nullptr;
         slash = std::strchr(slash + 1, '/')) {
      if (slash[-1] == '/') continue;  // a//b
      char folder[MAIN_FILE_PATH_SIZE];
      std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
      struct stat st {};
      if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || access(folder, X_OK) != 0) {
        errno = err;
        return MainFileFail(folder, why, whySize);
      }
    }
  }
  errno = err;
  return MainFileFail(part, why, whySize);
}

int MainFileTargetGet(MainFileRecord *r, const char *path, struct stat *st, char *why,
                      std::size_t whySize) {
  // Set before anything can fail, so that MainFileDrop does nothing on a record whose target was
  // refused.
  r->fd = -1;
  r->temp[0] = '\0';
  bool exists = lstat(path, st) == 0;
  if (!exists && errno != ENOENT) {
    MainFileFailOnWay(path, path, why, whySize);
    return -1;
  }
  if (std::strlen(path) >= sizeof r->target) {
    errno = ENAMETOOLONG;
    MainFileFail(path, why, whySize);
    return -1;
  }
  std::snprintf(r->target, sizeof r->target, "%s", path);
  if (exists && S_ISLNK(st->st_mode)) {
    if (!MainFileLinkResolve(path, r->target, sizeof r->target)) {
      MainFileFailOnWay(path, path, why, whySize);
      return -1;
    }
    // Replaces the link's own status in *st with that of the file, whose permission bits
    // MainFileTempOpen copies.
    exists = stat(r->target, st) == 0;
    if (!exists && errno != ENOENT) {
      MainFileFailOnWay(r->target, r->target, why, whySize);
      return -1;
    }
  }
  return exists;
}

int MainFileTempOpen(MainFileRecord *r, const struct stat *old, char *why, std::size_t whySize) {
  r->fd = MainFileTempCreate(r->target, r->temp, sizeof r->temp);
  if (r->fd < 0) {
    // MainFileTempCreate leaves the last name it tried here; MainFileDrop would otherwise remove a
    // file that belongs to someone else.
    r->temp[0] = '\0';
    // The temporary file is made in the target's folder.
    char folder[MAIN_FILE_PATH_SIZE];
    MainFileFolderGet(r->target, folder, sizeof folder);
    return MainFileFailOnWay(r->target, errno == ENAMETOOLONG ? r->target : folder, why, whySize);
  }
  // The file that replaces another keeps its permission bits.
  if (old != nullptr && fchmod(r->fd, old->st_mode & 07777) != 0) {
    // Closing and unlinking can change errno, which the reason still needs.
    const int err = errno;
    MainFileDrop(r);
    errno = err;
    return MainFileFail(r->target, why, whySize);
  }
  return 1;
}

int MainFileWriteAll(int fd, const void *data, std::size_t len) {
  const char *p = static_cast<const char *>(data);
  while (len > 0) {
    const ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, since trying again might never end.
    if (n <= 0) return 0;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
  return 1;
}

int MainFileClose(MainFileRecord *r, char *why, std::size_t whySize) {
  // The sync comes before MainFilePut renames the file, so that the target's name does not lead to
  // content not yet on the disk.
  int ok = fsync(r->fd) == 0 || MainFileFail(r->target, why, whySize);
  // The file is closed even after a failed sync, but the first reason is the one kept.
  if (close(r->fd) != 0 && ok) ok = MainFileFail(r->target, why, whySize);
  r->fd = -1;
  return ok;
}

int MainFilePut(MainFileRecord *r, const volatile std::sig_atomic_t *stop, bool *stopped, char *why,
                std::size_t whySize) {
  int ok = 1;
  if (*stop != 0) {
    *stopped = true;
    ok = 0;
  }
  if (ok && r->temp[0] != '\0' && std::rename(r->temp, r->target) != 0) {
    ok = MainFileFail(r->target, why, whySize);
  }
  // After the rename the temporary name is no longer ours, so MainFileDrop must not unlink it.
  if (ok) r->temp[0] = '\0';
  MainFileDrop(r);
  return ok;
}

// Resetting both fields makes a second call harmless.
void MainFileDrop(MainFileRecord *r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (r->temp[0] != '\0') unlink(r->temp);
  r->temp[0] = '\0';
}
