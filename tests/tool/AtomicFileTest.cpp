// Replacing files whole and taking turns on their directory: the tool's
// writing of target files. Portable, so that the Windows build runs it under
// wine too.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "AtomicFile.h"

namespace zoven::tool {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() {
    std::random_device random;
    m_dir = fs::temp_directory_path() / ("tincta-atomic-" + std::to_string(random()));
    fs::create_directories(m_dir);
  }
  ~AtomicFileTest() override {
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  std::string File(const std::string& name) const { return (m_dir / name).string(); }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names in the directory, to see that no temporary is left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path m_dir;
};

TEST_F(AtomicFileTest, CreatesAndReplacesWholeLeavingNoTemporary) {
  const std::string path = File("targets.json");
  ASSERT_EQ(WriteFileAtomically(path, "first\n"), "");
  EXPECT_EQ(Contents(path), "first\n");
  const std::string longer(100000, 'x');
  ASSERT_EQ(WriteFileAtomically(path, longer), "");  // Over an existing file.
  EXPECT_EQ(Contents(path), longer);
  ASSERT_EQ(WriteFileAtomically(path, "short"), "");
  EXPECT_EQ(Contents(path), "short");
  EXPECT_EQ(Names(), std::vector<std::string>{"targets.json"});
}

TEST_F(AtomicFileTest, AFailedWriteChangesNothing) {
  const std::string path = File("missing/targets.json");
  EXPECT_NE(WriteFileAtomically(path, "x"), "");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Names().empty());
  // A directory in the way is never replaced.
  fs::create_directory(File("taken"));
  EXPECT_NE(WriteFileAtomically(File("taken"), "x"), "");
  EXPECT_TRUE(fs::is_directory(File("taken")));
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFileTest, OutputPathsAreCheckedBeforeWriting) {
  fs::create_directory(File("dir"));
  std::ofstream(File("plain.json")) << "{}";
  const struct {
    std::string path;
    std::string resolved;  // "" where an error is expected.
    const char* error;
  } cases[] = {
      {File("plain.json"), File("plain.json"), ""},
      {File("new.json"), File("new.json"), ""},
      {File("dir"), "", "is a directory"},
      {File("nowhere/new.json"), "", "no such directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string resolved;
    const FileError error = ResolveOutputPath(c.path, resolved);
    if (c.resolved.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(resolved, c.resolved);
    }
  }
}

#ifndef _WIN32
TEST_F(AtomicFileTest, ALinkIsFollowedAndItsFilesModeKept) {
  const std::string real = File("real.json");
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, File("link.json"));
  fs::create_symlink(File("gone.json"), File("dangling.json"));

  std::string resolved;
  ASSERT_EQ(ResolveOutputPath(File("link.json"), resolved), "");
  EXPECT_EQ(fs::canonical(resolved), fs::canonical(real));
  ASSERT_EQ(WriteFileAtomically(resolved, "new"), "");
  EXPECT_TRUE(fs::is_symlink(File("link.json")));
  EXPECT_EQ(Contents(File("link.json")), "new");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_NE(ResolveOutputPath(File("dangling.json"), resolved), "");
}

// The tool's own check before the library's reader gets a path, made on the
// opened file without blocking: a FIFO with no writer does not make the tool
// wait, a device is refused; what it cannot open is left to the reader.
TEST_F(AtomicFileTest, OnlyRegularFilesPassTheToolsOwnCheck) {
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  fs::create_directory(File("dir"));
  std::ofstream(File("plain.json")) << "{}";
  fs::create_symlink("/dev/zero", File("endless.json"));
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {File("plain.json"), ""},
      {File("missing.json"), ""},
      {File("fifo"), "is a FIFO, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {File("endless.json"), "is a device, not a regular file"},
      {File("dir"), "is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CheckRegularFile(c.path), c.error);
  }
}
#endif

// A second holder waits until the first lets go: the waiting callback says
// when it has started waiting, and only then is the first lock released.
TEST_F(AtomicFileTest, TwoLocksOnOneDirectoryTakeTurns) {
  const std::string path = File("targets.json");
  auto first = std::make_unique<DirectoryLock>();
  ASSERT_EQ(first->Acquire(path, [] { FAIL() << "the first lock must not wait"; }), "");

  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool acquired = false;
  FileError secondError = "not run";
  std::thread second([&] {
    DirectoryLock lock;
    secondError = lock.Acquire(path, [&] {
      std::lock_guard<std::mutex> guard(mutex);
      waiting = true;
      changed.notify_all();
    });
    std::lock_guard<std::mutex> guard(mutex);
    acquired = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&] { return waiting; });
    EXPECT_FALSE(acquired);
  }
  first.reset();
  second.join();
  EXPECT_TRUE(acquired);
  EXPECT_EQ(secondError, "");

  // Once released, the directory is free again at once.
  DirectoryLock again;
  EXPECT_EQ(again.Acquire(path, [] { FAIL() << "nobody holds the lock"; }), "");
}

}  // namespace
}  // namespace zoven::tool
