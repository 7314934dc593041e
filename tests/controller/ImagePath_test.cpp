// Image-path handlers: which of the video module and the ISP learn of each
// key and in which order, the WDR guard, and which refusal fails the key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreparedController.h"

namespace {

enum {
    KEY_WDR_MODE = 2368,
    KEY_WDR_STRG = 2369,
    KEY_ANTI_SHAKE_SWITCH = 2416,
    KEY_ANTI_SHAKE_STRG = 2417,
    KEY_CAP_OFF_ADJ_DIRECTION = 2432,
    KEY_CAP_OFF_ADJ_STEP = 2433,
    KEY_CAP_OFF_ADJ_H_CUR = 2436,
    KEY_CAP_OFF_ADJ_V_CUR = 2439,
    KEY_PANO_YAW_2 = 9202
};

// A video module that stamps each notification with the number of ISP calls
// made before it, so the two targets can be put on one timeline.
class TimelineVideo : public RecordingVideoModule {
public:
    int notifySensorParam(int channel, int key, int value) override {
        // The stamp is taken before the base class records the notification and supplies the
        // answer.
        m_events.push_back({ispsim::callCount(), "video " + std::to_string(key) + "=" + std::to_string(value)});
        return RecordingVideoModule::notifySensorParam(channel, key, value);
    }
    // Video notifications and ISP sets since the last clear, in the order
    // they happened.
    std::vector<std::string> timeline() {
        std::vector<std::string> out;
        std::vector<ispsim::Call> calls = ispsim::callLog();
        // The call count at which the kept log begins. With 12 calls made and 2 still logged it is
        // 10, so a notification stamped 11 belongs between those two calls.
        unsigned long first = ispsim::callCount() - calls.size();
        size_t next = 0;
        // Runs one step past the last call so that notifications sent after it are still written
        // out.
        for (size_t i = 0; i <= calls.size(); ++i) {
            while (next < m_events.size() && m_events[next].first <= first + i)
                out.push_back(m_events[next++].second);
            // Reads are left out of the text but still count as positions.
            if (i < calls.size() && calls[i].opt == IA_CMD_OPT_SET)
                out.push_back("isp " + std::to_string(calls[i].cmd) + "=" + std::to_string(calls[i].words.at(0)));
        }
        return out;
    }
    // Both logs and the stamps must be emptied together; a leftover stamp would be written at the
    // head of the next timeline.
    void clearAll() {
        clear();
        m_events.clear();
        ispsim::clearLog();
    }

private:
    std::vector<std::pair<unsigned long, std::string>> m_events;
};

class ImagePath : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_WDR_MODE, 0}, {KEY_ANTI_SHAKE_SWITCH, 0}, {KEY_CAP_OFF_ADJ_H_CUR, 0}}));
        // The module is attached after the preparation, and the clear then drops the ISP calls
        // made so far, so each test starts with an empty timeline.
        c.setVideoStreamModule(&timeline);
        timeline.clearAll();
    }
    std::string assertReport(const char* condition) {
        return std::string(condition) + "   ~~~Assertion failed.";
    }
    TimelineVideo timeline;
};

struct RouteCase {
    u32 key;
    int value;
    std::vector<std::string> timeline;
};

TEST_F(ImagePath, EachKeyReachesItsTargetsInItsOrder) {
    // Notifications of key 2370 enclose a WDR change, 0 before and 1 after, with the video module
    // told ahead of the ISP. Adjustment keys take the opposite order, the stabilisation switch
    // tells the video module first, and the strength and step keys go to the ISP alone.
    const RouteCase cases[] = {
        {KEY_WDR_MODE, 1, {"video 2370=0", "video 2368=1", "isp 2368=1", "video 2370=1"}},
        {KEY_WDR_STRG, 40, {"isp 2369=40"}},
        {KEY_CAP_OFF_ADJ_DIRECTION, 2, {"isp 2432=2", "video 2432=2"}},
        {KEY_CAP_OFF_ADJ_H_CUR, 17, {"isp 2436=17", "video 2436=17"}},
        {KEY_CAP_OFF_ADJ_V_CUR, 9, {"isp 2439=9", "video 2439=9"}},
        {KEY_CAP_OFF_ADJ_STEP, 3, {"isp 2433=3"}},
        {KEY_ANTI_SHAKE_SWITCH, 1, {"video 2416=1", "isp 2416=1"}},
        {KEY_ANTI_SHAKE_STRG, 6, {"isp 2417=6"}},
    };
    for (const RouteCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key);
        timeline.clearAll();
        EXPECT_EQ(0, c.setParameter(k.key, k.value, true));
        EXPECT_EQ(k.timeline, timeline.timeline());
    }
}

TEST_F(ImagePath, WdrIsHeldAtZeroWhileNotOffered) {
    c.setShowWDRFalg(false);
    // The key succeeds without reaching either target, and the cache holds 0 instead of the
    // requested 1.
    EXPECT_EQ(0, c.setParameter(KEY_WDR_MODE, 1, true));
    EXPECT_TRUE(timeline.log().empty());
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(0, cached(KEY_WDR_MODE));
}

TEST_F(ImagePath, WdrReturnsTheVideoModulesAnswerNotTheIsps) {
    ispsim::failCommand(KEY_WDR_MODE, -5, IA_CMD_OPT_SET);
    // The ISP's refusal shows only in the error log: the key succeeds and the new value is cached.
    EXPECT_EQ(0, c.setParameter(KEY_WDR_MODE, 1, true));
    EXPECT_EQ(1, cached(KEY_WDR_MODE));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find(assertReport("SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)")));
    // The closing notification is still sent.
    EXPECT_EQ(Note({1, 2370, 1}), timeline.log().back());

    // Lifts the ISP failure so that the video module is the only one to refuse.
    ispsim::clearFailures();
    timeline.answers[KEY_WDR_MODE] = -7;
    // The module's -7 is not passed on; the caller gets -2368, and the cache keeps 1.
    EXPECT_EQ(-KEY_WDR_MODE, c.setParameter(KEY_WDR_MODE, 2, true));
    EXPECT_EQ(1, cached(KEY_WDR_MODE));
}

TEST_F(ImagePath, ImageAdjustTellsTheVideoModuleEvenWhenTheIspRefuses) {
    ispsim::failCommand(KEY_CAP_OFF_ADJ_H_CUR, -5, IA_CMD_OPT_SET);
    EXPECT_EQ(0, c.setParameter(KEY_CAP_OFF_ADJ_H_CUR, 17, true));
    EXPECT_EQ(std::vector<Note>({{1, KEY_CAP_OFF_ADJ_H_CUR, 17}}), timeline.log());
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find(assertReport("SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)")));

    // The ISP failure is still armed, but only the module's refusal turns the result into an
    // error.
    timeline.answers[KEY_CAP_OFF_ADJ_H_CUR] = -3;
    EXPECT_EQ(-KEY_CAP_OFF_ADJ_H_CUR, c.setParameter(KEY_CAP_OFF_ADJ_H_CUR, 18, true));
}

TEST_F(ImagePath, StabilisationTellsTheIspEvenWhenTheVideoModuleRefuses) {
    timeline.answers[KEY_ANTI_SHAKE_SWITCH] = -3;
    // Here the ISP decides: the module's refusal is logged and the key still succeeds.
    EXPECT_EQ(0, c.setParameter(KEY_ANTI_SHAKE_SWITCH, 1, true));
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_ANTI_SHAKE_SWITCH, 1}}), ispSets());
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find(assertReport("SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal)")));

    // Now both refuse, and the ISP's refusal fails the key.
    ispsim::failCommand(KEY_ANTI_SHAKE_SWITCH, -5, IA_CMD_OPT_SET);
    EXPECT_EQ(-KEY_ANTI_SHAKE_SWITCH, c.setParameter(KEY_ANTI_SHAKE_SWITCH, 0, true));
}

// The thirty panorama keys: 9000 to 9005 and, for each panorama sensor n,
// 9n01 to 9n06.
std::vector<u32> panoramaKeys() {
    std::vector<u32> keys = {9000, 9001, 9002, 9003, 9004, 9005};
    // Sensor 2, position 2 gives 9000 + 200 + 2 = 9202, the key used in the refusal test below.
    // Six keys plus four times six make the thirty.
    for (u32 n = 1; n <= 4; ++n)
        for (u32 k = 1; k <= 6; ++k) keys.push_back(9000 + 100 * n + k);
    return keys;
}

TEST_F(ImagePath, PanoramaKeysNeverReachTheIsp) {
    for (u32 key : panoramaKeys()) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        timeline.clearAll();
        EXPECT_EQ(0, c.setParameter(key, 7, true));
        EXPECT_EQ(std::vector<Note>({{1, static_cast<int>(key), 7}}), timeline.log());
        EXPECT_TRUE(ispsim::callLog().empty());
    }
}

TEST_F(ImagePath, PanoramaKeySucceedsWhenTheVideoModuleRefuses) {
    timeline.answers[KEY_PANO_YAW_2] = -1;
    // The refusal ends up in the error log only.
    EXPECT_EQ(0, c.setParameter(KEY_PANO_YAW_2, 30, true));
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find(assertReport("SNS_SUCCESS == notifyToVideo(nKey, nVal)")));
}

}  // namespace
