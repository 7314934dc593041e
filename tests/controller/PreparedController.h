// Fixture of the handler, restore, lens and UI-resource tests: a controller
// on channel 1 prepared with one scheme row in every row of its cache (no
// start-up), a recording video module, and views of the ISP's call log.
#ifndef TORVANE_TESTS_CONTROLLER_PREPAREDCONTROLLER_H
#define TORVANE_TESTS_CONTROLLER_PREPAREDCONTROLLER_H

#include <initializer_list>
#include <utility>
#include <vector>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"
#include "support/RecordingVideoModule.h"

typedef SensorControllerTestAccess Access;

// A scheme row that starts with the scheme keys, with the daily window 08:00
// to 18:00 at positions 1 to 4, followed by keys.
inline std::vector<KeyVal> schemeRow(std::initializer_list<KeyVal> keys) {
    std::vector<KeyVal> row = {{8000, 0}, {8001, 8}, {8002, 0}, {8003, 18}, {8004, 0}};
    row.insert(row.end(), keys.begin(), keys.end());
    return row;
}

// (command, value) of every ISP set since the log was last cleared, in order.
inline std::vector<std::pair<u32, int32_t>> ispSets() {
    std::vector<std::pair<u32, int32_t>> sets;
    for (const ispsim::Call& call : ispsim::callLog())
        if (call.opt == IA_CMD_OPT_SET)
            sets.push_back({call.cmd, call.words.empty() ? 0 : call.words[0]});
    return sets;
}

// Number of ISP calls of cmd (any option) since the log was last cleared.
inline size_t ispCalls(u32 cmd) {
    size_t n = 0;
    for (const ispsim::Call& call : ispsim::callLog())
        if (call.cmd == cmd) ++n;
    return n;
}

class PreparedControllerTest : public DeviceFsTest {
protected:
    // Gives the controller `row` in every cache row, scheme `current` in
    // force, the video module attached, and an empty ISP log. A second call
    // replaces the first preparation.
    void prepare(const std::vector<KeyVal>& row, u32 schemeSum = 4, int current = 0) {
        if (m_bPrepared) releasePrepared(c);
        c.setVideoStreamModule(&video);
        prepareController(c, row, schemeSum, current);
        m_bPrepared = true;
        ispsim::clearLog();
    }
    void TearDown() override {
        if (m_bPrepared) releasePrepared(c);
    }
    // The value of key in cache row `row`; -12345 when the row lacks it.
    int cached(u32 key, u32 row = 0) {
        u32 value = static_cast<u32>(-12345);
        c.getKeyValFromCache(row, key, value);
        return static_cast<int>(value);
    }
    void setCached(u32 key, int value, u32 row = 0) {
        c.setKeyValToCache(row, key, static_cast<u32>(value), true);
    }

    RecordingVideoModule video;  // outlives the controller
    ISensorController c;

private:
    bool m_bPrepared = false;
};

typedef RecordingVideoModule::Notification Note;

#endif
