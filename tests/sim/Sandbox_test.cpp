// The filesystem sandbox: fresh writable device areas, clean(), the rest of
// the machine visible, children sharing it, nothing reaching the real root,
// and folders of the machine in /tmp kept at their own paths.
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "Command.h"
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

// A process entering a sandbox of its own. From its point of view this
// test's private /tmp is the machine's real /tmp, so nothing the test does
// here reaches the machine.
class SandboxEntryTest : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        tag_ = "-" + std::to_string(getpid());
    }
    // Runs the shell script in the probe's sandbox, entered from cwd with
    // `args` (--keep FOLDER..., --clean); its status and output.
    testfs::CommandResult probe(const std::string& cwd, const std::string& args,
                                const std::string& script) {
        std::string line = "cd " + testfs::shellQuoted(cwd) + " && " TORVANE_TEST_EMULATOR " " +
                           testfs::shellQuoted(TORVANE_SANDBOX_PROBE) + " " + args +
                           " -- /bin/sh -c " + testfs::shellQuoted(script) + " 2>&1";
        return testfs::runCommand(line);
    }
    // True (the test skipped) when this build's probe cannot be started or
    // cannot make a namespace under the user-mode emulator.
    bool cannotProbe(const testfs::CommandResult& r) {
        return r.status == 126 || r.status == 127 ||
               (r.status == 3 && r.output.find("already runs threads") != std::string::npos);
    }
    std::string tag_;   // makes the folders of this test unique
};

TEST_F(SandboxEntryTest, AKeptFolderInTmpIsReachableWhileTmpStaysPrivate) {
    const std::string kept = "/tmp/kept" + tag_, deep = "/tmp/deep" + tag_;
    const std::string disk = "/mnt/disk" + tag_;   // /mnt is replaced too, beside /mnt/mtd
    testfs::writeFile(kept + "/in.txt", "kept");
    testfs::writeFile(disk + "/build/in.txt", "disk");
    testfs::writeFile(deep + "/inner/in.txt", "inner");
    testfs::writeFile(deep + "/beside.txt", "beside");
    testfs::writeFile("/tmp/other" + tag_ + "/secret.txt", "secret");
    const std::set<std::string> before = testfs::entriesOf("/tmp");

    testfs::CommandResult r = probe(
        "/", "--keep " + kept + " --keep " + deep + "/inner --keep " + disk + "/build",
        "cat " + kept + "/in.txt " + deep + "/inner/in.txt " + disk + "/build/in.txt; echo; "
        "echo written > " + kept + "/out.txt; echo scratch > /tmp/scratch; "
        "echo deep: $(ls -A " + deep + "); "
        "test -e /tmp/other" + tag_ + " && echo other visible; "
        "echo /tmp is $(stat -f -c %T /tmp)");
    if (cannotProbe(r)) GTEST_SKIP() << r.output;
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("keptinnerdisk\n")) << r.output;
    // Only the way to the kept folder is made in the fresh /tmp.
    EXPECT_NE(std::string::npos, r.output.find("deep: inner\n")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("other visible")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("/tmp is tmpfs")) << r.output;

    // The kept folder is the folder itself, not a copy; nothing else of the
    // probe's /tmp, and no mount point, reached this one.
    EXPECT_EQ("written\n", testfs::readFile(kept + "/out.txt"));
    EXPECT_EQ(before, testfs::entriesOf("/tmp"));
    EXPECT_EQ((std::set<std::string>{"in.txt", "out.txt"}), testfs::entriesOf(kept));
    EXPECT_EQ((std::set<std::string>{"beside.txt", "inner"}), testfs::entriesOf(deep));
}

TEST_F(SandboxEntryTest, CleanLeavesAKeptFolderWhole) {
    const std::string kept = "/tmp/kept" + tag_;
    testfs::writeFile(kept + "/sub/in.txt", "kept");
    testfs::CommandResult r = probe("/", "--keep " + kept + " --clean",
                                    "touch /tmp/" + tag_ + "; cat " + kept + "/sub/in.txt");
    if (cannotProbe(r)) GTEST_SKIP() << r.output;
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ("kept", r.output);
    EXPECT_EQ("kept", testfs::readFile(kept + "/sub/in.txt"));
}

TEST_F(SandboxEntryTest, TheWorkingDirectoryInTmpIsKeptWithoutBeingNamed) {
    const std::string work = "/tmp/work" + tag_;
    testfs::writeFile(work + "/here.txt", "here");
    testfs::CommandResult r = probe(work, "", "pwd; cat here.txt");
    if (cannotProbe(r)) GTEST_SKIP() << r.output;
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(work + "\nhere", r.output);
}

TEST_F(SandboxEntryTest, AFolderThatCannotBeKeptIsRefusedByName) {
    testfs::writeFile("/hd1/state/file", "x");
    testfs::writeFile("/mnt/mtd/log/file", "x");
    struct Case { std::string folder; std::string message; };
    const Case cases[] = {
        {"/hd1/state", "folder to keep /hd1/state lies at the device path /hd1"},
        {"/mnt/mtd/log", "folder to keep /mnt/mtd/log lies at the device path /mnt/mtd"},
        {"/tmp", "folder to keep /tmp is a folder that the sandbox replaces"},
        {"/tmp/missing" + tag_, "folder to keep /tmp/missing" + tag_ + " is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        testfs::CommandResult r = probe("/", "--keep " + c.folder, "echo entered");
        if (cannotProbe(r)) GTEST_SKIP() << r.output;
        EXPECT_EQ(3, r.status) << r.output;
        EXPECT_EQ("sandbox: " + c.message + "\n", r.output);
    }
}

}  // namespace
