// Mirror and beaway keys: the exchange of mirror modes 1 and 2 while beaway is
// on, the order of the video notifications, the show-beaway flag holding
// beaway at 0, and the host's accessors.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PreparedController.h"
#include "storage/SensorFile.h"

namespace {

enum { KEY_MIRROR = 2384, KEY_BEAWAY = 2385 };

class MirrorBeaway : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_MIRROR, 0}, {KEY_BEAWAY, 0}, {34, 50}}));
    }
};

struct ExchangeCase {
    int beaway;     // cached
    int mirror;     // applied
    int effective;  // sent to the video module and the ISP
};

TEST_F(MirrorBeaway, MirrorIsExchangedWhileBeawayIsOn) {
    const ExchangeCase cases[] = {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {1, 1, 2}, {1, 2, 1},
                                  {1, 3, 3}, {1, 0, 0}, {5, 1, 2}, {5, 2, 1}};
    for (const ExchangeCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "beaway " << k.beaway << " mirror " << k.mirror);
        setCached(KEY_BEAWAY, k.beaway);
        setCached(KEY_MIRROR, -1);
        video.clear();
        ispsim::clearLog();

        EXPECT_EQ(0, c.setParameter(KEY_MIRROR, k.mirror, true));
        EXPECT_EQ(std::vector<Note>({{1, KEY_MIRROR, k.effective}}), video.log());
        EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_MIRROR, k.effective}}), ispSets());
        int mirror = -1;
        EXPECT_TRUE(c.getMirrorValue(mirror));
        EXPECT_EQ(k.mirror, mirror);  // the cache keeps the value as applied
    }
}

TEST_F(MirrorBeaway, BeawayTellsTheVideoModuleMirrorThenBeawayAndTheIspOnlyBeaway) {
    setCached(KEY_MIRROR, 2);
    EXPECT_EQ(0, c.setParameter(KEY_BEAWAY, 1, true));
    EXPECT_EQ(std::vector<Note>({{1, KEY_MIRROR, 1}, {1, KEY_BEAWAY, 1}}), video.log());
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_BEAWAY, 1}}), ispSets());
    int beaway = -1;
    EXPECT_TRUE(c.getBeaway(beaway));
    EXPECT_EQ(1, beaway);
}

TEST_F(MirrorBeaway, BeawayIsHeldAtZeroWhileNotOffered) {
    setshowBeawayFalg(false);
    EXPECT_EQ(0, c.setParameter(KEY_BEAWAY, 1, true));
    EXPECT_TRUE(video.log().empty());
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(0, cached(KEY_BEAWAY));
}

TEST_F(MirrorBeaway, VideoRefusalOfTheMirrorIsReportedAndTheIspStillSet) {
    video.answers[KEY_MIRROR] = -9;
    EXPECT_EQ(0, c.setParameter(KEY_MIRROR, 1, true));
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_MIRROR, 1}}), ispSets());
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("SNS_SUCCESS == notifyToVideo(p_nKey, nMirror)   ~~~Assertion failed."));
}

TEST_F(MirrorBeaway, IspRefusalOfTheMirrorFailsTheKey) {
    ispsim::failCommand(KEY_MIRROR, -5);
    EXPECT_EQ(-KEY_MIRROR, c.setParameter(KEY_MIRROR, 1, true));
    EXPECT_EQ(0, cached(KEY_MIRROR));
}

// A switch to a scheme in which both keys change, with the mirror key first
// or the beaway key first in the row: the exchanged mirror value reaches the
// ISP either way, since each handler reads its partner from the new row.
class MirrorBeawaySwitch : public PreparedControllerTest,
                          public testing::WithParamInterface<std::vector<KeyVal>> {};

TEST_P(MirrorBeawaySwitch, ExchangedMirrorReachesTheIspWhateverTheRowOrder) {
    prepare(GetParam());
    setCached(KEY_MIRROR, 1, 1);
    setCached(KEY_BEAWAY, 1, 1);
    EXPECT_EQ(0, c.switch_to(1));
    std::vector<int32_t> mirrors;
    for (const auto& set : ispSets())
        if (set.first == KEY_MIRROR) mirrors.push_back(set.second);
    EXPECT_EQ(std::vector<int32_t>({2}), mirrors);
}

INSTANTIATE_TEST_SUITE_P(RowOrders, MirrorBeawaySwitch,
                         testing::Values(schemeRow({{KEY_MIRROR, 0}, {KEY_BEAWAY, 0}}),
                                         schemeRow({{KEY_BEAWAY, 0}, {KEY_MIRROR, 0}})));

TEST_F(MirrorBeaway, SetMirrorModeAppliesAndSavesTheSchemeInForce) {
    EXPECT_TRUE(c.setMirrorMode(3));
    EXPECT_EQ(3, cached(KEY_MIRROR));
    KeyVal stored[8] = {};
    keyValFromFile(const_cast<char*>("/mnt/mtd/code/config_file/sensor0.cfg"), stored, 8);
    EXPECT_EQ(static_cast<u32>(KEY_MIRROR), stored[5].key);
    EXPECT_EQ(3, stored[5].value);
}

TEST_F(MirrorBeaway, SetMirrorModeSucceedsWhenNothingCanBeSaved) {
    // Factory row in force: applied, not saved.
    Access::curScheme(c) = 4;
    EXPECT_TRUE(c.setMirrorMode(1));
    // A daily window that fails the check: applied, not saved.
    Access::curScheme(c) = 0;
    setCached(8003, 7);
    EXPECT_TRUE(c.setMirrorMode(2));
    EXPECT_EQ(2, cached(KEY_MIRROR));
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor0.cfg"));
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_MIRROR, 1}, {KEY_MIRROR, 2}}), ispSets());
}

// Applied but not saved (a folder at the scheme file's name): flush fails,
// the mode stays done.
TEST_F(MirrorBeaway, SetMirrorModeSucceedsWhenTheSaveFails) {
    ASSERT_EQ(0, mkdir("/mnt/mtd/code/config_file/sensor0.cfg", 0755));
    EXPECT_GT(0, c.flush());
    EXPECT_TRUE(c.setMirrorMode(2));
    EXPECT_EQ(2, cached(KEY_MIRROR));
}

TEST_F(MirrorBeaway, SetMirrorModeReportsAFailedApplication) {
    ispsim::failCommand(KEY_MIRROR, -5);
    EXPECT_FALSE(c.setMirrorMode(1));
}

}  // namespace
