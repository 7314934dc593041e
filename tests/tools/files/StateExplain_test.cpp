// scheme-dump --explain: a device folder is explained for each channel at the
// clock and day/night state given, and left as it was; bad options and a
// folder that is no device are refused with a reason, nothing started.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/StateExplain.h"
#include "ispsim.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

// Lists every entry below the folder as its path and size, with 0 for anything that is not a
// regular file. Two lists that are equal mean nothing was added, removed or resized.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(entry.path().string() + " " +
                        std::to_string(entry.is_regular_file() ? fs::file_size(entry.path()) : 0));
    return paths;
}

class StateExplainTest : public DeviceFsTest {};

TEST_F(StateExplainTest, EachChannelIsExplainedAndTheFolderLeftAsItWas) {
    std::string folder = std::string(TORVANE_SOURCE_DIR) + "/device/thermal";
    // The run gets the folder in the source tree itself, not a copy, so the list has to be taken
    // before it starts; the last check compares against it.
    std::vector<std::string> before = listing(folder);
    StateExplainOptions options;
    options.folder = folder;
    options.clock = "07:59";
    options.dayNight = "night";
    std::ostringstream out, err;
    EXPECT_EQ(0, runStateExplain(options, out, err)) << err.str();
    // The library drives the thermal sensor on both host channels.
    EXPECT_NE(std::string::npos, out.str().find("[ch1]\nscheme 0 in force (controller channel 2)\n")) << out.str();
    EXPECT_NE(std::string::npos, out.str().find("[ch2]\nscheme 0 in force (controller channel 2)\n")) << out.str();
    EXPECT_NE(std::string::npos, out.str().find("rule: fixed")) << out.str();
    EXPECT_EQ(before, listing(folder));
}

TEST_F(StateExplainTest, BadInputIsRefusedBeforeAnythingStarts) {
    struct Case {
        // An empty clock or dayNight is not an error: the cases that leave one empty are still
        // refused for another option or for the folder.
        std::string folder, clock, dayNight, message;
    };
    const std::string camera = std::string(TORVANE_SOURCE_DIR) + "/device/camera";
    // 24:00 is one minute past the last valid time, and 7:5x starts like a time but ends in a
    // letter. The last case has no bad option, so the check gets as far as the folder and names
    // the first file it misses.
    const Case cases[] = {
        {camera, "24:00", "", "--clock 24:00 is not a time"},
        {camera, "7:5x", "", "--clock 7:5x is not a time"},
        {camera, "", "dusk", "--daynight dusk is not day, night or a state number"},
        {"/no-such-folder", "", "", "/no-such-folder/mnt/mtd/code/factory_setting/machineinfo.ini: missing"},
    };
    for (const Case& c : cases) {
        StateExplainOptions options;
        options.folder = c.folder;
        options.clock = c.clock;
        options.dayNight = c.dayNight;
        std::ostringstream out, err;
        // The counter may already hold calls from earlier runs, so it is read before each case and
        // compared afterwards. An unchanged count shows that the refusal came before the simulated
        // ISP was called.
        unsigned long calls = ispsim::callCount();
        EXPECT_EQ(2, runStateExplain(options, out, err)) << c.message;
        EXPECT_NE(std::string::npos, err.str().find(c.message)) << err.str();
        // A refusal leaves the output empty; the reason goes to the error stream only.
        EXPECT_EQ("", out.str());
        EXPECT_EQ(calls, ispsim::callCount());
    }
}

}  // namespace
