// The filesystem sandbox: fresh writable device areas, clean(), the rest of
// the machine visible, children sharing it, nothing reaching the real root.
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "sandbox.h"

#ifndef TMPFS_MAGIC
#define TMPFS_MAGIC 0x01021994
#endif

namespace {

const char* const kDeviceAreas[] = {"/mnt/mtd", "/hd1", "/tmp"};

class SandboxTest : public DeviceFsTest {};

TEST_F(SandboxTest, DeviceAreasAreWritableTmpfs) {
    EXPECT_TRUE(sandbox::active());
    for (const char* area : kDeviceAreas) {
        SCOPED_TRACE(area);
        struct statfs info;
        ASSERT_EQ(0, statfs(area, &info));
        EXPECT_EQ(static_cast<long>(TMPFS_MAGIC), static_cast<long>(info.f_type));
        std::string file = std::string(area) + "/probe/file.txt";
        testfs::writeFile(file, "probe");
        EXPECT_EQ("probe", testfs::readFile(file));
    }
}

TEST_F(SandboxTest, CleanEmptiesTheAreasAndKeepsTheirMounts) {
    for (const char* area : kDeviceAreas) {
        testfs::writeFile(std::string(area) + "/a/b/c.txt", "deep");
        testfs::writeFile(std::string(area) + "/top.txt", "top");
    }
    ASSERT_EQ(0, symlink("/mnt/mtd/a", "/hd1/link"));
    sandbox::clean();
    for (const char* area : kDeviceAreas) {
        SCOPED_TRACE(area);
        EXPECT_FALSE(testfs::exists(std::string(area) + "/a"));
        EXPECT_FALSE(testfs::exists(std::string(area) + "/top.txt"));
        struct statfs info;
        ASSERT_EQ(0, statfs(area, &info));
        EXPECT_EQ(static_cast<long>(TMPFS_MAGIC), static_cast<long>(info.f_type));
    }
    EXPECT_FALSE(testfs::exists("/hd1/link"));
}

TEST_F(SandboxTest, CleanDoesNotFollowSymlinks) {
    // /mnt itself is not cleaned: a folder there is outside the clean areas.
    testfs::writeFile("/mnt/kept/file.txt", "kept");
    ASSERT_EQ(0, symlink("/mnt/kept", "/tmp/to-kept"));
    ASSERT_EQ(0, symlink("/mnt/kept/file.txt", "/hd1/to-file"));
    sandbox::clean();
    EXPECT_FALSE(testfs::exists("/tmp/to-kept"));
    EXPECT_FALSE(testfs::exists("/hd1/to-file"));
    EXPECT_EQ("kept", testfs::readFile("/mnt/kept/file.txt"));
    testfs::removeFile("/mnt/kept/file.txt");
    testfs::removeFile("/mnt/kept");
}

TEST_F(SandboxTest, TheRestOfTheMachineIsVisible) {
    EXPECT_EQ(0, access("/usr/bin/env", X_OK));
    EXPECT_EQ(0, access("/bin/sh", X_OK));
    EXPECT_TRUE(testfs::exists("/proc/self/status"));
    EXPECT_TRUE(testfs::exists("/dev/null"));
    EXPECT_TRUE(testfs::exists(TORVANE_SOURCE_DIR "/CMakeLists.txt"));
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
}

TEST_F(SandboxTest, ForkedChildrenShareTheSandbox) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FILE* file = fopen("/hd1/from-child", "w");
        _exit(file != NULL && fputs("child", file) >= 0 && fclose(file) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("child", testfs::readFile("/hd1/from-child"));
}

// Through /proc/1/root the test can look at the machine's real root (where
// it may: an ordinary user cannot) and see that none of its files got there.
TEST_F(SandboxTest, NothingReachesTheRealRoot) {
    const std::string marker = "torvane-sandbox-marker-" + std::to_string(getpid());
    for (const char* area : kDeviceAreas) testfs::writeFile(std::string(area) + "/" + marker, "x");
    if (access("/proc/1/root/", R_OK | X_OK) != 0)
        GTEST_SKIP() << "the real root is not visible to this user";
    for (const char* area : kDeviceAreas) {
        SCOPED_TRACE(area);
        EXPECT_FALSE(testfs::exists(std::string("/proc/1/root") + area + "/" + marker));
    }
}

TEST_F(SandboxTest, EnteringAgainKeepsTheSandbox) {
    std::string error;
    testfs::writeFile("/hd1/stays", "x");
    EXPECT_TRUE(sandbox::enter(sandbox::Options(), &error)) << error;
    EXPECT_TRUE(testfs::exists("/hd1/stays"));
}

}  // namespace
