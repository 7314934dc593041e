// Durability of saves: every save (a whole file, a scheme file, the version
// file) flushes its temporary file, renames it over the name and then
// flushes the folder, whose entry the rename changed; a flush or a close the
// device refuses fails the save, reported, with the old file whole when the
// rename has not happened.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileCallHooks.h"
#include "storage/SensorFile.h"
#include "support/DeviceFs.h"

namespace {

const char kFolder[] = "/mnt/mtd/code/config_file";
const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
const char kSchemeFile[] = "/mnt/mtd/code/config_file/sensor0.cfg";
const char kDataFile[] = "/mnt/mtd/code/config_file/data.bin";

KeyVal kRow[] = {{34, 50}, {2337, 128}};

struct Save {
    const char* name;
    const char* path;
    std::string content;       // what a good save leaves in the file
    bool (*run)();             // true when the save reported success
};

const Save kSaves[] = {
    {"WholeFile", kDataFile, "new",
     [] { return saveToFile(const_cast<char*>(kDataFile), const_cast<char*>("new"), 3) == 3; }},
    {"SchemeFile", kSchemeFile, std::string(reinterpret_cast<const char*>(kRow), sizeof(kRow)),
     [] { return keyValToFile(const_cast<char*>(kSchemeFile), kRow, 2) == SNS_SUCCESS; }},
    {"VersionFile", kVersionFile, std::string("\x08\x00\x00\x00", 4), [] { return setVersion(8) == 0; }},
};

std::string saveName(const ::testing::TestParamInfo<Save>& info) { return info.param.name; }

class StagedSave : public DeviceFsTest, public ::testing::WithParamInterface<Save> {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        filecalls::reset();
        testfs::writeFile(GetParam().path, "the old content");
    }
    void TearDown() override { filecalls::reset(); }
    std::string temp() const { return std::string(GetParam().path) + ".tmp"; }
};

TEST_P(StagedSave, FlushesTheFileThenItsFolderAfterTheRename) {
    const Save& save = GetParam();
    bool renamedAtFolderSync = false;
    filecalls::onSync([&](const std::string& path) {
        if (path == kFolder) renamedAtFolderSync = !testfs::exists(temp()) && testfs::readFile(save.path) == save.content;
    });
    ASSERT_TRUE(save.run());
    EXPECT_EQ((std::vector<std::string>{temp(), kFolder}), filecalls::synced());
    EXPECT_TRUE(renamedAtFolderSync) << "the folder was flushed before the rename";
    EXPECT_EQ(save.content, testfs::readFile(save.path));
    EXPECT_EQ("", testfs::errorLog());
}

struct Refusal {
    const char* name;
    filecalls::Call call;
    bool onFolder;  // the folder's call, after the rename; else the temporary's
};

const Refusal kRefusals[] = {
    {"FlushOfTheTemporary", filecalls::kFsync, false},
    {"CloseOfTheTemporary", filecalls::kClose, false},
    {"FlushOfTheFolder", filecalls::kFsync, true},
};

class RefusedSave : public StagedSave {};

TEST_P(RefusedSave, FailsReportedAndKeepsTheOldFileUntilTheRename) {
    const Save& save = GetParam();
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        filecalls::reset();
        testfs::writeFile(save.path, "the old content");
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        filecalls::failOn(refusal.call, refusal.onFolder ? std::string(kFolder) : temp());
        EXPECT_FALSE(save.run());
        EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
        EXPECT_EQ(refusal.onFolder ? save.content : "the old content", testfs::readFile(save.path));
        EXPECT_FALSE(testfs::exists(temp()));
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, StagedSave, ::testing::ValuesIn(kSaves), saveName);
INSTANTIATE_TEST_SUITE_P(Saves, RefusedSave, ::testing::ValuesIn(kSaves), saveName);

}  // namespace
