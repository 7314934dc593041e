// Text interface: key lists, pair texts, single-key reads, the dump of the
// scheme in force, the execution status and the sensor check, with their
// malformed inputs.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ISensorController.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

// Drives the controller's text entry points against a simulated ISP. Each test starts with a
// controller whose scheme rows are filled from kRow and whose scheme in force is 0. A test then
// makes a call and compares the returned text or value, the cached rows reached through Access,
// and the simulator's call log. An empty log is the proof that an answer came from the cache or
// that a malformed text was refused before the ISP was asked.
typedef SensorControllerTestAccess Access;

// Key and value pairs in the order the dump prints them. The number of pairs matters too: it is
// the capacity of the scratch list that the test with 10,000 pairs runs into.
const std::vector<KeyVal> kRow = {{34, 50}, {2337, 128}, {2353, 64}, {160, 1}, {8000, 0}};
// The same pairs as the dump writes them; keep both constants in step.
const std::string kRowText = "(34,50)(2337,128)(2353,64)(160,1)(8000,0)";

class TextInterface : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        c.reset(new ISensorController);
        prepareController(*c, kRow, 4, 0);
    }
    void TearDown() override {
        // The prepared state has to be released while the controller still exists, so this comes
        // before the reset.
        releasePrepared(*c);
        c.reset();
    }
    // Searches one scheme row of the cache directly, without going through the code under test.
    // INT32_MIN stands for a key that is not in the row, so a missing key cannot pass for one of
    // the expected values.
    int32_t cached(int row, u32 key) {
        for (u32 i = 0; i < Access::keyValSum(*c); ++i)
            if (Access::cache(*c)[row][i].key == key) return Access::cache(*c)[row][i].value;
        return INT32_MIN;
    }

    std::unique_ptr<ISensorController> c;
};

// A list is accepted when its only brackets are the first and last characters and something stands
// between them. The pieces between commas are kept as they are: blanks stay, and "(,)" gives two
// empty pieces.
TEST_F(TextInterface, KeyListParsing) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"", false, {}},
        {"(", false, {}},
        {"()", false, {}},
        {"(34,2337", false, {}},
        {"34,2337)", false, {}},
        {"x(5)", false, {}},
        {"(5) ", false, {}},
        {"(1)(2)", false, {}},
        {"(5)", true, {"5"}},
        {"(34,2337,2353)", true, {"34", "2337", "2353"}},
        {"( 34, x)", true, {" 34", " x"}},
        {"(,)", true, {"", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The old entry shows that an accepted list replaces the contents of the vector instead of
        // adding to them.
        std::vector<std::string> items = {"left over"};
        EXPECT_EQ(k.ok, c->parseSensorParameter(k.text, items));
        if (k.ok) {
            EXPECT_EQ(k.items, items);
        }
    }
}

TEST_F(TextInterface, GetParametersGivesThePiecesOfTheKeysRead) {
    // Neither 999 nor 998 is in kRow, so both go to the ISP; 34 and 2337 come from the cache.
    ispsim::setValue(0, 999, 5);
    ispsim::failCommand(998, -1);
    std::string result = "old";
    bool ok = false;
    std::string out = testfs::captureStdout(
        [&] { ok = c->getParameters("(34,998,999,2337)", result); });
    // One refused key does not fail the call. 998 is left out of the result and reported in the
    // log, and the other pieces keep the order of the list.
    EXPECT_TRUE(ok);
    EXPECT_EQ("(34,50)(999,5)(2337,128)", result);
    EXPECT_NE(std::string::npos, out.find("@@ out_Parameters = (34,50)(999,5)(2337,128) @@\n"));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal)   ~~~Assertion "
                       "failed."));
    EXPECT_NE(std::string::npos, log.find("get key(998) val from 2a err"));
}

TEST_F(TextInterface, GetParametersReadsKeysAsDecimalNumbers) {
    std::string result;
    // A leading blank is skipped and letters after the digits are ignored, so both pieces name
    // cached keys.
    EXPECT_TRUE(c->getParameters("( 34,2337abc)", result));
    EXPECT_EQ("(34,50)(2337,128)", result);
    // Beyond 32 bits: the nearest limit, read from the ISP like any other key.
    EXPECT_TRUE(c->getParameters("(99999999999)", result));
    EXPECT_EQ("(2147483647,0)", result);
}

TEST_F(TextInterface, GetParametersRefusesAMalformedListAndKeepsTheResult) {
    std::string result = "untouched";
    // Starts as true, so the false below can only come from the call.
    bool ok = true;
    std::string out = testfs::captureStdout([&] { ok = c->getParameters("(34,2337", result); });
    EXPECT_FALSE(ok);
    EXPECT_EQ("untouched", result);
    EXPECT_NE(std::string::npos, out.find("TextInterface.cpp"));
    EXPECT_NE(std::string::npos, out.find(" getParameters fail p_strIds = (34,2337 \n"));
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(TextInterface, GetParameterAnswersFromTheCacheFirst) {
    int value = 0;
    EXPECT_TRUE(c->getParameter(34, value));
    EXPECT_EQ(50, value);
    EXPECT_TRUE(c->getParameter(160, value));  // cached infrared key
    EXPECT_EQ(1, value);
    EXPECT_TRUE(ispsim::callLog().empty());
}

// These four keys are absent from kRow. The call still succeeds and writes -1 over the initial 0,
// unlike key 160, which is cached, and key 162, which goes to the ISP.
TEST_F(TextInterface, UncachedInfraredKeysAnswerMinusOneWithoutTheIsp) {
    for (int key : {161, 163, 165, 167}) {
        int value = 0;
        EXPECT_TRUE(c->getParameter(key, value)) << key;
        EXPECT_EQ(-1, value) << key;
    }
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(TextInterface, OtherUncachedKeysAreReadFromTheIsp) {
    ispsim::setValue(0, 162, 7);
    int value = 0;
    EXPECT_TRUE(c->getParameter(162, value));
    EXPECT_EQ(7, value);
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(162u, log[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, log[0].opt);
}

// Regression: a key read from the ISP with a record command's number (the
// camera version text, a day/night record, the command list, the sensor
// check) had the whole record written over the caller's one int. Found by
// fuzz/text_interface (corpus entry getparameters-record-commands).
TEST_F(TextInterface, KeysOfRecordCommandsAreReadIntoRoomForTheRecord) {
    // The longest version text that still leaves room for the terminator.
    ispsim::setVersionText(0, std::string(IA_CAMERA_VERSION_LEN - 1, 'v'));
    ispsim::setDynamic(0, 49, 1, {1, 2, 3});
    for (int key : {int(IA_CMD_CAMERA_VERSION), 145, 149, int(IA_CMD_SENSOR_CHECK),
                    int(IA_CMD_DYNAMIC_PARAMS_CMDS_GET)}) {
        // Only the middle element is handed to the call. Its neighbours are guards: a record
        // written past the one int would change a -7 on either side.
        int values[3] = {-7, -7, -7};
        c->getParameter(key, values[1]);
        EXPECT_EQ(-7, values[0]) << key;
        EXPECT_EQ(-7, values[2]) << key;
    }
    std::string result;
    EXPECT_TRUE(c->getParameters("(2496,145,4112)", result));
}

TEST_F(TextInterface, GetParameterWithoutASchemeAsksTheIsp) {
    // Key 34 is cached as 50, but with no scheme in force the cache is not consulted and the ISP's
    // 9 is the answer.
    Access::curScheme(*c) = -1;
    ispsim::setValue(0, 34, 9);
    int value = 0;
    EXPECT_TRUE(c->getParameter(34, value));
    EXPECT_EQ(9, value);
}

TEST_F(TextInterface, RefusedIspReadIsFalseAndReported) {
    ispsim::failCommand(162, -4);
    int value = 3;
    EXPECT_FALSE(c->getParameter(162, value));
    EXPECT_EQ(3, value);  // what the refused read left
    EXPECT_NE(std::string::npos, testfs::errorLog().find("get key(162) val from 2a err"));
}

TEST_F(TextInterface, GetAllParametersAppendsTheCorrectedScheme) {
    // The ISP now permits 100 and 110 for this key with 100 as the default. The cached 128 is in
    // neither place, so the correction replaces it with 100.
    ispsim::setDynamic(0, 2337, 100, {100, 110});  // 128 is not permitted
    std::string text = "(1,1)";
    EXPECT_TRUE(c->getAllParameters(text));
    const std::string corrected = "(34,50)(2337,100)(2353,64)(160,1)(8000,0)";
    EXPECT_EQ("(1,1)" + corrected, text);
    EXPECT_EQ(100, cached(0, 2337));
    EXPECT_EQ(128, cached(1, 2337));  // only the scheme in force is corrected
    // A second call appends another dump, so a caller who wants only one must pass an empty text.
    EXPECT_TRUE(c->getAllParameters(text));
    EXPECT_EQ("(1,1)" + corrected + corrected, text);
}

TEST_F(TextInterface, GetAllParametersDumpsTheRowEvenWhenCorrectionFails) {
    // Without the command list no value can be corrected. The call still succeeds and prints the
    // row as it is cached.
    ispsim::failCommand(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, -1);
    std::string text;
    EXPECT_TRUE(c->getAllParameters(text));
    EXPECT_EQ(kRowText, text);
}

TEST_F(TextInterface, GetAllParametersWithoutASchemeLeavesTheTextAlone) {
    // -1 means no scheme; 5 lies just past row 4, the factory row used in the next test.
    for (int scheme : {-1, 5}) {
        Access::curScheme(*c) = scheme;
        std::string text = "kept";
        EXPECT_FALSE(c->getAllParameters(text));
        EXPECT_EQ("kept", text);
    }
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(TextInterface, GetAllParametersDumpsTheFactoryRowWhenInForce) {
    Access::curScheme(*c) = 4;
    std::string text;
    EXPECT_TRUE(c->getAllParameters(text));
    EXPECT_EQ(kRowText, text);
}

TEST_F(TextInterface, CmdExecStatus) {
    ispsim::setExecStatus(0, 1539, 3);
    int status = 0;
    EXPECT_TRUE(c->getCmdExecStatus(1539, status));
    EXPECT_EQ(3, status);
    ASSERT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(IA_CMD_OPT_GET_EXEC_STATUS, ispsim::callLog()[0].opt);
    // The failure is tied to the status option of this command, so it hits exactly the read that
    // follows.
    ispsim::failCommand(1539, -2, IA_CMD_OPT_GET_EXEC_STATUS);
    EXPECT_FALSE(c->getCmdExecStatus(1539, status));
}

TEST_F(TextInterface, SensorCheckSetsAndReads) {
    // Camera ids count from 1 and ISP channels from 0, hence channel 1 in the log below.
    Access::cameraId(*c) = 2;
    // The second number picks the direction: 1 sets and 2 reads. A set leaves the text alone,
    // while a read replaces the whole text with the value, here the 9 stored by the set before it.
    std::string set = "(5,1,9)";
    EXPECT_EQ(0, c->SensorCheck(set));
    EXPECT_EQ("(5,1,9)", set);
    std::string read = "(5,2,0)";
    EXPECT_EQ(0, c->SensorCheck(read));
    EXPECT_EQ("9", read);

    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(1, log[0].channel);
    EXPECT_EQ(2816u, log[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_SET, log[0].opt);
    EXPECT_EQ((std::vector<int32_t>{5, 1, 9, 0}), log[0].words);
    EXPECT_EQ(IA_CMD_OPT_GET, log[1].opt);
}

TEST_F(TextInterface, SensorCheckReadReplacesTheTextWhateverTheIspSays) {
    ispsim::failCommand(2816, -7);
    std::string read = "(5,2,0)";
    // The ISP's error is passed on, yet the request text is gone all the same; callers must look
    // at the return value before using the text.
    EXPECT_EQ(-7, c->SensorCheck(read));
    EXPECT_EQ("0", read);
}

TEST_F(TextInterface, SensorCheckRefusesTextsWithoutThreeNumbers) {
    for (const char* text : {"", "(5,2", "()", "(5)", "(5,2)", "x(5,2,0)"}) {
        SCOPED_TRACE(text);
        std::string request = text;
        // A refused text also returns 0, so the return value alone does not tell it from success.
        // Starting at -1 shows that the 0 was really returned.
        int ret = -1;
        std::string out = testfs::captureStdout([&] { ret = c->SensorCheck(request); });
        EXPECT_EQ(0, ret);
        EXPECT_EQ(text, request);
        EXPECT_NE(std::string::npos, out.find(" getParameters fail p_strIds = " + request + " \n"));
    }
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(TextInterface, PairTextIsAppliedThroughTheList) {
    // 34 changes from 50 to 51 and 2353 from 64 to 1, while 2337 already holds 128. The blank
    // between two pairs is skipped.
    EXPECT_EQ(0, c->setParameters(std::string("(34,51) (2337,128)(2353,1)"), true));
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(2u, log.size());  // 2337 is unchanged
    EXPECT_EQ(34u, log[0].cmd);
    EXPECT_EQ(2353u, log[1].cmd);
    EXPECT_EQ(51, cached(0, 34));
    EXPECT_EQ(1, cached(0, 2353));
    ispsim::failCommand(2353, -1);
    // A refused set is returned as the negated key, not as the ISP's own -1.
    EXPECT_EQ(-2353, c->setParameters(std::string("(2353,2)"), false));
}

TEST_F(TextInterface, PairTextWithoutPairsAppliesNothing) {
    for (const char* text : {"", "no pairs", "(", ")("}) {
        EXPECT_EQ(SNS_SUCCESS, c->setParameters(std::string(text), true)) << text;
    }
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(TextInterface, PairsBeyondTheScratchListAreRefused) {
    // 10,000 pairs against a scratch list of five records: the first five
    // are applied, the rest refused with one assertion report.
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "(34," + std::to_string(i) + ")";
    EXPECT_EQ(0, c->setParameters(text, false));
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(kRow.size(), log.size());
    // All the pairs share key 34, so the value is what identifies them: values 0 to 4 prove that
    // the first five were sent, in order.
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(static_cast<int32_t>(i), log[i].words[0]);
    std::string report = testfs::errorLog();
    EXPECT_NE(std::string::npos, report.find("9995 pairs beyond the capacity of 5 refused"));
    // The first and last match are at the same place, so the refused pairs share one report.
    EXPECT_EQ(report.find("~~~Assertion failed."), report.rfind("~~~Assertion failed."));
}

TEST_F(TextInterface, PairTextBeforeStartUpAppliesNothing) {
    // Built without prepareController, so it has no rows and no scratch list to fill.
    ISensorController fresh;
    EXPECT_EQ(0, fresh.setParameters(std::string("(34,1)"), true));
    EXPECT_TRUE(ispsim::callLog().empty());
}

}  // namespace
