// The torvane command's emulator with its folders under /tmp: a state folder
// there, given as an absolute path or relative to a working directory there,
// and the command itself in a build folder there. The command runs from
// inside this test's sandbox, whose private /tmp is the machine's /tmp as
// far as the command can tell, so nothing reaches the machine.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Command.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

class EmuFoldersTest : public DeviceFsTest {};

TEST_F(EmuFoldersTest, AStateFolderAndABuildFolderUnderTmpWork) {
    const std::string run = "/tmp/emu-run-" + std::to_string(getpid());
    // The command as a build folder under /tmp holds it (its libraries are
    // found through its run path, as in the build folder).
    const std::string copiedTool = run + "/build/tools/torvane";
    fs::create_directories(fs::path(copiedTool).parent_path());
    fs::copy_file(TORVANE_TOOL, copiedTool);
    testfs::writeFile(run + "/session.script", "set (34,61)\nflush\nrestart\nget 34\n");
    const std::set<std::string> before = testfs::entriesOf("/tmp");

    struct Case { std::string tool; std::string cwd; std::string state; std::string stateFolder; };
    const Case cases[] = {
        // The layout of the end-to-end ctest entries of a build folder in /tmp.
        {copiedTool, run + "/build/tests/tools/emu/camera", "state", run + "/build/tests/tools/emu/camera/state"},
        {TORVANE_TOOL, "/", run + "/absolute/state", run + "/absolute/state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " from " + c.cwd + " --state " + c.state);
        fs::create_directories(c.cwd);
        testfs::CommandResult r = testfs::runCommand(
            "cd " + testfs::shellQuoted(c.cwd) + " && " TORVANE_TEST_EMULATOR " " +
            testfs::shellQuoted(c.tool) + " emu --state " + testfs::shellQuoted(c.state) +
            " --fresh --speed 100 --script " + run + "/session.script 2>&1");
        // A cross build's command cannot be started from its tests.
        if (r.status == 126 || r.status == 127) GTEST_SKIP() << r.output;
        EXPECT_EQ(0, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("flash in " + c.state + " (new copy")) << r.output;
        // The value saved before the restart is read after it: the flash is
        // the state folder.
        EXPECT_NE(std::string::npos, r.output.find("> get 34\n[ch1] KEY_BRIGHTNESS (34) = 61")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("error")) << r.output;
        EXPECT_TRUE(testfs::exists(c.stateFolder + "/mnt/mtd/code/config_file/sensor0.cfg"));
        EXPECT_TRUE(testfs::exists(c.stateFolder + "/.torvane-state"));
    }
    // The runs left nothing in /tmp beside their own folder.
    EXPECT_EQ(before, testfs::entriesOf("/tmp"));
}

}  // namespace

// Replay and the state explanation start a device of a folder inside their
// own sandbox: a device folder under /tmp (a checkout there) stays reachable.
TEST_F(EmuFoldersTest, ReplayAndExplainReachADeviceFolderUnderTmp) {
    const std::string device = "/tmp/emu-device-" + std::to_string(getpid()) + "/camera";
    fs::create_directories(device);
    fs::copy(std::string(TORVANE_SOURCE_DIR) + "/device/camera", device, fs::copy_options::recursive);
    const std::string recording = std::string(TORVANE_SOURCE_DIR) + "/tests/tools/replay/demo.rec";
    struct Case { std::string args; std::string expected; };
    const Case cases[] = {
        {"replay " + testfs::shellQuoted(recording) + " --device " + device, " 0 differ"},
        {"scheme-dump --explain " + device, "scheme 0 in force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        testfs::CommandResult r = testfs::runCommand(TORVANE_TEST_EMULATOR " " TORVANE_TOOL " " + c.args + " 2>&1");
        if (r.status == 126 || r.status == 127) GTEST_SKIP() << r.output;
        EXPECT_EQ(0, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.expected)) << r.output;
    }
}
