// The emulator's sample devices and state folder: a broken or incomplete
// device is refused with the file at fault named, the state folder is made
// once and kept, and only a marked state folder is ever removed.
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "camera/Device.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

// Exercises the emudevice functions on the sample folders of the source tree and on copies under
// /tmp. A test that damages a device does so on the copy laid by copyOfCamera, while the tests
// that only read use the samples in place. State folders are prepared under /tmp as well, so the
// tests write nothing into the source tree themselves. Failures come back as a false result plus
// an error text, and the tests check both.
const std::string kSamples = std::string(TORVANE_SOURCE_DIR) + "/device";

class EmuDeviceTest : public DeviceFsTest {
protected:
    // A copy of the sample camera in the sandbox's /tmp.
    std::string copyOfCamera() {
        // The old copy must go first: fs::copy without an overwrite option fails on files that
        // already exist, and a file added or changed by an earlier case would linger.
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
    // The same vector serves both calls, so the second expectation also shows that channels
    // replaces the contents: had it appended, the camera would read 1, 2, 1. The null error
    // pointer is accepted here.
    ASSERT_TRUE(emudevice::channels(kSamples + "/thermal", ids, NULL));
    EXPECT_EQ((std::vector<int>{1, 2}), ids);
    ASSERT_TRUE(emudevice::channels(kSamples + "/camera", ids, NULL));
    EXPECT_EQ(std::vector<int>{1}, ids);
}

TEST_F(EmuDeviceTest, ABrokenDeviceIsRefusedNamingTheFile) {
    struct Case {
        const char* what;
        // Takes no argument and has /tmp/dev written into it, so it must keep to the folder that
        // copyOfCamera returns.
        std::function<void()> breakIt;
        const char* named;   // the error starts with this file
        // A fragment that may stand anywhere in the error, unlike the file name.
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
        // A fresh copy for each case, so the damage of one cannot cause the refusal of the next.
        std::string device = copyOfCamera();
        c.breakIt();
        std::string error;
        EXPECT_FALSE(emudevice::check(device, &error));
        // Position 0 means the error begins with the path; find would give another position, or
        // npos, if anything stood before it.
        EXPECT_EQ(0u, error.find(c.named)) << error;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        // A state folder is not made from it.
        bool created = true;
        // Clears what an earlier case could have left, so that a folder found below can only come
        // from this call. For the same reason created starts out true: it reads false only if
        // prepareState sets it.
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
    // The state folder has the layout of a device and passes the same check as its source.
    EXPECT_TRUE(emudevice::check(state, &error)) << error;
    for (const char* folder : {"mnt/mtd/code/config_file", "mnt/mtd/log", "mnt/mtd/sign"})
        EXPECT_TRUE(fs::is_directory(state + "/" + folder)) << folder;
    // Maps each device path to the folder in the state that stands in for it.
    std::map<std::string, std::string> binds = emudevice::binds(state);
    EXPECT_EQ((std::map<std::string, std::string>{{"/hd1", state + "/hd1"}, {"/mnt/mtd", state + "/mnt/mtd"}}),
              binds);

    // Kept from one run to the next...
    testfs::writeFile(state + "/mnt/mtd/code/config_file/sensor0.cfg", "saved");
    // The third argument asks for a fresh start. False over an existing state keeps its files and
    // reports created as false; true, further down, replaces them and reports true.
    ASSERT_TRUE(emudevice::prepareState(kSamples + "/camera", state, false, &created, &error));
    EXPECT_FALSE(created);
    EXPECT_EQ("saved", testfs::readFile(state + "/mnt/mtd/code/config_file/sensor0.cfg"));
    // ...until asked to start afresh.
    ASSERT_TRUE(emudevice::prepareState(kSamples + "/camera", state, true, &created, &error));
    EXPECT_TRUE(created);
    EXPECT_FALSE(testfs::exists(state + "/mnt/mtd/code/config_file/sensor0.cfg"));

    // A folder that is not a state folder is never removed.
    testfs::writeFile("/tmp/work/mine/notes.txt", "keep");
    // Asks for a fresh start on purpose, as that is the request that would delete the folder's
    // contents.
    EXPECT_FALSE(emudevice::prepareState(kSamples + "/camera", "/tmp/work/mine", true, &created, &error));
    EXPECT_NE(std::string::npos, error.find("is not a state folder")) << error;
    EXPECT_EQ("keep", testfs::readFile("/tmp/work/mine/notes.txt"));
}

// The check reads every XML document of the sensor configuration, in
// folders at any depth and through a link to a file, but does not enter a
// link to a folder (a link could lead back up the tree), and takes a file
// for a document by its ending ".xml" after a name: ".xml" alone, ".XML" or
// ".xml.bak" are not.
TEST_F(EmuDeviceTest, TheCheckWalksTheSensorConfigurationsDocuments) {
    const std::string broken = "<style>\n<tab>\n</style>\n";
    const std::string config = "/tmp/dev/hd1/moduleConfig/sensorConfig";
    struct Case {
        const char* what;
        std::function<void()> add;
        std::string refused;  // the file the check names; "" when it passes
    };
    const Case cases[] = {
        {"a broken document two folders down", [&] { testfs::writeFile(config + "/a/b/Deep.xml", broken); },
         config + "/a/b/Deep.xml"},
        {"a broken document through a link to it",
         [&] {
             testfs::writeFile("/tmp/elsewhere/Broken.xml", broken);
             fs::create_symlink("/tmp/elsewhere/Broken.xml", config + "/Linked.xml");
         },
         config + "/Linked.xml"},
        {"a broken document behind a link to a folder",
         [&] {
             testfs::writeFile("/tmp/elsewhere/Broken.xml", broken);
             fs::create_directory_symlink("/tmp/elsewhere", config + "/linked");
         },
         ""},
        {"broken files of other names",
         [&] {
             for (const char* name : {"/.xml", "/Notes.XML", "/Style.xml.bak", "/style/old.xml~"})
                 testfs::writeFile(config + name, broken);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string device = copyOfCamera();
        fs::remove_all("/tmp/elsewhere");
        c.add();
        std::string error;
        EXPECT_EQ(c.refused.empty(), emudevice::check(device, &error)) << error;
        if (!c.refused.empty()) {
            EXPECT_EQ(0u, error.find(c.refused + ": line ")) << error;
        }
    }
}

// Makes a Unix socket at path.
void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    close(fd);
}

// A device file that is not a regular file (a FIFO or a socket, at a
// document's name or anywhere else in the device folder) stops the check or
// the copy at once, naming that file and why; nothing half made is left, so
// the next run, once the file is put right, makes the state folder.
TEST_F(EmuDeviceTest, AFileThatCannotBeCopiedIsNamedAndNoHalfMadeStateIsLeft) {
    const std::string diversity = "/tmp/dev/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
    const std::string machine = "/tmp/dev/mnt/mtd/code/factory_setting/machineinfo.ini";
    const std::string modules = "/tmp/dev/hd1/moduleConfig/moduleConfig.xml";
    const std::string style = "/tmp/dev/hd1/moduleConfig/sensorConfig/style/Style.xml";
    const std::string scheme = "/tmp/dev/mnt/mtd/code/config_file/sensor0.cfg";
    struct Case {
        const char* what;
        std::string fifo;         // made a FIFO (a socket when socket is set)
        bool stateWasEmpty;       // the state folder given exists, empty
        std::string error;        // the start of the reason
        bool socket;
    };
    const Case cases[] = {
        {"the diversity document", diversity, false, diversity + ": not a regular file", false},
        {"the diversity document, into an empty folder", diversity, true, diversity + ": not a regular file", false},
        {"the style", style, false, style + ": not a regular file", false},
        {"another document of the sensor configuration", "/tmp/dev/hd1/moduleConfig/sensorConfig/extra.xml", false,
         "/tmp/dev/hd1/moduleConfig/sensorConfig/extra.xml: not a regular file", false},
        {"the machine information", machine, false, machine + ": not a regular file", false},
        {"the module configuration", modules, false, modules + ": not a regular file", false},
        {"the ISP configuration", "/tmp/dev/isp.conf", false, "/tmp/dev/isp.conf: not a regular file", false},
        {"host.ini", "/tmp/dev/host.ini", false, "/tmp/dev/host.ini: not a regular file", false},
        {"a file no check reads", "/tmp/dev/hd1/moduleConfig/extra", false,
         "cannot copy /tmp/dev/hd1/moduleConfig/extra: not a regular file", false},
        {"a file no check reads, into an empty folder", "/tmp/dev/hd1/moduleConfig/extra", true,
         "cannot copy /tmp/dev/hd1/moduleConfig/extra: not a regular file", false},
        {"a scheme file in the flash", scheme, false, "cannot copy " + scheme + ": not a regular file", false},
        {"a socket", "/tmp/dev/mnt/mtd/log/socket", false, "cannot copy /tmp/dev/mnt/mtd/log/socket: not a regular file",
         true},
        {"a socket at the style", style, false, style + ": not a regular file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string device = copyOfCamera();
        const std::string kept = testfs::exists(c.fifo) ? testfs::readFile(c.fifo) : "";
        fs::remove(c.fifo);
        fs::create_directories(fs::path(c.fifo).parent_path());
        if (c.socket) {
            makeSocket(c.fifo);
        } else {
            ASSERT_EQ(0, mkfifo(c.fifo.c_str(), 0600));
        }
        fs::remove_all("/tmp/state");
        if (c.stateWasEmpty) fs::create_directory("/tmp/state");
        bool created = true;
        std::string error;
        EXPECT_FALSE(emudevice::prepareState(device, "/tmp/state", false, &created, &error));
        EXPECT_FALSE(created);
        EXPECT_EQ(0u, error.find(c.error)) << error;
        for (const char* wrong : {"Invalid argument", "missing", "no style document", "/tmp/dev/hd1:"})
            EXPECT_EQ(std::string::npos, error.find(wrong)) << error;
        EXPECT_EQ(c.stateWasEmpty, fs::exists("/tmp/state"));
        EXPECT_TRUE(!c.stateWasEmpty || fs::is_empty("/tmp/state"));
        // Put right, the next run makes the state folder.
        fs::remove(c.fifo);
        if (!kept.empty()) testfs::writeFile(c.fifo, kept);
        EXPECT_TRUE(emudevice::prepareState(device, "/tmp/state", false, &created, &error)) << error;
        EXPECT_TRUE(created);
        EXPECT_TRUE(emudevice::check("/tmp/state", &error)) << error;
    }
    // The folders made for a new state folder go with it.
    {
        std::string device = copyOfCamera();
        ASSERT_EQ(0, mkfifo((device + "/hd1/moduleConfig/extra").c_str(), 0600));
        bool created = true;
        std::string error;
        EXPECT_FALSE(emudevice::prepareState(device, "/tmp/made/for/state", false, &created, &error));
        EXPECT_FALSE(fs::exists("/tmp/made")) << error;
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

// Every command's --device: a sample device's name first, else a folder,
// one of the current folder also by its name alone; a refusal says how to
// name a folder.
TEST_F(EmuDeviceTest, DevicesAreFoundByNameOrFolder) {
    const fs::path before = fs::current_path();
    fs::create_directories("/tmp/cwd/foxnum");
    fs::create_directories("/tmp/cwd/camera");
    testfs::writeFile("/tmp/cwd/notes", "not a device");
    fs::current_path("/tmp/cwd");
    struct Case {
        const char* device;
        std::string folder;                  // found; "" when refused
        std::vector<std::string> says;       // in the refusal
    };
    const Case cases[] = {
        {"dome", kSamples + "/dome", {}},
        {"camera", kSamples + "/camera", {}},   // the sample device before ./camera
        {"./camera", "./camera", {}},
        {"foxnum", "foxnum", {}},
        {"./foxnum", "./foxnum", {}},
        {"/tmp/cwd/foxnum", "/tmp/cwd/foxnum", {}},
        {".", ".", {}},
        {"nosuch", "", {"no sample device or folder \"nosuch\"", "camera", "thermal", "e.g. ./nosuch"}},
        {"foxnum/sub", "", {"no sample device at foxnum/sub: no such folder"}},
        {"/no/such/folder", "", {"/no/such/folder"}},
        {"notes", "", {"notes: not a folder"}},
        {"", "", {"give a sample device's name or a folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::string folder, error;
        const bool found = emudevice::find(c.device, "", folder, &error);
        EXPECT_EQ(!c.folder.empty(), found) << error;
        for (const std::string& part : c.says) EXPECT_NE(std::string::npos, error.find(part)) << error;
        if (!found) continue;
        if (c.folder.compare(0, kSamples.size(), kSamples) == 0) {
            EXPECT_TRUE(fs::equivalent(c.folder, folder)) << folder;
        } else {
            EXPECT_EQ(c.folder, folder);
        }
    }
    std::string folder;
    EXPECT_TRUE(emudevice::find(kSamples + "/lpr", "", folder, NULL));
    EXPECT_EQ(kSamples + "/lpr", folder);
    fs::current_path(before);
}

}  // namespace
