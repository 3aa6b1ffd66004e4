// Safe writes: a file appears whole or not at all, and an existing file survives a failed write.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SafeFile.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A small tmpfs of its own (root only); unmounted when the object dies.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const fs::path& at, const char* options) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() { return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(SafeFile, ReplacesAWholeFileAndLeavesNothingElse) {
  test::TempDir dir;
  const std::string path = (dir / "out.bin").string();
  WriteFileSafely(path, std::vector<uint8_t>(100000, 7));
  WriteFileSafely(path, std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(test::ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.bin"});
  // New files get the usual permissions of new files, not those of a private temporary file.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Failures before a byte is written: the folder is not a folder, the target is a folder, the folder is gone.
TEST(SafeFile, RefusedWritesNameTheFileAndLeaveNothing) {
  test::TempDir dir;
  test::WriteFile(dir / "plain", {9});
  fs::create_directory(dir / "folder");
  const std::string cases[] = {(dir / "plain" / "out.jpg").string(), (dir / "folder").string(),
                               (dir / "missing" / "out.jpg").string()};
  for (const std::string& path : cases) {
    try {
      WriteFileSafely(path, std::vector<uint8_t>(10, 1));
      ADD_FAILURE() << "written: " << path;
    } catch (const FileWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(SafeFile, ReadOnlyFolderKeepsTheExistingFile) {
  test::TempDir dir;
  const fs::path folder = dir / "ro";
  std::unique_ptr<TinyFileSystem> tmpfs;
  if (::geteuid() != 0) {
    fs::create_directory(folder);
    test::WriteFile(folder / "out.jpg", {1, 2, 3});
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    // Permissions do not stop root: a read-only file system does.
    tmpfs = std::make_unique<TinyFileSystem>(folder, "size=64k");
    if (!tmpfs->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    test::WriteFile(folder / "out.jpg", {1, 2, 3});
    if (!tmpfs->MakeReadOnly()) GTEST_SKIP() << "cannot remount read-only";
  }
  EXPECT_THROW(WriteFileSafely((folder / "out.jpg").string(), std::vector<uint8_t>(10, 1)), FileWriteError);
  EXPECT_EQ(test::ReadFile(folder / "out.jpg"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"out.jpg"});
}

TEST(SafeFile, FullFileSystemKeepsTheExistingFileAndLeavesNoPart) {
  test::TempDir dir;
  const fs::path folder = dir / "full";
  TinyFileSystem tmpfs(folder, "size=64k");
  if (!tmpfs.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::vector<uint8_t> old(20000, 5);
  test::WriteFile(folder / "out.jpg", old);
  try {
    WriteFileSafely((folder / "out.jpg").string(), std::vector<uint8_t>(200000, 6));
    ADD_FAILURE() << "a 200 KB file fitted into 64 KB";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("No space left"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadFile(folder / "out.jpg"), old);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"out.jpg"});
}

}  // namespace
}  // namespace ravlo
