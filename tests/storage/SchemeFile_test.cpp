// Scheme files: the raw record layout, short, long, missing and unwritable
// files, and a save that fails on a full device.
#include <sys/mount.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sy_system.h"
#include "storage/SensorFile.h"
#include "support/DeviceFs.h"

namespace {

// Saves rows of key and value with keyValToFile, reads them with keyValFromFile, and compares raw
// bytes, row contents and the error log. A read returns SNS_SUCCESS even when the file is short or
// missing, so the log and the untouched row entries are what reveal the problem. A save uses a
// temporary beside the file, so the tests also check that no .tmp stays behind and that a failed
// save keeps the old content.
const char kConfigFolder[] = "/mnt/mtd/code/config_file";

class SchemeFile : public DeviceFsTest {
protected:
    char name_[64] = "/mnt/mtd/code/config_file/sensor0.cfg";
    // 2337 is 0x0921 and 2353 is 0x0931, so these keys fill two bytes and make the byte order
    // visible in the file.
    KeyVal row_[3] = {{34, 50}, {2337, 128}, {2353, 64}};
};

// 8 bytes a record, key then value, little-endian, no header: the same on
// every target.
TEST_F(SchemeFile, ThreeRecordsAre24Bytes) {
    EXPECT_EQ(SNS_SUCCESS, keyValToFile(name_, row_, 3));
    const unsigned char expected[] = {0x22, 0, 0, 0, 0x32, 0, 0, 0, 0x21, 0x09, 0, 0,
                                      0x80, 0, 0, 0, 0x31, 0x09, 0, 0, 0x40, 0, 0, 0};
    // The length is given explicitly because the records contain zero bytes, which would end a C
    // string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), sizeof(expected)),
              testfs::readFile(name_));
    EXPECT_FALSE(testfs::exists(std::string(name_) + ".tmp"));
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SchemeFile, NegativeValueIsAllOnes) {
    KeyVal row[1] = {{8000, -1}};
    keyValToFile(name_, row, 1);
    // 8000 is 0x1f40, stored as 40 1f 00 00, and -1 fills its four bytes with ff.
    EXPECT_EQ(std::string("\x40\x1f\x00\x00\xff\xff\xff\xff", 8), testfs::readFile(name_));
}

TEST_F(SchemeFile, ReadBackRestoresTheRow) {
    keyValToFile(name_, row_, 3);
    KeyVal back[3] = {};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(name_, back, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row_[i].key, back[i].key);
        EXPECT_EQ(row_[i].value, back[i].value);
    }
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SchemeFile, LongerFileGivesItsFirstRecordsSilently) {
    keyValToFile(name_, row_, 3);
    // Room for two records against a file of three: the first 16 of 24 bytes are used and nothing
    // is logged.
    KeyVal back[2] = {};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(name_, back, 2));
    EXPECT_EQ(34u, back[0].key);
    EXPECT_EQ(128, back[1].value);
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SchemeFile, ShorterFileAssertsAndKeepsTheRest) {
    keyValToFile(name_, row_, 3);
    // Four records need 32 bytes but the file has 24, so the fourth entry is a marker that must
    // survive the read.
    KeyVal back[4] = {{0, 0}, {0, 0}, {0, 0}, {96, 7}};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(name_, back, 4));
    EXPECT_EQ(2353u, back[2].key);
    EXPECT_EQ(96u, back[3].key);
    EXPECT_EQ(7, back[3].value);
    std::string log = testfs::errorLog();
    // The log carries the asserted expression as text, so renaming a variable in it, or changing
    // its spacing, breaks this check.
    EXPECT_NE(std::string::npos, log.find("nSize == sizeof(KeyVal)*p_nKeyValNum   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos,
              log.find("file_name(/mnt/mtd/code/config_file/sensor0.cfg) nSize(24) sizeof(KeyVal) = 8, "
                       "p_nKeyValNum(4)"));
}

// A file cut inside a record (a torn copy, a stray text) leaves that record
// as it was instead of half overwritten.
TEST_F(SchemeFile, FileCutInsideARecordLeavesThatRecordWhole) {
    // 11 bytes are one whole record, 34 and 60, plus three bytes of the next key. Copied over
    // 2337, those three would give 0x7f0921, so the marker in back[1] shows whether the torn part
    // was used.
    testfs::writeFile(name_, std::string("\x22\x00\x00\x00\x3c\x00\x00\x00\x21\x09\x7f", 11));
    KeyVal back[2] = {{96, 7}, {2337, 128}};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(name_, back, 2));
    EXPECT_EQ(34u, back[0].key);
    EXPECT_EQ(60, back[0].value);
    EXPECT_EQ(2337u, back[1].key);
    EXPECT_EQ(128, back[1].value);
    EXPECT_NE(std::string::npos, testfs::errorLog().find("nSize(11)"));
}

TEST_F(SchemeFile, MissingFileAssertsAndLeavesTheRow) {
    KeyVal back[1] = {{96, 7}};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(name_, back, 1));
    EXPECT_EQ(96u, back[0].key);
    EXPECT_EQ(7, back[0].value);
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos, log.find("file.open(file_name)   ~~~Assertion failed."));
    // A file that cannot be opened is reported with size -1, which tells it from an empty one.
    EXPECT_NE(std::string::npos, log.find("nSize(-1) sizeof(KeyVal) = 8, p_nKeyValNum(1)"));
}

TEST_F(SchemeFile, UnwritableFileAssertsOnOpenAndSize) {
    // The parent folder does not exist and a save does not create it. Unlike a failed read, this
    // comes back as an error status, and both the open and the size check are logged.
    char name[] = "/mnt/mtd/code/nofolder/sensor0.cfg";
    EXPECT_EQ(SENSOR_SAVE_FAILED, keyValToFile(name, row_, 3));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("file.open(file_name, KyFile::modeWrite | KyFile::modeTruncate)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("nSize == sizeof(KeyVal)*p_nKeyValSum   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("nSize(-1) sizeof(KeyVal) = 8, p_nKeyValNum(3)"));
}

TEST_F(SchemeFile, RewriteReplacesTheWholeFile) {
    keyValToFile(name_, row_, 3);
    // One record over three: any of the old 24 bytes left after the first 8 would show in the
    // comparison.
    KeyVal shorter[1] = {{34, 60}};
    keyValToFile(name_, shorter, 1);
    EXPECT_EQ(std::string("\x22\x00\x00\x00\x3c\x00\x00\x00", 8), testfs::readFile(name_));
}

// A save cut short by a power loss leaves its temporary beside the file; the
// factory reset's removal pattern takes it along with the scheme files.
TEST_F(SchemeFile, LeftoverTemporaryGoesWithTheFactoryReset) {
    keyValToFile(name_, row_, 3);
    testfs::writeFile(std::string(name_) + ".tmp", "half");
    // The pattern ends in sensor*, so it matches both sensor0.cfg and sensor0.cfg.tmp.
    sy_system("rm -rf /mnt/mtd/code/config*/sensor*", 30);
    EXPECT_FALSE(testfs::exists(name_));
    EXPECT_FALSE(testfs::exists(std::string(name_) + ".tmp"));
}

TEST_F(SchemeFile, FailedSaveOnAFullDeviceKeepsTheSavedScheme) {
    // Mounts a tiny filesystem over the config folder so that running out of space can be
    // provoked. It has to come before the first save, or the mount would hide the saved file.
    ASSERT_EQ(0, mount("tmpfs", kConfigFolder, "tmpfs", 0, "size=8k"));
    keyValToFile(name_, row_, 3);
    std::string saved = testfs::readFile(name_);
    ASSERT_EQ(24u, saved.size());

    // 2000 records of 8 bytes are 16000 bytes, more than the 8192 of the mount, while the 24 bytes
    // saved first fit.
    std::vector<KeyVal> big(2000, KeyVal{34, 1});
    keyValToFile(name_, big.data(), static_cast<u32>(big.size()));
    EXPECT_EQ(saved, testfs::readFile(name_));
    EXPECT_FALSE(testfs::exists(std::string(name_) + ".tmp"));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
    // Uncovers the original folder again, so the small filesystem does not stay in the way of
    // later saves.
    umount(kConfigFolder);
}

}  // namespace
