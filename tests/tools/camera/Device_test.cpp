// The emulator's sample devices and state folder: a broken or incomplete
// device is refused with the file at fault named, the state folder is made
// once and kept, and only a marked state folder is ever removed.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "camera/Device.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamples = std::string(TORVANE_SOURCE_DIR) + "/device";

class EmuDeviceTest : public DeviceFsTest {
protected:
    // A copy of the sample camera in the sandbox's /tmp.
    std::string copyOfCamera() {
        fs::remove_all("/tmp/dev");
        fs::copy(kSamples + "/camera", "/tmp/dev", fs::copy_options::recursive);
        return "/tmp/dev";
    }
};

TEST_F(EmuDeviceTest, EverySampleDeviceIsWhole) {
    for (const char* name : {"camera", "lpr", "dome", "thermal"}) {
        std::string error;
        EXPECT_TRUE(emudevice::check(kSamples + "/" + name, &error)) << name << ": " << error;
    }
    std::vector<int> ids;
    ASSERT_TRUE(emudevice::channels(kSamples + "/thermal", ids, NULL));
    EXPECT_EQ((std::vector<int>{1, 2}), ids);
    ASSERT_TRUE(emudevice::channels(kSamples + "/camera", ids, NULL));
    EXPECT_EQ(std::vector<int>{1}, ids);
}

TEST_F(EmuDeviceTest, ABrokenDeviceIsRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* named;   // the error starts with this file
        const char* says;
    };
    const Case cases[] = {
        {"no machine information", [] { fs::remove("/tmp/dev/mnt/mtd/code/factory_setting/machineinfo.ini"); },
         "/tmp/dev/mnt/mtd/code/factory_setting/machineinfo.ini", "missing"},
        {"bad device type", [] { testfs::writeFile("/tmp/dev/mnt/mtd/code/factory_setting/machineinfo.ini",
                                                   "[machine]\ndeviceType=one\n"); },
         "/tmp/dev/mnt/mtd/code/factory_setting/machineinfo.ini", "not a machine information file"},
        {"no module configuration", [] { fs::remove("/tmp/dev/hd1/moduleConfig/moduleConfig.xml"); },
         "/tmp/dev/hd1/moduleConfig/moduleConfig.xml", "missing"},
        {"no module for the machine", [] { testfs::writeFile("/tmp/dev/hd1/moduleConfig/moduleConfig.xml",
             "<moduleConfig><module id=\"3\" hardwareModel=\"other\"/></moduleConfig>"); },
         "/tmp/dev/hd1/moduleConfig/moduleConfig.xml", "no module for hardware model TVC-2120"},
        {"broken style", [] { testfs::writeFile("/tmp/dev/hd1/moduleConfig/sensorConfig/style/Style.xml",
                                                "<style>\n<tab>\n</style>\n"); },
         "/tmp/dev/hd1/moduleConfig/sensorConfig/style/Style.xml", "line "},
        {"no style", [] { fs::remove_all("/tmp/dev/hd1/moduleConfig/sensorConfig/style"); },
         "/tmp/dev/hd1/moduleConfig/sensorConfig/style", "no style document"},
        {"broken ISP configuration", [] { testfs::writeFile("/tmp/dev/isp.conf", "dynamic 49\nbogus 1\n"); },
         "/tmp/dev/isp.conf", ":1: "},
        {"broken host.ini", [] { testfs::writeFile("/tmp/dev/host.ini", "[host]\nchannels=1,zwei\n"); },
         "/tmp/dev/host.ini", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string device = copyOfCamera();
        c.breakIt();
        std::string error;
        EXPECT_FALSE(emudevice::check(device, &error));
        EXPECT_EQ(0u, error.find(c.named)) << error;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        // A state folder is not made from it.
        bool created = true;
        fs::remove_all("/tmp/state");
        EXPECT_FALSE(emudevice::prepareState(device, "/tmp/state", false, &created, &error));
        EXPECT_FALSE(created);
        EXPECT_FALSE(fs::exists("/tmp/state/mnt"));
    }
}

TEST_F(EmuDeviceTest, TheStateFolderIsMadeOnceAndRemovedOnlyWhenMarked) {
    const std::string state = "/tmp/work/state";
    bool created = false;
    std::string error;
    ASSERT_TRUE(emudevice::prepareState(kSamples + "/camera", state, false, &created, &error)) << error;
    EXPECT_TRUE(created);
    EXPECT_TRUE(emudevice::check(state, &error)) << error;
    for (const char* folder : {"mnt/mtd/code/config_file", "mnt/mtd/log", "mnt/mtd/sign"})
        EXPECT_TRUE(fs::is_directory(state + "/" + folder)) << folder;
    std::map<std::string, std::string> binds = emudevice::binds(state);
    EXPECT_EQ((std::map<std::string, std::string>{{"/hd1", state + "/hd1"}, {"/mnt/mtd", state + "/mnt/mtd"}}),
              binds);

    // Kept from one run to the next...
    testfs::writeFile(state + "/mnt/mtd/code/config_file/sensor0.cfg", "saved");
    ASSERT_TRUE(emudevice::prepareState(kSamples + "/camera", state, false, &created, &error));
    EXPECT_FALSE(created);
    EXPECT_EQ("saved", testfs::readFile(state + "/mnt/mtd/code/config_file/sensor0.cfg"));
    // ...until asked to start afresh.
    ASSERT_TRUE(emudevice::prepareState(kSamples + "/camera", state, true, &created, &error));
    EXPECT_TRUE(created);
    EXPECT_FALSE(testfs::exists(state + "/mnt/mtd/code/config_file/sensor0.cfg"));

    // A folder that is not a state folder is never removed.
    testfs::writeFile("/tmp/work/mine/notes.txt", "keep");
    EXPECT_FALSE(emudevice::prepareState(kSamples + "/camera", "/tmp/work/mine", true, &created, &error));
    EXPECT_NE(std::string::npos, error.find("is not a state folder")) << error;
    EXPECT_EQ("keep", testfs::readFile("/tmp/work/mine/notes.txt"));
}

// A device file that is not a regular file (a FIFO put at a document's
// name) stops the copy at once, naming that file; nothing half made is left,
// so the next run, once the file is put right, makes the state folder.
TEST_F(EmuDeviceTest, AFileThatCannotBeCopiedIsNamedAndNoHalfMadeStateIsLeft) {
    const std::string diversity = "/tmp/dev/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
    struct Case {
        const char* what;
        std::string fifo;         // made a FIFO
        bool stateWasEmpty;       // the state folder given exists, empty
        std::string error;        // the start of the reason
    };
    const Case cases[] = {
        {"the diversity document", diversity, false, "cannot copy " + diversity + ": not a regular file"},
        {"the diversity document, into an empty folder", diversity, true, "cannot copy "},
        {"the ISP configuration", "/tmp/dev/isp.conf", false, "/tmp/dev/isp.conf: not a regular file"},
        {"host.ini", "/tmp/dev/host.ini", false, "/tmp/dev/host.ini: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string device = copyOfCamera();
        const std::string kept = testfs::exists(c.fifo) ? testfs::readFile(c.fifo) : "";
        fs::remove(c.fifo);
        ASSERT_EQ(0, mkfifo(c.fifo.c_str(), 0600));
        fs::remove_all("/tmp/state");
        if (c.stateWasEmpty) fs::create_directory("/tmp/state");
        bool created = true;
        std::string error;
        EXPECT_FALSE(emudevice::prepareState(device, "/tmp/state", false, &created, &error));
        EXPECT_FALSE(created);
        EXPECT_EQ(0u, error.find(c.error)) << error;
        EXPECT_EQ(std::string::npos, error.find(device + "/hd1:")) << error;
        EXPECT_EQ(c.stateWasEmpty, fs::exists("/tmp/state"));
        EXPECT_TRUE(!c.stateWasEmpty || fs::is_empty("/tmp/state"));
        // Put right, the next run makes the state folder.
        fs::remove(c.fifo);
        if (!kept.empty()) testfs::writeFile(c.fifo, kept);
        EXPECT_TRUE(emudevice::prepareState(device, "/tmp/state", false, &created, &error)) << error;
        EXPECT_TRUE(created);
        EXPECT_TRUE(emudevice::check("/tmp/state", &error)) << error;
    }
    // A link that leads back up the tree stops the copy, named, instead of
    // copying without end.
    std::string device = copyOfCamera();
    fs::create_directory_symlink("..", device + "/hd1/moduleConfig/loop");
    fs::remove_all("/tmp/state");
    bool created = true;
    std::string error;
    EXPECT_FALSE(emudevice::prepareState(device, "/tmp/state", false, &created, &error));
    EXPECT_EQ(0u, error.find("cannot copy " + device + "/hd1/moduleConfig/loop/")) << error;
    EXPECT_NE(std::string::npos, error.find("a loop of links")) << error;
    EXPECT_FALSE(fs::exists("/tmp/state"));
}

TEST_F(EmuDeviceTest, DevicesAreFoundByNameOrFolder) {
    std::string folder, error;
    ASSERT_TRUE(emudevice::find("dome", "", folder, &error)) << error;
    EXPECT_TRUE(fs::equivalent(kSamples + "/dome", folder));
    ASSERT_TRUE(emudevice::find(kSamples + "/lpr", "", folder, &error)) << error;
    EXPECT_EQ(kSamples + "/lpr", folder);
    EXPECT_FALSE(emudevice::find("nosuch", "", folder, &error));
    EXPECT_NE(std::string::npos, error.find("camera")) << error;
    EXPECT_NE(std::string::npos, error.find("thermal")) << error;
    EXPECT_FALSE(emudevice::find("/no/such/folder", "", folder, &error));
    EXPECT_NE(std::string::npos, error.find("/no/such/folder")) << error;
}

}  // namespace
