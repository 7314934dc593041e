// The paths of common/Paths give what std::filesystem gives for the same
// path (the forms the commands used before), and the look-ups see files,
// folders and links as the commands need: a link followed, a folder that
// cannot be read told.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Paths.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

// Paths of every shape the commands meet: absolute and relative, with
// doubled and trailing separators, "." and "..", the root alone, empty.
const char* const kPaths[] = {"", "/", "//", "a", "a/", "a//b", "/usr/bin/torvane", "/torvane", "/tmp/dev/",
                              "./camera", ".", "..", "/a/./b/../c", "/a/b/..", "/a/b/../", "/..", "/a/.",
                              "/a//b///c/", "x/../../y", "/a/b/c/../../..", "../share/torvane/device"};

TEST(Paths, JoinAndParentAreTheFileSystemLibrarys) {
    for (const char* folder : kPaths) {
        SCOPED_TRACE(folder);
        EXPECT_EQ((fs::path(folder).parent_path()).string(), paths::parent(folder));
        for (const char* name : {"", "camera", "hd1/moduleConfig", "/abs", "sub/"})
            EXPECT_EQ((fs::path(folder) / name).string(), paths::join(folder, name)) << name;
    }
}

class PathsInSandbox : public DeviceFsTest {};

TEST_F(PathsInSandbox, AbsoluteNormalIsTheFileSystemLibrarys) {
    const fs::path before = fs::current_path();
    fs::create_directories("/tmp/cwd/deep");
    for (const char* here : {"/", "/tmp/cwd", "/tmp/cwd/deep"}) {
        fs::current_path(here);
        for (const char* path : kPaths) {
            // absolute("") is refused; "//" alone the file system library
            // keeps as it stands, where the system reads the root, "/".
            if (*path == '\0' || std::string(path) == "//") continue;
            EXPECT_EQ(fs::absolute(path).lexically_normal().string(), paths::absoluteNormal(path))
                << path << " from " << here;
        }
    }
    fs::current_path(before);
}

TEST_F(PathsInSandbox, LookUpsFollowLinksAndTellFoldersApart) {
    testfs::writeFile("/tmp/p/file", "x");
    fs::create_directories("/tmp/p/folder/inner");
    fs::create_symlink("folder", "/tmp/p/to-folder");
    fs::create_symlink("file", "/tmp/p/to-file");
    fs::create_symlink("nothing", "/tmp/p/dangling");
    struct Case {
        const char* path;
        bool exists, folder, realFolder;
    };
    const Case cases[] = {
        {"/tmp/p/file", true, false, false},         {"/tmp/p/folder", true, true, true},
        {"/tmp/p/to-folder", true, true, false},     {"/tmp/p/to-file", true, false, false},
        {"/tmp/p/dangling", false, false, false},    {"/tmp/p/none", false, false, false},
        {"/tmp/p/file/below", false, false, false},  {"/tmp/p/folder/", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.exists, paths::exists(c.path));
        EXPECT_EQ(fs::exists(c.path), paths::exists(c.path));
        EXPECT_EQ(c.folder, paths::isFolder(c.path));
        EXPECT_EQ(c.realFolder, paths::isRealFolder(c.path));
    }

    std::vector<std::string> names = {"left over"};
    ASSERT_TRUE(paths::list("/tmp/p", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"dangling", "file", "folder", "to-file", "to-folder"}), names);
    // The order is the system's, as the file system library's iteration.
    std::vector<std::string> iterated;
    for (const fs::directory_entry& entry : fs::directory_iterator("/tmp/p"))
        iterated.push_back(entry.path().filename().string());
    ASSERT_TRUE(paths::list("/tmp/p", names));
    EXPECT_EQ(iterated, names);
    ASSERT_TRUE(paths::list("/tmp/p/to-folder", names));
    EXPECT_EQ(std::vector<std::string>{"inner"}, names);
    for (const char* unreadable : {"/tmp/p/none", "/tmp/p/file", "/tmp/p/dangling"}) {
        EXPECT_FALSE(paths::list(unreadable, names)) << unreadable;
        EXPECT_TRUE(names.empty()) << unreadable;
    }
}

// A name that cannot be looked at (here a link that leads to itself, which
// cannot be followed) counts as there, so that reading it says why it
// cannot be read; it is no folder and cannot be listed.
TEST_F(PathsInSandbox, ANameThatCannotBeLookedAtCountsAsThere) {
    fs::create_directories("/tmp/p");
    fs::create_symlink("loop", "/tmp/p/loop");
    for (const char* path : {"/tmp/p/loop", "/tmp/p/loop/below"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(paths::exists(path));
        EXPECT_FALSE(paths::isFolder(path));
        EXPECT_FALSE(paths::isRealFolder(path));
        std::vector<std::string> names;
        EXPECT_FALSE(paths::list(path, names));
    }
}

}  // namespace
