// Host framework stand-in: KyFile (modes, counts, results when not open,
// line reading) and KyLogger (records and rotation).
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "platform/KyFile.h"
#include "platform/KyLogger.h"

namespace {

const std::string kFile = "/mnt/mtd/code/config_file/file.bin";

class HostFileTest : public DeviceFsTest {};

// One table row serves two tests: OpenModes uses every field, while OnlyARegularFileOpens takes
// just name and mode. In before, NULL and "" differ: NULL writes no file, "" would write an empty
// one.
struct ModeCase {
    const char* name;
    int mode;
    const char* before;   // NULL: the file does not exist
    const char* written;
    const char* after;    // file content after the write and close
};

// Writing starts at the beginning of the file unless the mode appends, so "XY" over "abcdef" gives
// "XYcdef" and "de" after "abc" gives "abcde". The read row has a file to start from because
// reading does not create one, and it writes zero bytes, so its expected count is 0.
const ModeCase kModeCases[] = {
    {"truncate empties an existing file", KyFile::modeWrite | KyFile::modeTruncate, "old content",
     "new", "new"},
    {"truncate creates a missing file", KyFile::modeWrite | KyFile::modeTruncate, NULL, "new",
     "new"},
    {"write alone keeps the rest of the file", KyFile::modeWrite, "abcdef", "XY", "XYcdef"},
    {"write alone creates a missing file", KyFile::modeWrite, NULL, "XY", "XY"},
    {"append writes at the end", KyFile::modeAppend, "abc", "de", "abcde"},
    {"append creates a missing file", KyFile::modeAppend, NULL, "de", "de"},
    {"read does not write", KyFile::modeRead, "abc", "", "abc"},
};

TEST_F(HostFileTest, OpenModes) {
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.name);
        // All rows share kFile, so the result of the row before has to go first. Without this,
        // "append creates a missing file" would find the "abcde" left by the previous row and end
        // with "abcdede".
        testfs::removeFile(kFile);
        if (c.before) testfs::writeFile(kFile, c.before);
        KyFile file;
        // A failed ASSERT ends the whole test, not just this row, since the write below needs an
        // open file.
        ASSERT_TRUE(file.open(kFile.c_str(), c.mode));
        ASSERT_NE(nullptr, file.getFileHandle());
        std::string written = c.written;
        EXPECT_EQ(static_cast<int>(written.size()),
                  file.write(written.data(), static_cast<u32>(written.size())));
        // The content is compared after the close, so the result does not depend on bytes still
        // waiting in a buffer. Storing while the file stays open is checked separately, through
        // sync().
        file.close();
        EXPECT_EQ(nullptr, file.getFileHandle());
        EXPECT_EQ(c.after, testfs::readFile(kFile));
    }
}

TEST_F(HostFileTest, ModeValuesAreTheFrameworkOnes) {
    // Fixes the numbers themselves. For writing, only the combination 0x42 is fixed, not which
    // part belongs to which flag.
    EXPECT_EQ(1, KyFile::modeRead);
    EXPECT_EQ(0x42, KyFile::modeWrite | KyFile::modeTruncate);
}

TEST_F(HostFileTest, ReadModeReadsAndCountsWhatItGot) {
    testfs::writeFile(kFile, "0123456789");
    KyFile file;
    ASSERT_TRUE(file.open(kFile.c_str()));   // the default mode reads
    // Asking for the length must not move the read position: the read that follows still begins at
    // "0123".
    EXPECT_EQ(10, file.getLength());
    char buffer[32] = {0};
    EXPECT_EQ(4, file.read(buffer, 4));
    EXPECT_EQ("0123", std::string(buffer, 4));
    EXPECT_EQ(6, file.read(buffer, sizeof(buffer)));   // fewer than asked: the rest
    EXPECT_EQ("456789", std::string(buffer, 6));
    // At the end of the file an open file gives 0; -1 is the result for one that is not open.
    EXPECT_EQ(0, file.read(buffer, sizeof(buffer)));
    EXPECT_EQ(0, file.write("x", 1));   // a read-only file takes nothing
    EXPECT_EQ("0123456789", testfs::readFile(kFile));
}

// modeWrite is given without modeRead, yet the existing content can be read from its start. The
// buffer has no room for a terminator, so the string is built with an explicit length.
TEST_F(HostFileTest, WriteAloneCanReadBack) {
    testfs::writeFile(kFile, "abcdef");
    KyFile file;
    ASSERT_TRUE(file.open(kFile.c_str(), KyFile::modeWrite));
    char buffer[3] = {0};
    EXPECT_EQ(3, file.read(buffer, 3));
    EXPECT_EQ("abc", std::string(buffer, 3));
}

TEST_F(HostFileTest, LengthCountsUnflushedWritesAndSyncStores) {
    KyFile file;
    ASSERT_TRUE(file.open(kFile.c_str(), KyFile::modeWrite | KyFile::modeTruncate));
    EXPECT_EQ(0, file.getLength());
    EXPECT_EQ(5, file.write("hello", 5));
    EXPECT_EQ(5, file.getLength());
    EXPECT_TRUE(file.sync());
    // The file is still open here, so its content is visible to a separate reader because of
    // sync(), not because of a close.
    EXPECT_EQ("hello", testfs::readFile(kFile));
}

// Two ways of not being open must behave alike: an object never opened and one whose opens all
// failed. The four failed attempts share one object, so none of them may leave a handle behind.
TEST_F(HostFileTest, NothingMovesWhenTheFileIsNotOpen) {
    KyFile never;
    KyFile failed;
    EXPECT_FALSE(failed.open("/mnt/mtd/no/such/folder/file"));
    EXPECT_FALSE(failed.open("/mnt/mtd/missing.bin", KyFile::modeRead));
    EXPECT_FALSE(failed.open(kFile.c_str(), 0));   // no mode
    EXPECT_FALSE(failed.open(NULL, KyFile::modeRead));
    for (KyFile* file : {&never, &failed}) {
        char buffer[4] = {'a', 'b', 'c', 'd'};
        EXPECT_EQ(nullptr, file->getFileHandle());
        EXPECT_EQ(-1, file->read(buffer, sizeof(buffer)));
        // A refused read leaves the caller's buffer as it was, so the four letters must survive.
        EXPECT_EQ(std::string("abcd"), std::string(buffer, 4));
        EXPECT_EQ(-1, file->write(buffer, sizeof(buffer)));
        EXPECT_EQ(-1, file->getLength());
        EXPECT_FALSE(file->sync());
        file->close();
        // Closing twice, with nothing open either time, must do no harm.
        file->close();
    }
    // The failed read-mode open above must not have created the file.
    EXPECT_FALSE(testfs::exists("/mnt/mtd/missing.bin"));
}

// A FIFO (no peer: a blocking open would wait for ever) or a folder at the
// name opens in no mode, at once, and is left as it was.
TEST_F(HostFileTest, OnlyARegularFileOpens) {
    const char kFifo[] = "/mnt/mtd/planted.fifo";
    const char kFolder[] = "/mnt/mtd/planted.folder";
    ASSERT_EQ(0, mkfifo(kFifo, 0666));
    ASSERT_EQ(0, mkdir(kFolder, 0755));
    for (const char* path : {kFifo, kFolder}) {
        // Every mode is tried because they can fail for different reasons. Linux itself lets a
        // folder be opened for reading, for example, so the read row depends on a check of the
        // file type.
        for (const ModeCase& c : kModeCases) {
            SCOPED_TRACE(std::string(path) + ": " + c.name);
            KyFile file;
            EXPECT_FALSE(file.open(path, c.mode));
            EXPECT_EQ(-1, file.write("x", 1));
        }
    }
    struct stat info;
    // lstat looks at the name itself and follows no link, so a FIFO or folder replaced by a link
    // would be noticed.
    ASSERT_EQ(0, lstat(kFifo, &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(0, lstat(kFolder, &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(HostFileTest, ReopeningClosesTheFirstFile) {
    testfs::writeFile("/tmp/first", "first");
    testfs::writeFile("/tmp/second", "second!");
    KyFile file;
    ASSERT_TRUE(file.open("/tmp/first"));
    ASSERT_TRUE(file.open("/tmp/second"));
    // The lengths tell the files apart: "second!" has 7 bytes, "first" has 5.
    EXPECT_EQ(7, file.getLength());
}

TEST_F(HostFileTest, ReadOneLineGivesLinesWithoutTheirEnds) {
    testfs::writeFile(kFile, "one\r\ntwo\n\nthree");
    KyFile file;
    ASSERT_TRUE(file.open(kFile.c_str()));
    std::vector<std::string> lines;
    // Five calls for four lines: the last is made at the end of the file and gives "". The empty
    // third line gives the same, so the returned text alone does not tell a caller that the file
    // has ended.
    for (int i = 0; i < 5; ++i) lines.push_back(KyFile::ReadOneLine(file.getFileHandle()));
    EXPECT_EQ((std::vector<std::string>{"one", "two", "", "three", ""}), lines);
    EXPECT_EQ("", KyFile::ReadOneLine(NULL));
}

class HostLoggerTest : public DeviceFsTest {};

const std::string kLog = "/mnt/mtd/log/Test.log";

TEST_F(HostLoggerTest, OneRecordPerWriteIsTagBlankText) {
    KyLogger logger;
    ASSERT_TRUE(logger.init(kLog, 10240, 3));
    EXPECT_TRUE(logger.writeLog("[sensor warn]", "file:a.cpp fun:f line:3\n"));
    EXPECT_TRUE(logger.writeLog("[sensor warn]", "value 7\n"));
    EXPECT_EQ("[sensor warn] file:a.cpp fun:f line:3\n[sensor warn] value 7\n",
              testfs::readFile(kLog));
}

TEST_F(HostLoggerTest, MissingFoldersAreMadeForTheFirstRecordOnly) {
    const std::string deep = "/mnt/mtd/new/deeper/Test.log";
    KyLogger logger;
    ASSERT_TRUE(logger.init(deep, 10240, 3));
    EXPECT_TRUE(logger.writeLog("[t]", "one\n"));
    EXPECT_TRUE(logger.writeLog("[t]", "two\n"));
    EXPECT_EQ("[t] one\n[t] two\n", testfs::readFile(deep));

    // A path through a file cannot be made: the record is refused.
    KyLogger blocked;
    // init() accepts this path and the failure shows only at the first record. By now deep is a
    // regular file, so it cannot serve as the folder for Inner.log.
    ASSERT_TRUE(blocked.init(deep + "/Inner.log", 10240, 3));
    EXPECT_FALSE(blocked.writeLog("[t]", "three\n"));
    EXPECT_EQ("[t] one\n[t] two\n", testfs::readFile(deep));
}

TEST_F(HostLoggerTest, ARecordWithoutLineEndStillEndsItsLine) {
    KyLogger logger;
    ASSERT_TRUE(logger.init(kLog, 10240, 3));
    // With empty text the record is the tag, its blank and an added line end. The second record
    // brings its own line end and gets no other.
    logger.writeLog("[sensor assert]", "");
    logger.writeLog("[sensor assert]", "next\n");
    EXPECT_EQ("[sensor assert] \n[sensor assert] next\n", testfs::readFile(kLog));
}

TEST_F(HostLoggerTest, EachLoggerAppendsToWhatIsThere) {
    // Each turn makes and destroys its own logger, so earlier records can survive only in the
    // file.
    for (int i = 0; i < 3; ++i) {
        KyLogger logger;
        ASSERT_TRUE(logger.init(kLog, 10240, 3));
        logger.writeLog("[t]", std::to_string(i) + "\n");
    }
    EXPECT_EQ("[t] 0\n[t] 1\n[t] 2\n", testfs::readFile(kLog));
}

TEST_F(HostLoggerTest, RotationKeepsTheNumberOfFilesWithinTheLimit) {
    // Records of 8 bytes ("[t] nn\n" plus one), limit 20: two records a file.
    KyLogger logger;
    ASSERT_TRUE(logger.init(kLog, 20, 3));
    // The limit is checked before a record is written: after two records the file has 16 bytes,
    // and a third would make 24, over 20. Seven records therefore fall into 10-11, 12-13, 14-15
    // and 16, and the oldest pair is dropped.
    for (int i = 10; i < 17; ++i) logger.writeLog("[t]", std::to_string(i) + "x\n");
    EXPECT_EQ("[t] 16x\n", testfs::readFile(kLog));
    EXPECT_EQ("[t] 14x\n[t] 15x\n", testfs::readFile(kLog + ".1"));
    EXPECT_EQ("[t] 12x\n[t] 13x\n", testfs::readFile(kLog + ".2"));
    // The count of 3 includes the current log, so the highest suffix is .2.
    EXPECT_FALSE(testfs::exists(kLog + ".3"));
}

TEST_F(HostLoggerTest, OneFileKeptMeansStartingAfresh) {
    KyLogger logger;
    ASSERT_TRUE(logger.init(kLog, 20, 1));
    // Records 10 and 11 fill the file with 16 bytes. Record 12 would pass 20, and with one file
    // allowed the old content is dropped instead of renamed.
    for (int i = 10; i < 13; ++i) logger.writeLog("[t]", std::to_string(i) + "x\n");
    EXPECT_EQ("[t] 12x\n", testfs::readFile(kLog));
    EXPECT_FALSE(testfs::exists(kLog + ".1"));
}

TEST_F(HostLoggerTest, ARecordLongerThanTheLimitIsWrittenWhole) {
    KyLogger logger;
    ASSERT_TRUE(logger.init(kLog, 10, 2));
    logger.writeLog("[t]", "a\n");
    std::string longText(30, 'z');
    // This record has 35 bytes (4 + 30 + 1) against a limit of 10. It moves the 6-byte first
    // record to .1 and is then written in one piece, since the limit decides when to change files
    // and never cuts a record.
    logger.writeLog("[t]", longText + "\n");
    EXPECT_EQ("[t] " + longText + "\n", testfs::readFile(kLog));
    EXPECT_EQ("[t] a\n", testfs::readFile(kLog + ".1"));
}

TEST_F(HostLoggerTest, WithoutInitNothingIsWritten) {
    KyLogger logger;
    EXPECT_FALSE(logger.writeLog("[t]", "x\n"));
    // A failed init() leaves the logger as if it had not been called, so the next record is
    // refused too.
    EXPECT_FALSE(logger.init("", 10, 2));
    EXPECT_FALSE(logger.writeLog("[t]", "x\n"));
}

}  // namespace
