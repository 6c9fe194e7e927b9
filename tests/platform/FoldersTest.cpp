/*
 * Checks the folder helpers. The program folder and the module folder both resolve to the test
 * binary's folder. The config, documents and temp folders follow HOME, XDG_CONFIG_HOME,
 * user-dirs.dirs and TMPDIR. The path helpers join, split and create nested folders. ScopedEnv
 * sets one environment variable for a scope, then restores its earlier value or removes it.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>

#include "TempDir.h"

namespace platform {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string, because a later setenv may change the memory getenv
    // returned.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the ScopedEnv; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Folders, ModuleAndProgramFoldersNameTheTestBinaryFolder) {
  const std::string program = ProgramFolder();
  EXPECT_TRUE(FolderExists(program));
  EXPECT_TRUE(FileExists(program + "/platform_tests"));
  // ProgramFolder's own address lies inside the test binary, so its module folder is the program
  // folder.
  EXPECT_EQ(ModuleFolderOf(reinterpret_cast<const void*>(&ProgramFolder)), program);
}

TEST(Folders, XdgFoldersFollowTheEnvironment) {
  testing_support::TempDir dir;
  ScopedEnv home("HOME", dir.path());
  // The trailing slash is trimmed: "/cfg/" gives ".../cfg".
  ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/cfg/");
  // Cleared so that DocumentsFolder falls back to HOME plus "/Documents" until the file below
  // names another folder.
  unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(ConfigFolder(), dir.path() + "/cfg");
  EXPECT_EQ(DocumentsFolder(), dir.path() + "/Documents");

  ASSERT_TRUE(CreateFolderPath(dir.path() + "/cfg"));
  // $HOME in the file is expanded from the environment, giving the temp folder plus "/Dokumente".
  std::ofstream(dir.path() + "/cfg/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(DocumentsFolder(), dir.path() + "/Dokumente");
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(TempFolder(), "/var/tmp");
  }
}

TEST(Folders, CreateFolderPathLevelByLevelAndPathHelpers) {
  testing_support::TempDir dir;
  const std::string deep = dir.path() + "/a/b/c";
  EXPECT_TRUE(CreateFolderPath(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(CreateFolderPath(deep));  // existing folder is fine
  std::ofstream(dir.path() + "/file") << "x";
  // Fails because a regular file sits where a folder level is needed.
  EXPECT_FALSE(CreateFolderPath(dir.path() + "/file/sub"));
  // The doubled slash is dropped, and an empty first part leaves the second unchanged.
  EXPECT_EQ(JoinPath("a/", "/b"), "a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(ParentFolder("/x/y/z.ini"), "/x/y");
  // The parent of a top-level path is "/", and a bare name has an empty parent.
  EXPECT_EQ(ParentFolder("/z"), "/");
  EXPECT_EQ(ParentFolder("z"), "");
}

}  // namespace
}  // namespace platform
