#include "platform/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ravlo {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary files being written, each in a slot that a signal handler may read at any moment: a slot's
// path is complete before its state says so, and it is not reused before the state is cleared.
struct PendingSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a temporary file of that path exists
  char path[PATH_MAX];
};
constexpr int kPendingSlots = 64;  // more than the writers that ever run at once
PendingSlot g_pending[kPendingSlots];

// Notes a temporary file; -1 when every slot is taken or the path is too long (the file is then only left
// behind by an abrupt end, as before this list existed).
int NotePending(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = 0;
    if (!g_pending[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    g_pending[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

// The temporary file of the slot is gone (renamed or removed).
struct PendingNote {
  int slot;
  ~PendingNote() {
    if (slot >= 0) g_pending[slot].state.store(0, std::memory_order_release);
  }
};

[[noreturn]] void Fail(const std::string& path, int err) { throw FileWriteError(path, err); }

// A new, empty temporary file in folder, created exclusively (so never an existing file) with the usual
// permissions of a new file.
int CreateTemporary(const std::string& folder, std::string& temp_path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".ravlo-";
    for (int i = 0; i < 10; ++i) name += kDigits[rng() % (sizeof kDigits - 1)];
    temp_path = (folder == "/" ? "" : folder) + "/" + name + ".tmp";
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

FileWriteError::FileWriteError(const std::string& path, int error_number)
    : std::runtime_error("cannot write " + path + ": " + std::strerror(error_number)), Path(path), Errno(error_number) {}

namespace {

// Writes bytes into a new temporary file beside path and flushes it; `place` then puts it under its name
// (0 or an errno). The temporary file never outlives the call.
template <typename Place>
void WriteThenPlace(const std::string& path, std::span<const uint8_t> bytes, Place place) {
  const std::string folder = FolderOf(path);
  std::string temp;
  // No signal is taken between the file's creation and its note, so a handler that ends the program at
  // once always finds it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int fd = CreateTemporary(folder, temp);
  const int create_error = errno;
  const PendingNote pending{fd >= 0 ? NotePending(temp) : -1};
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) Fail(path, create_error);

  int err = 0;
  size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR) err = errno;
    else if (n == 0) err = EIO;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = place(temp);
  if (err != 0) {
    ::unlink(temp.c_str());
    Fail(path, err);
  }
  // Make the new name itself durable; a folder that cannot be synced changes nothing about the file.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

// Renames temp to target unless target exists: 0, EEXIST, or another errno. File systems without the
// no-replace rename get a hard link and the removal of the temporary name, which is just as atomic.
int RenameNoReplace(const std::string& temp, const std::string& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(temp.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

}  // namespace

void WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes) {
  WriteThenPlace(path, bytes, [&](const std::string& temp) { return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno; });
}

std::string NumberedName(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();  // no extension (or a name like ".jpg")
  return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

std::string WriteNewFileSafely(const std::string& path, std::span<const uint8_t> bytes) {
  std::string written;
  WriteThenPlace(path, bytes, [&](const std::string& temp) {
    for (int n = 1; n <= 100000; ++n) {
      const std::string candidate = NumberedName(path, n);
      const int err = RenameNoReplace(temp, candidate);
      if (err != EEXIST) {
        if (err == 0) written = candidate;
        return err;
      }
    }
    return EEXIST;
  });
  return written;
}

void RemovePendingTemporaryFiles() noexcept {
  for (PendingSlot& slot : g_pending)
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
}

}  // namespace ravlo
