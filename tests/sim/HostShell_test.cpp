// Host framework stand-in: sy_system (exit status, time-out, sandbox).
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "hostsim.h"
#include "platform/sy_system.h"

namespace {

// Runs command lines through sy_system and checks both the number it returns and the files the
// commands leave behind. Commands and testfs use the same device paths, so what one side writes
// the other can read. The time-out case passes a background child's pid through a file and then
// follows that pid in /proc.
class HostShellTest : public DeviceFsTest {};

TEST_F(HostShellTest, ReturnsTheExitStatus) {
    const struct {
        const char* command;
        int status;
    } cases[] = {
        {"true", 0},
        {"false", 1},
        {"exit 3", 3},
        {"test -d /mnt/mtd/log", 0},
        {"no-such-command-here 2>/dev/null", 127},
        {"kill -9 $$", -1},   // killed by a signal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.status, sy_system(c.command, 30));
    }
    EXPECT_EQ(-1, sy_system(NULL, 30));
}

TEST_F(HostShellTest, RunsInsideTheSandbox) {
    ASSERT_EQ(0, sy_system("echo made by the shell > /tmp/shell.txt && mkdir -p /hd1/x", 30));
    EXPECT_EQ("made by the shell\n", testfs::readFile("/tmp/shell.txt"));
    EXPECT_TRUE(testfs::exists("/hd1/x"));

    testfs::writeFile("/mnt/mtd/code/config_file/sensor1.cfg", "x");
    testfs::writeFile("/mnt/mtd/code/config_file/snsversion.cfg", "v");
    // The shell expands both patterns: sensor1.cfg matches sensor*, snsversion.cfg does not and
    // must survive.
    ASSERT_EQ(0, sy_system("rm -rf /mnt/mtd/code/config*/sensor*", 30));
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor1.cfg"));
    EXPECT_TRUE(testfs::exists("/mnt/mtd/code/config_file/snsversion.cfg"));
}

// The responder (torvane retrace's): a command it answers runs not at all
// and gets its result; one it declines runs; reset() withdraws it.
TEST_F(HostShellTest, AResponderAnswersInPlaceOfTheShell) {
    hostsim::setSystemResponder([](const char* command, int* result) {
        if (std::string(command).find("answered") == std::string::npos) return false;
        *result = -1;
        return true;
    });
    EXPECT_EQ(-1, sy_system("touch /tmp/answered", 30));
    EXPECT_FALSE(testfs::exists("/tmp/answered"));
    EXPECT_EQ(0, sy_system("touch /tmp/ran", 30));
    EXPECT_TRUE(testfs::exists("/tmp/ran"));
    hostsim::reset();
    EXPECT_EQ(0, sy_system("touch /tmp/answered", 30));
    EXPECT_TRUE(testfs::exists("/tmp/answered"));
}

// Empty stat text counts as gone. The state letter stands two places after the last ')', since the
// process name in parentheses may hold one too: in "12 (sleep) Z 1" the ')' is at 9 and the Z at
// 11.
bool goneOrZombie(const std::string& pid) {
    std::string stat = testfs::readFile("/proc/" + pid + "/stat");
    if (stat.empty()) return true;
    std::string::size_type close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST_F(HostShellTest, TimeOutKillsTheWholeProcessGroup) {
    // The shell starts a child that would outlive it, then waits; at the
    // time-out both are killed.
    EXPECT_EQ(-1, sy_system("sleep 100000 & echo $! > /tmp/child.pid; wait", 1));
    std::string pid = testfs::readFile("/tmp/child.pid");
    while (!pid.empty() && pid[pid.size() - 1] == '\n') pid.erase(pid.size() - 1);
    ASSERT_FALSE(pid.empty());
    while (!goneOrZombie(pid)) {
    }
}

}  // namespace
