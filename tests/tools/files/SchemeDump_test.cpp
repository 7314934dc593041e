// torvane scheme-dump: files the library wrote itself (a controller started on
// the sample camera and flushed, keyValToFile), truncated files, unknown keys,
// refused daily windows and unreadable files.
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Command.h"
#include "DeviceFs.h"
#include "files/SchemeDump.h"
#include "controller/ISensorController.h"
#include "keyval/SensorKeyVal.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "storage/SensorFile.h"

namespace {

// Scheme 0's file as flush leaves it. The tests that start a controller take their bytes from
// here, so they check the dump against records written by the library and not against a layout
// built by hand.
const char kScheme0[] = "/mnt/mtd/code/config_file/sensor0.cfg";

struct Dump {
    int status;
    std::string out, err;
};

// Runs the dump in process with its two streams caught apart, so a test can tell decoded records,
// which go to out, from faults, which go to err. With pairs set the records come as "(key,value)"
// text instead of the table.
Dump dump(const std::vector<std::string>& files, bool pairs = false) {
    SchemeDumpOptions options;
    options.files = files;
    options.pairs = pairs;
    std::ostringstream out, err;
    int status = runSchemeDump(options, out, err);
    return {status, out.str(), err.str()};
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa". The messages and newlines counted here do not overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<KeyVal> records(const std::string& bytes) {
    // Integer division drops an incomplete last record without a sign, so a caller that needs the
    // file to be whole has to check the remainder itself.
    std::vector<KeyVal> row(bytes.size() / sizeof(KeyVal));
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of zero.
    if (!row.empty()) memcpy(row.data(), bytes.data(), row.size() * sizeof(KeyVal));
    return row;
}

// Writes the row with the library's own writer. The path is copied into a writable buffer closed
// with a NUL, and the row is taken by value, so the call works on its own copies.
void writeRow(const std::string& path, std::vector<KeyVal> row) {
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    keyValToFile(name.data(), row.data(), static_cast<u32>(row.size()));
}

class SchemeDump : public DeviceFsTest {
protected:
    // Starts a controller on the sample camera, sets brightness 77 in scheme
    // 0 and flushes it, so the library itself writes the file.
    void writeByController() {
        // The order matters: the sample device must be in place before its machineinfo.ini is
        // parsed, and the hardware model and code read from there are what the module list is
        // parsed with. An ASSERT that fails in this helper returns from the helper only; the
        // calling test goes on.
        testfs::installDevice("camera");
        MachineInfo info;
        SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info);
        std::vector<ModuleConfigure> modules;
        ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                     info.getHardwareCode(), modules);
        ASSERT_FALSE(modules.empty());
        ISensorController controller;
        controller.setChannelID(1);
        ASSERT_TRUE(controller.init(modules[0]));
        // Key 34 is brightness, which the table test finds again as KEY_BRIGHTNESS with 77. The
        // file is read only after flush, and the controller is shut down before the test looks at
        // it.
        ASSERT_EQ(0, controller.setParameters(std::string("(34,77)"), true));
        ASSERT_EQ(0, controller.flush());
        controller.uinit();
    }
};

TEST_F(SchemeDump, FlushedFileDecodesCleanlyInTableAndPairs) {
    writeByController();
    const std::string bytes = testfs::readFile(kScheme0);
    const std::vector<KeyVal> row = records(bytes);
    // The daily window takes the first five records, so more than five means the file also holds
    // picture settings such as brightness.
    ASSERT_GT(row.size(), 5u);
    ASSERT_EQ(0u, bytes.size() % sizeof(KeyVal));

    Dump table = dump({kScheme0});
    EXPECT_EQ(0, table.status) << table.err;
    EXPECT_EQ("", table.err);
    EXPECT_NE(std::string::npos, table.out.find(std::string(kScheme0) + ": " + std::to_string(row.size()) + " records"));
    EXPECT_NE(std::string::npos, table.out.find("KEY_SCHEME_START_HOUR"));
    // One line per record after the two header lines; brightness as flushed.
    EXPECT_EQ(row.size() + 2, count(table.out, "\n"));
    // The run of blanks is part of the expected text, so changing the width of the name column
    // breaks this line.
    EXPECT_NE(std::string::npos, table.out.find("KEY_BRIGHTNESS                           77"));

    // The pair text reads back, with the library's reader, to the file's records.
    Dump pairs = dump({kScheme0}, true);
    EXPECT_EQ(0, pairs.status);
    // The next step cuts off the last character unseen, so it must be known to be the newline and
    // not the closing bracket of the last pair.
    ASSERT_EQ('\n', pairs.out.back());
    // One slot more than the file has records, so that a surplus pair in the text can show up as a
    // wrong n instead of being hidden by the bound.
    std::vector<KeyVal> back(row.size() + 1);
    u32 n = 0;
    keyval_str2st_bounded(pairs.out.substr(0, pairs.out.size() - 1), back.data(), static_cast<u32>(back.size()), &n);
    // Must hold before the memcmp below, which compares the full byte length of the file and would
    // otherwise look at slots the reader never filled.
    ASSERT_EQ(row.size(), n);
    EXPECT_EQ(0, memcmp(row.data(), back.data(), bytes.size()));
}

TEST_F(SchemeDump, TruncatedFilesShowTheirWholeRecordsAndTheTail) {
    writeByController();
    const std::string bytes = testfs::readFile(kScheme0);
    const size_t whole = bytes.size() / sizeof(KeyVal);
    struct Case { size_t cut; size_t records; std::string tail; };
    // A record is 8 bytes. Cutting 3 from N records leaves 8(N-1)+5 bytes, hence one record fewer
    // and a tail of 5; cutting all but one byte leaves no record and a tail of 1.
    const Case cases[] = {
        {3, whole - 1, "tail of 5 bytes"},
        {8, whole - 1, ""},          // a whole record shorter is a valid size
        {bytes.size() - 1, 0, "tail of 1 bytes"},
    };
    for (const Case& c : cases) {
        testfs::writeFile("/tmp/cut.cfg", bytes.substr(0, bytes.size() - c.cut));
        Dump d = dump({"/tmp/cut.cfg"});
        EXPECT_NE(std::string::npos, d.out.find("/tmp/cut.cfg: " + std::to_string(c.records) + " records")) << c.cut;
        // The two header lines are printed even when no record is whole, so the one-byte file
        // still gives two lines.
        EXPECT_EQ(c.records + 2, count(d.out, "\n")) << c.cut;
        EXPECT_EQ(c.tail.empty() ? 0u : 1u, count(d.err, "is not a multiple of 8")) << c.cut << d.err;
        if (!c.tail.empty()) {
            EXPECT_NE(std::string::npos, d.err.find(c.tail)) << d.err;
        }
        EXPECT_EQ(c.tail.empty() ? 0 : 1, d.status) << c.cut;
    }
    // Fewer than five records hold no window at all.
    testfs::writeFile("/tmp/cut.cfg", bytes.substr(0, 4 * sizeof(KeyVal)));
    // 4 records are 32 bytes, a multiple of 8, so the status of 1 comes from the missing window
    // and not from the size.
    Dump d = dump({"/tmp/cut.cfg"});
    EXPECT_EQ(1, d.status);
    EXPECT_EQ(1u, count(d.err, "no daily window")) << d.err;
}

TEST_F(SchemeDump, EachFaultOfARowIsFlaggedOnce) {
    struct Case { const char* name; std::vector<KeyVal> row; const char* flag; };
    // A window from 8:00 to 18:00 in positions 1 to 4, then brightness 50 in position 5. Each
    // faulty row below is a copy of this one with a single fault, so one error is all it may give.
    const std::vector<KeyVal> good = {{8000, 1}, {8001, 8}, {8002, 0}, {8003, 18}, {8004, 0}, {34, 50}};
    std::vector<KeyVal> unknown = good;
    // Position 5 lies behind the window, so the unknown key leaves the window valid.
    unknown[5].key = 12;
    std::vector<KeyVal> wrapped = good;
    // Each time is a valid hour by itself; only the order is wrong, as 22:00 is not before 06:00.
    // That separates code 507 from 505 and 506, which stand for the start and the end alone.
    wrapped[1].value = 22;
    wrapped[3].value = 6;
    std::vector<KeyVal> late = good;
    late[3].value = 25;
    std::vector<KeyVal> negative = good;
    // A negative start is expected under the same message as one past the end of the day.
    negative[1].value = -1;
    const Case cases[] = {
        {"clean", good, nullptr},
        {"unknown key", unknown, "record 5: key 12 is not in the key table"},
        {"window over midnight", wrapped, "invalid daily window 22:00 to 06:00 (positions 1 to 4): start not before end; flush refuses it (507)"},
        {"end after the day", late, "end after 24:00; flush refuses it (506)"},
        {"negative hour", negative, "start after 24:00; flush refuses it (505)"},
    };
    for (const Case& c : cases) {
        writeRow("/tmp/row.cfg", c.row);
        Dump d = dump({"/tmp/row.cfg"});
        if (c.flag == nullptr) {
            EXPECT_EQ(0, d.status) << c.name;
            EXPECT_EQ("", d.err) << c.name;
        } else {
            EXPECT_EQ(1, d.status) << c.name;
            // Counting every error, not just the expected one, shows that a bad hour is not
            // reported a second time as a window in the wrong order.
            EXPECT_EQ(1u, count(d.err, "error:")) << c.name << ": " << d.err;
            EXPECT_EQ(1u, count(d.err, c.flag)) << c.name << ": " << d.err;
        }
    }
}

TEST_F(SchemeDump, UnreadableFilesAreNamedAndTheOthersStillDecoded) {
    writeRow("/tmp/row.cfg", {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 18}, {8004, 0}});
    // Writing a file below it makes /tmp/folder a directory, a path that exists but cannot be read
    // as a file.
    testfs::writeFile("/tmp/folder/x", "");
    // The good file stands between the two bad ones, so it is decoded only if the dump goes on
    // after the first failure, and the second is named only if it goes on to the end.
    Dump d = dump({"/tmp/missing.cfg", "/tmp/row.cfg", "/tmp/folder"});
    EXPECT_EQ(2, d.status);
    EXPECT_EQ(1u, count(d.err, "/tmp/missing.cfg: error: cannot read")) << d.err;
    EXPECT_EQ(1u, count(d.err, "/tmp/folder: error: cannot read")) << d.err;
    EXPECT_NE(std::string::npos, d.out.find("/tmp/row.cfg: 5 records"));
}

// The command itself: its exit status is the dump's.
TEST_F(SchemeDump, CommandExitsWithTheDumpsStatus) {
    writeRow("/tmp/row.cfg", {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 18}, {8004, 0}, {34, 50}});
    // Six records are 48 bytes; 45 leave five whole records and 5 bytes. The window is still
    // complete, so the size is the only fault.
    testfs::writeFile("/tmp/cut.cfg", testfs::readFile("/tmp/row.cfg").substr(0, 45));
    struct Case { const char* args; int status; const char* output; };
    const Case cases[] = {
        {"--pairs /tmp/row.cfg", 0, "(8000,0)(8001,8)(8002,0)(8003,18)(8004,0)(34,50)\n"},
        {"/tmp/cut.cfg", 1, "/tmp/cut.cfg: error: size 45 is not a multiple of 8"},
        {"/tmp/none.cfg", 2, "/tmp/none.cfg: error: cannot read"},
    };
    for (const Case& c : cases) {
        // The error stream is joined to the output because two of the three cases expect their
        // text there.
        const std::string command = std::string(TORVANE_TOOL) + " scheme-dump " + c.args + " 2>&1";
        testfs::CommandResult r = testfs::runCommand(command);
        ASSERT_NE(-1, r.status) << command;
        // A cross build's command cannot be started from its tests.
        if (r.status == 126 || r.status == 127) GTEST_SKIP() << r.output;
        EXPECT_EQ(c.status, r.status) << command << "\n" << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.output)) << command << "\n" << r.output;
    }
}

}  // namespace
