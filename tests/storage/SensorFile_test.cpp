// Whole-file helpers and the version file: lengths, whole and partial reads,
// whole-file replacement (also on a full device), the version's byte layout.
#include <limits.h>
#include <stdint.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "storage/SensorFile.h"
#include "support/DeviceFs.h"

namespace {

// Checks the storage calls against real files under /mnt/mtd, weighing three results together: the
// returned value, the bytes left on disk and the text in the error log. The base fixture prepares
// the folders before each test, so an empty errorLog() means the calls made so far in that test
// reported nothing. The FullDevice cases mount a tiny tmpfs over the config folder. They store the
// old content first and only then use up the remaining room, so the failing save has something to
// preserve.
const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
const char kConfigFolder[] = "/mnt/mtd/code/config_file";

class SensorFile : public DeviceFsTest {};

TEST_F(SensorFile, LengthOfPresentAndMissingFiles) {
    testfs::writeFile("/mnt/mtd/a.bin", std::string(10, 'x'));
    EXPECT_EQ(10, getFileLen("/mnt/mtd/a.bin"));
    EXPECT_EQ("", testfs::errorLog());

    EXPECT_EQ(-1, getFileLen("/mnt/mtd/missing.bin"));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos, log.find("file.open(file_name)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("file_name(/mnt/mtd/missing.bin)"));
}

TEST_F(SensorFile, LoadReadsExactlyTheAskedLength) {
    testfs::writeFile("/mnt/mtd/a.bin", "0123456789");
    // The zeroed buffer supplies the terminator: after 4 bytes are loaded, data[4] is still 0, so
    // the string built from data is "0123".
    char data[16] = {0};
    EXPECT_EQ(4, loadFromFile("/mnt/mtd/a.bin", data, 4));
    EXPECT_EQ(std::string("0123"), std::string(data));
    // Nothing asked of an existing file: nothing read, no failure.
    EXPECT_EQ(0, loadFromFile("/mnt/mtd/a.bin", data, 0));
    // A shorter file fails.
    EXPECT_EQ(-1, loadFromFile("/mnt/mtd/a.bin", data, 11));
    EXPECT_EQ(-1, loadFromFile("/mnt/mtd/missing.bin", data, 4));
    // The length of a missing file is never taken as a read count.
    EXPECT_EQ(-1, loadFromFile("/mnt/mtd/a.bin", data, -1));
    // Failed loads are silent, unlike getFileLen on a missing file, which logs an assertion.
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SensorFile, LoadTracesTheOpenInWhiteAtDebugLevels) {
    testfs::writeFile("/mnt/mtd/a.bin", "abcd");
    // Exactly the size of the read, with no room for a terminator, so it must not be used as a C
    // string.
    char data[4];
    testfs::setDebugSwitch("6\n");
    std::string out = testfs::captureStdout([&data] { loadFromFile("/mnt/mtd/a.bin", data, 4); });
    EXPECT_NE(std::string::npos, out.find("\033[0m\033[37m[sensor dbg]"));
    EXPECT_NE(std::string::npos, out.find("open file:/mnt/mtd/a.bin\n"));
}

TEST_F(SensorFile, SaveReplacesTheWholeFile) {
    char name[] = "/mnt/mtd/code/config_file/data.bin";
    testfs::writeFile(name, "an older and longer content");
    char data[] = "new";
    // The length 3 leaves out the array's terminating NUL. The older content is longer, so a save
    // that did not truncate would leave its tail behind "new".
    EXPECT_EQ(3, saveToFile(name, data, 3));
    EXPECT_EQ("new", testfs::readFile(name));
    EXPECT_FALSE(testfs::exists(std::string(name) + ".tmp"));
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SensorFile, SaveIntoAMissingFolderReportsOpenAndSize) {
    char name[] = "/mnt/mtd/nofolder/data.bin";
    char data[] = "abcd";
    EXPECT_NE(4, saveToFile(name, data, 4));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("file.open(file_name, KyFile::modeWrite | KyFile::modeTruncate)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("file_name(/mnt/mtd/nofolder/data.bin)\n"));
    // The size check still runs after the failed open, so one failed save leaves two assertion
    // records in the log.
    EXPECT_NE(std::string::npos,
              log.find("file_len == (nSize=file.write(data, file_len))   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("file_len(4)\n"));
    EXPECT_FALSE(testfs::exists(name));
}

// A length the write's count cannot hold: a negative one (the length of a
// missing file), one above INT_MAX, one that a 32-bit count would cut to a
// small number. Nothing is written, the old file stays, the refusal is
// reported.
TEST_F(SensorFile, SaveRefusesALengthThatIsNegativeOrDoesNotFit) {
    char name[] = "/mnt/mtd/code/config_file/data.bin";
    char data[] = "new";
    // (1 << 32) + 3 cut to 32 bits is 3, the length of "new", so a narrowed count would look like
    // a good save. INT_MAX is widened before 1 is added, because the sum would overflow an int.
    const INT64 kLengths[] = {-1, -4, INT64_MIN, INT64(INT_MAX) + 1, (INT64(1) << 32) + 3, INT64_MAX};
    for (INT64 length : kLengths) {
        SCOPED_TRACE(length);
        testfs::writeFile(name, "the old content");
        // Clears the log so that the text found below belongs to this length and not to an earlier
        // round.
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        EXPECT_EQ(-1, saveToFile(name, data, length));
        EXPECT_EQ("the old content", testfs::readFile(name));
        EXPECT_FALSE(testfs::exists(std::string(name) + ".tmp"));
        std::string log = testfs::errorLog();
        EXPECT_NE(std::string::npos, log.find("isTransferLength(file_len)   ~~~Assertion failed."));
        EXPECT_NE(std::string::npos, log.find("file_name(" + std::string(name) + ") file_len(" +
                                              std::to_string(length) + ")"));
    }
}

TEST_F(SensorFile, SaveDoesNotWriteThroughALeftoverTemporary) {
    char name[] = "/mnt/mtd/code/config_file/data.bin";
    testfs::writeFile("/mnt/mtd/victim.bin", "keep");
    // The link sits at the name the save uses for its temporary. Opening it for writing without
    // removing it first would follow the link and put "new" into victim.bin.
    ASSERT_EQ(0, symlink("/mnt/mtd/victim.bin", "/mnt/mtd/code/config_file/data.bin.tmp"));
    char data[] = "new";
    EXPECT_EQ(3, saveToFile(name, data, 3));
    EXPECT_EQ("new", testfs::readFile(name));
    EXPECT_EQ("keep", testfs::readFile("/mnt/mtd/victim.bin"));
}

TEST_F(SensorFile, VersionIsFourRawBytes) {
    EXPECT_EQ(0, setVersion(7));
    // The explicit size 4 is needed because the literal holds NULs; without it the string would
    // end after the first byte. The value 7 is stored with its low byte first.
    EXPECT_EQ(std::string("\x07\x00\x00\x00", 4), testfs::readFile(kVersionFile));
    u32 version = 0;
    EXPECT_EQ(0, getVersion(&version));
    EXPECT_EQ(7u, version);
}

TEST_F(SensorFile, VersionMissingOrShortLeavesTheDestination) {
    u32 version = 99;
    EXPECT_EQ(-1, getVersion(&version));
    EXPECT_EQ(99u, version);
    // Half a version: copying these two bytes straight into the destination would turn 99 into 8,
    // so the 99 below shows that a short read is not passed on.
    testfs::writeFile(kVersionFile, std::string("\x08\x00", 2));
    EXPECT_EQ(-1, getVersion(&version));
    EXPECT_EQ(99u, version);
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(SensorFile, VersionThatCannotBeWrittenFails) {
    // The removal works on a folder only while it is empty, so it has to come before anything is
    // stored there.
    testfs::removeFile(kConfigFolder);
    EXPECT_EQ(-1, setVersion(8));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
}

TEST_F(SensorFile, BeawayFlagIsProcessWide) {
    EXPECT_TRUE(getshowBeawayFalg());
    setshowBeawayFalg(false);
    EXPECT_FALSE(getshowBeawayFalg());
    // The setter must change the exported global itself, since code may read either that or the
    // getter.
    EXPECT_FALSE(g_bShoWBeawayFalg);
    setshowBeawayFalg(true);
    EXPECT_TRUE(g_bShoWBeawayFalg);
}

// A small tmpfs on the scheme folder: a device with no room left.
class FullDevice : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        // The base SetUp has to run first because it creates the folder used as the mount point.
        ASSERT_EQ(0, mount("tmpfs", kConfigFolder, "tmpfs", 0, "size=8k")) << "mount failed";
        mounted_ = true;
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the flag keeps a
        // failed mount from being followed by an unmount.
        if (mounted_) umount(kConfigFolder);
    }
    // Fills the device with a filler file.
    void fill() {
        std::string path = std::string(kConfigFolder) + "/filler";
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        char block[512] = {0};
        // Each 512-byte block is flushed at once, because fwrite alone may only fill the stdio
        // buffer and report success. The loop ends at the first block the device refuses.
        while (fwrite(block, 1, sizeof(block), f) == sizeof(block) && fflush(f) == 0) {
        }
        fclose(f);
    }
    bool mounted_ = false;
};

TEST_F(FullDevice, FailedSaveLeavesTheOldFileWhole) {
    char name[] = "/mnt/mtd/code/config_file/data.bin";
    testfs::writeFile(name, "the user's saved content");
    fill();
    std::string big(6000, 'n');
    EXPECT_NE(6000, saveToFile(name, &big[0], 6000));
    EXPECT_EQ("the user's saved content", testfs::readFile(name));
    EXPECT_FALSE(testfs::exists(std::string(name) + ".tmp"));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
}

TEST_F(FullDevice, FailedVersionWriteKeepsTheStoredVersion) {
    ASSERT_EQ(0, setVersion(7));
    fill();
    // Only four bytes, but they go into a new temporary file, and the filler has left no room for
    // its data.
    EXPECT_EQ(-1, setVersion(8));
    u32 version = 0;
    EXPECT_EQ(0, getVersion(&version));
    EXPECT_EQ(7u, version);
}

}  // namespace
