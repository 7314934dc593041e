// Diagnostics: the debug switch file, the six trace kinds and their levels,
// the error log, assertion reports and fatal assertions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileCallHooks.h"
#include "diag/SensorDebug.h"
#include "hostsim.h"
#include "storage/SensorFile.h"
#include "support/DeviceFs.h"

// Outside any namespace, so its signature reads "int checkPositive(int)".
const int kCheckLine = __LINE__ + 2;
int checkPositive(int value) {
    SNS_ASSERT_MSG(value > 0, "value(%d)\n", value);
    // Reached even after a failed assertion as long as the assertion isn't fatal, so callers check
    // the returned value to prove that the process went on. kCheckLine is counted two lines down
    // from its own definition and must land on the assertion, so a line added between the two
    // breaks every expected header and log text.
    return value;
}

namespace {

class SensorDebug : public DeviceFsTest {};

const std::string kReset = "\033[0m";

// Attribute first, then colour, each as its own escape sequence: colours(0, 31) gives
// "\033[0m\033[31m".
std::string colours(int attr, int colour) {
    return "\033[" + std::to_string(attr) + "m\033[" + std::to_string(colour) + "m";
}

struct KindCase {
    SensorTraceKind kind;
    const char* tag;    // NULL: no header
    // The lowest level at which the kind prints; every higher level prints it too.
    int minLevel;
    // Whether a printed trace also goes to the error log; one that isn't printed is expected to
    // leave no record.
    bool logged;
};

const KindCase kKinds[] = {
    {SNS_TRACE_WARN, "[sensor warn]", 4, true},
    {SNS_TRACE_ERR, "[sensor err]", 6, false},
    {SNS_TRACE_DBG, "[sensor dbg]", 6, false},
    {SNS_TRACE_PRINT, NULL, 6, false},
    {SNS_TRACE_INFO, "[sensor info]", 7, false},
};

// Values on both sides of the thresholds 4, 6 and 7, plus 0 and -1, at which none of the five
// kinds prints. At 5, for instance, only the warning comes out.
const int kLevels[] = {1, 4, 5, 6, 7, 0, -1};

TEST_F(SensorDebug, EachKindPrintsAboveItsLevelWithHeaderAndColours) {
    for (const KindCase& k : kKinds) {
        for (int level : kLevels) {
            SCOPED_TRACE(testing::Message() << "kind " << k.kind << " level " << level);
            testfs::setDebugSwitch(std::to_string(level) + "\n");
            // The log is compared whole below, so a record left from the previous round would make
            // this one fail.
            testfs::removeFile("/mnt/mtd/log/SensorError.log");
            std::string out = testfs::captureStdout([&k] {
                sensorTrace(k.kind, 0, 0, "src/some/dir/Trace.cpp", "emit", 42, "value %d of %s\n", 7,
                            "key");
            });
            // The test never calls updateDebugLevel itself: the level just written to the switch
            // file is expected to be in force once the trace has run, even when that trace printed
            // nothing.
            EXPECT_EQ(level, g_nDebugLevel);
            bool printed = level >= k.minLevel;
            std::string expected;
            if (printed) {
                expected = colours(0, 0);
                // SNS_TRACE_PRINT has no tag and so gets no header line, but its text still stands
                // between the colours and the reset.
                if (k.tag) expected += std::string(k.tag) + " file:Trace.cpp fun:emit line:42\n";
                expected += "value 7 of key\n" + kReset;
            }
            EXPECT_EQ(expected, out);
            std::string log;
            // The log holds no colour sequences and repeats the tag before the message, so one
            // warning makes two tagged lines.
            if (printed && k.logged)
                log = "[sensor warn] file:Trace.cpp fun:emit line:42\n[sensor warn] value 7 of key\n";
            EXPECT_EQ(log, testfs::errorLog());
        }
    }
}

TEST_F(SensorDebug, CallSiteColoursAndMacroLocation) {
    testfs::setDebugSwitch("7\n");
    int line = 0;
    std::string out = testfs::captureStdout([&line] {
        // Holds the line of the statement right below; the expected text takes the SNS_INFO_C call
        // at line + 1, so these three lines must stay together.
        line = __LINE__ + 1;
        SNS_DBG_C(0, 37, "open file:%s\n", "/x");
        SNS_INFO_C(0, 35, "merge\n");
        SNS_PRINT(0, 32, "green\n");
        SNS_PRINT(0, 31, "red\n");
    });
    // The macros are used inside a lambda, whose function name is operator(), not the name of the
    // test.
    std::string where = " file:SensorDebug_test.cpp fun:operator() line:";
    EXPECT_EQ(colours(0, 37) + "[sensor dbg]" + where + std::to_string(line) + "\nopen file:/x\n" + kReset +
                  colours(0, 35) + "[sensor info]" + where + std::to_string(line + 1) + "\nmerge\n" +
                  kReset + colours(0, 32) + "green\n" + kReset + colours(0, 31) + "red\n" + kReset,
              out);
}

// The console form of a failed assertion: two separately coloured blocks, the first with header
// and condition, the second with the detail alone and no header.
std::string assertionOutput(const std::string& condition, const std::string& detail, int line) {
    return colours(0, 31) + "[sensor assert] file:SensorDebug_test.cpp fun:checkPositive line:" +
           std::to_string(line) + "\n" + condition + "   ~~~Assertion failed.\n" + kReset + colours(0, 31) +
           detail + kReset;
}

// The log form of the same report: header, condition and detail, each tagged. The detail brings
// its own line end, as "value(-3)\n" does; an empty one gets it added here, which leaves a record
// of just the tag and a blank.
std::string assertionLog(const std::string& condition, const std::string& detail, int line) {
    return "[sensor assert] file:SensorDebug_test.cpp fun:checkPositive line:" + std::to_string(line) +
           "\n[sensor assert] " + condition + "   ~~~Assertion failed.\n[sensor assert] " + detail +
           (detail.empty() ? "\n" : "");
}

TEST_F(SensorDebug, FailedAssertionReportsTwoBlocksAndThreeLogRecords) {
    // None of these turns on the assert switch in the second line, so each failure must return.
    // Their levels run from 0 to 7, with the missing file as a further case, and the report has to
    // be the same for all.
    const char* switches[] = {NULL, "1\n", "0\n", "4\n0\n", "6\n", "7\n"};
    for (const char* content : switches) {
        SCOPED_TRACE(content ? content : "no switch file");
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        if (content) testfs::setDebugSwitch(content);
        else testfs::removeDebugSwitch();
        std::string out = testfs::captureStdout([] { EXPECT_EQ(-3, checkPositive(-3)); });
        EXPECT_EQ(assertionOutput("value > 0", "value(-3)\n", kCheckLine), out);
        EXPECT_EQ(assertionLog("value > 0", "value(-3)\n", kCheckLine), testfs::errorLog());
    }
    // A holding condition reports nothing.
    testfs::removeFile("/mnt/mtd/log/SensorError.log");
    EXPECT_EQ("", testfs::captureStdout([] { checkPositive(3); }));
    EXPECT_EQ("", testfs::errorLog());
}

// The macro prints the text of its argument, so the reported condition is the parameter's name,
// "condition".
void assertWithoutDetail(bool condition) { SNS_ASSERT(condition); }

TEST_F(SensorDebug, AssertionWithoutDetailLogsAnEmptyRecord) {
    std::string out = testfs::captureStdout([] { assertWithoutDetail(false); });
    std::string log = testfs::errorLog();
    // With no detail, the second block shrinks to its colours followed directly by the reset.
    std::string tail = "condition   ~~~Assertion failed.\n" + kReset + colours(0, 31) + kReset;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
    std::vector<std::string> records;
    // Only text closed by a line end counts as a record, so the count of three also proves that
    // the empty last record was terminated.
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        records.push_back(log.substr(start, end - start));
    ASSERT_EQ(3u, records.size()) << log;
    // Just the start is compared, because the line of the assertion isn't captured for this
    // helper.
    EXPECT_EQ(0u, records[0].find("[sensor assert] file:SensorDebug_test.cpp fun:assertWithoutDetail line:"));
    EXPECT_EQ("[sensor assert] condition   ~~~Assertion failed.", records[1]);
    EXPECT_EQ("[sensor assert] ", records[2]);
}

TEST_F(SensorDebug, NegativeLevelSilencesAssertionsButTheyStayNonFatal) {
    // Level -1 hides the assertion on the console and in the log, whereas 0 still prints it. The
    // second line decides separately whether it is fatal.
    testfs::setDebugSwitch("-1\n0\n");
    EXPECT_EQ("", testfs::captureStdout([] { EXPECT_EQ(-1, checkPositive(-1)); }));
    EXPECT_EQ("", testfs::errorLog());
    EXPECT_FALSE(g_bEnAssert);
}

TEST_F(SensorDebug, SwitchFileSetsLevelAndAssertSwitch) {
    // The first line gives the level and the second the assert switch. A missing or empty first
    // line means level 1, while text with no leading number means 0. Leading blanks and trailing
    // characters are ignored, so "12abc" reads as 12. A nonzero second line such as "3 " turns the
    // switch on; an absent, empty or nonnumeric one leaves it off.
    struct Case {
        const char* content;   // NULL: no file
        int level;
        bool enAssert;
    } cases[] = {
        {NULL, 1, false},
        {"", 1, false},
        {"\n", 1, false},
        {"\n1\n", 1, true},
        {"7\n1\n", 7, true},
        {"-1\n1\n", -1, true},
        {"6\n0\n", 6, false},
        {"5", 5, false},
        {"12abc\n3 \n", 12, true},
        {"abc\n", 0, false},
        {"x7\nyes\n", 0, false},
        {"  4\n 2\n", 4, true},
        {"3\r\n1\r\n", 3, true},
        {"2\n\n9\n", 2, false},   // only two lines count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // Both globals start with values the case doesn't expect, so the checks pass only if the
        // update writes each of them.
        g_nDebugLevel = 99;
        g_bEnAssert = !c.enAssert;
        if (c.content) testfs::setDebugSwitch(c.content);
        else testfs::removeDebugSwitch();
        updateDebugLevel();
        EXPECT_EQ(c.level, g_nDebugLevel);
        EXPECT_EQ(c.enAssert, g_bEnAssert);
    }
}

// Regression: the switch file was checked by name (a regular file) and then
// opened by name through the host's file class, so a FIFO put at the name in
// between was opened by the host: a host whose open waits blocked on it for
// good, and with a writer at its other end the library read the FIFO's lines.
// The host here opens plainly, and the FIFO appears just before the name is
// opened; its writer holds other switches. Neither is read, nothing waits,
// and the switches stay as they were.
TEST_F(SensorDebug, FifoPutAtTheSwitchFileAfterItsCheckIsNeverRead) {
    const std::string kSwitchFile = "/mnt/mtd/sign/Debug.sign";
    filecalls::reset();
    hostsim::setPlainFileOpens(true);
    // Level 3 differs both from the 1 that a missing file gives and from the 7 in the FIFO, so the
    // final check tells keeping the old state from falling back to defaults or reading the FIFO.
    testfs::setDebugSwitch("3\n0\n");
    updateDebugLevel();
    ASSERT_EQ(3, g_nDebugLevel);
    int writer = -1;
    filecalls::beforeNextOpen(kSwitchFile, [&] {
        testfs::removeFile(kSwitchFile);
        ASSERT_EQ(0, mkfifo(kSwitchFile.c_str(), 0666));
        // Opening a FIFO for reading and writing doesn't wait for a peer on Linux, and the
        // descriptor held here keeps a writer present with data ready to read.
        writer = open(kSwitchFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_LE(0, writer);
        ASSERT_EQ(4, write(writer, "7\n1\n", 4));
    });
    updateDebugLevel();
    // The descriptor is still -1 if the hook never ran, in which case the checks below would prove
    // nothing.
    EXPECT_LE(0, writer) << "the switch file was not opened by name";
    EXPECT_EQ(3, g_nDebugLevel);
    EXPECT_FALSE(g_bEnAssert);
    if (writer >= 0) close(writer);
    filecalls::reset();
}

TEST_F(SensorDebug, LetterLevelStillPrintsAssertionsOnly) {
    // Letters parse as level 0, below the warning's threshold of 4 but above the negative range
    // that silences assertions.
    testfs::setDebugSwitch("debug\n");
    EXPECT_EQ("", testfs::captureStdout([] { SNS_WARN("w\n"); SNS_DBG("d\n"); }));
    EXPECT_EQ(0, g_nDebugLevel);
    EXPECT_EQ(assertionOutput("value > 0", "value(0)\n", kCheckLine),
              testfs::captureStdout([] { checkPositive(0); }));
}

TEST_F(SensorDebug, DeletingTheSwitchFileTakesEffectAtTheNextTrace) {
    testfs::setDebugSwitch("7\n1\n");
    EXPECT_NE("", testfs::captureStdout([] { SNS_INFO("i\n"); }));
    EXPECT_TRUE(g_bEnAssert);
    testfs::removeDebugSwitch();
    EXPECT_EQ("", testfs::captureStdout([] { SNS_INFO("i\n"); SNS_DBG("d\n"); }));
    EXPECT_EQ(1, g_nDebugLevel);
    EXPECT_FALSE(g_bEnAssert);
    // Assertions print at level 1 and no longer stop the process.
    EXPECT_NE("", testfs::captureStdout([] { checkPositive(-5); }));
    // Putting the file back must work as well: its removal may not leave tracing switched off for
    // good.
    testfs::setDebugSwitch("6\n");
    EXPECT_NE("", testfs::captureStdout([] { SNS_DBG("d\n"); }));
}

TEST_F(SensorDebug, LongTextsAreCutNeverOverrun) {
    testfs::setDebugSwitch("7\n");
    const std::string longText(3000, 'a');
    std::string out = testfs::captureStdout([&longText] { SNS_WARN("%s", longText.c_str()); });
    std::string header = colours(0, 0) + "[sensor warn] file:SensorDebug_test.cpp fun:operator() line:";
    ASSERT_EQ(0u, out.find(header));
    // The message begins after the header's line end and runs up to the closing reset sequence.
    size_t body = out.find('\n') + 1;
    std::string message = out.substr(body, out.size() - body - kReset.size());
    EXPECT_EQ(kReset, out.substr(out.size() - kReset.size()));
    // The console gets the whole text; the error log's copy is cut.
    EXPECT_EQ(longText, message);
    std::string log = testfs::errorLog();
    EXPECT_LT(log.size(), longText.size());
    // The cut may not come too early: at least 500 characters of the message have to survive
    // behind the tag.
    EXPECT_NE(std::string::npos, log.find("[sensor warn] " + std::string(500, 'a')));

    testfs::removeFile("/mnt/mtd/log/SensorError.log");
    const std::string longName(2000, 'f');
    out = testfs::captureStdout([&] {
        sensorAssertFail(longText.c_str(), longName.c_str(), longName.c_str(), "void f()", 1, "%s%s",
                         longText.c_str(), longText.c_str());
    });
    // The console gets the whole condition and detail too; only the error
    // log's copies are cut.
    EXPECT_NE(std::string::npos, out.find(longText + "   ~~~Assertion failed.\n"));
    // The last red sequence opens the detail block; searching from the end works because the
    // detail itself holds no escape sequences.
    size_t detail = out.rfind(colours(0, 31)) + colours(0, 31).size();
    std::string printed = out.substr(detail, out.size() - detail - kReset.size());
    EXPECT_EQ(longText + longText, printed);
    log = testfs::errorLog();
    EXPECT_LT(log.size(), longText.size());
    // A cut record still ends its line, so the three records stay separate even when condition,
    // names and detail are all too long.
    EXPECT_EQ(3, std::count(log.begin(), log.end(), '\n'));
}

// A detail line past the error log's buffer, as a long file name gives it:
// whole on the console, cut in the error log.
TEST_F(SensorDebug, LongAssertionDetailIsWholeOnTheConsole) {
    // A name of 600 characters exceeds the 255 that Linux file systems commonly allow for one path
    // component, so the file can't exist and getFileLen has to fail and report it.
    const std::string path = "/mnt/mtd/" + std::string(600, 'p');
    std::string out = testfs::captureStdout([&path] { EXPECT_LT(getFileLen(path.c_str()), 0); });
    const std::string detail = "file_name(" + path + ")";
    EXPECT_NE(std::string::npos, out.find(colours(0, 31) + detail + kReset)) << out;
    std::string log = testfs::errorLog();
    // The full detail has 620 characters; its absence here together with its beginning below shows
    // that the record was cut, not dropped.
    EXPECT_EQ(std::string::npos, log.find(detail));
    EXPECT_NE(std::string::npos, log.find("[sensor assert] file_name(/mnt/mtd/ppp"));
}

class SensorDebugDeath : public SensorDebug {
protected:
    void SetUp() override {
        SensorDebug::SetUp();
        // The fast style forks and runs the statement directly in the child, without starting the
        // test program again.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};

// The stop goes through the C library's assertion routine with "bRet", the
// file, the line and the full signature.
std::string abortPattern() {
    // The pattern is a regular expression: the parentheses of the signature are escaped, and the
    // dots around bRet match whichever quote characters the C library prints.
    return "SensorDebug_test.cpp:" + std::to_string(kCheckLine) +
           ": int checkPositive\\(int\\): Assertion .bRet. failed";
}

TEST_F(SensorDebugDeath, EnabledAssertionStopsTheProcessAfterItsReport) {
    testfs::setDebugSwitch("7\n1\n");
    EXPECT_DEATH(checkPositive(-2), abortPattern());
    // The child wrote this log before it stopped and the parent reads it afterwards, so the report
    // must reach the file ahead of the abort.
    EXPECT_EQ(assertionLog("value > 0", "value(-2)\n", kCheckLine), testfs::errorLog());
    EXPECT_EQ(2, checkPositive(2));
}

TEST_F(SensorDebugDeath, EnabledAssertionStopsEvenWhenSilenced) {
    // The two lines act independently: -1 removes the report, yet 1 still makes the failure fatal.
    testfs::setDebugSwitch("-1\n1\n");
    EXPECT_DEATH(checkPositive(-2), abortPattern());
    EXPECT_EQ("", testfs::errorLog());
}

}  // namespace
