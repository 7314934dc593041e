// Key-command table: its invariants, the rows that break the key = command
// pattern, the handler of every key family, and the look-up's copy rules.
#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ISensorController.h"
#include "controller/SensorKeys.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

// Checks the table that maps a key to an ISP command and a handler from three sides: the rows
// built inside a prepared controller, the look-up, and copyKeyCmdTable's copy into a caller's
// buffer. The first allocation has 150 rows, of which 138 are filled. The tests list the rows that
// differ from the plain pattern of command equal to key and handler doIaCmd, and sweep the others
// in a loop. A row added in the middle shifts the indexes, so the total, the panorama start index
// and the look-up cases have to follow it.
typedef SensorControllerTestAccess Access;

class KeyCmdTable : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        c.reset(new ISensorController);
        // Preparing the controller fills the table; a scheme with one key is enough, since these
        // tests look only at the rows.
        prepareController(*c, std::vector<KeyVal>{{34, 50}});
    }
    void TearDown() override {
        // The prepared state is released through the controller, so this has to come before the
        // controller is destroyed.
        releasePrepared(*c);
        c.reset();
    }
    const keycmd* table() { return Access::keyCmdMap(*c); }
    u32 rows() { return Access::keyCmdNum(*c); }
    // Scans the rows itself instead of calling findFromKeyCmdMap, so the family test does not
    // depend on the look-up tested further down. Returns a pointer into the live table, or null if
    // the key is absent.
    const keycmd* rowOf(u32 key) {
        for (u32 i = 0; i < rows(); ++i)
            if (table()[i].key == key) return &table()[i];
        return nullptr;
    }

    std::unique_ptr<ISensorController> c;
};

// Every handler a row may name, by its printed name.
const std::map<std::string, KeyHandler>& handlersByName() {
    // A row that prints a handler name missing here stops the resolve test, so a new handler needs
    // an entry in this map as well.
    static const std::map<std::string, KeyHandler> handlers = {
        {"&ISensorController::doIaCmd", &ISensorController::doIaCmd},
        {"&ISensorController::doIaCmd_User", &ISensorController::doIaCmd_User},
        {"&ISensorController::doHwdr", &ISensorController::doHwdr},
        {"&ISensorController::doImageAdjust", &ISensorController::doImageAdjust},
        {"&ISensorController::doDIS", &ISensorController::doDIS},
        {"&ISensorController::doIaCmd_PanoTuning", &ISensorController::doIaCmd_PanoTuning},
        {"&ISensorController::doMirror", &ISensorController::doMirror},
        {"&ISensorController::doBeaway", &ISensorController::doBeaway},
        {"&ISensorController::doDNThr", &ISensorController::doDNThr},
        {"&ISensorController::doDNTime", &ISensorController::doDNTime},
    };
    return handlers;
}

TEST_F(KeyCmdTable, Holds138RowsWithUniqueKeysAndUniqueNonZeroCommands) {
    ASSERT_EQ(138u, rows());
    std::set<u32> keys, commands;
    for (u32 i = 0; i < rows(); ++i) {
        // insert().second is false for a key already seen, which is how a duplicate shows.
        EXPECT_TRUE(keys.insert(table()[i].key).second) << "key " << table()[i].key;
        // Rows without a handler all carry command 0, so zero is left out of the uniqueness check.
        if (table()[i].ia_cmd != 0) {
            EXPECT_TRUE(commands.insert(table()[i].ia_cmd).second) << "command " << table()[i].ia_cmd;
        }
    }
}

TEST_F(KeyCmdTable, EveryRowResolvesToTheMemberItNames) {
    for (u32 i = 0; i < rows(); ++i) {
        const keycmd& row = table()[i];
        SCOPED_TRACE(row.key_name);
        EXPECT_TRUE(strncmp(row.key_name, "KEY_", 4) == 0 ||
                    strcmp(row.key_name, "IA_CMD_UI_SHUTTER_RESET") == 0);
        // Such a row must be empty in all three ways: printed name "NULL", null handler and
        // command 0.
        if (strcmp(row.handler_name, "NULL") == 0) {
            EXPECT_TRUE(row.handler == nullptr);
            EXPECT_EQ(0u, row.ia_cmd);
            continue;
        }
        auto it = handlersByName().find(row.handler_name);
        // Has to stop the test here, because the iterator is dereferenced next.
        ASSERT_NE(handlersByName().end(), it) << row.handler_name;
        EXPECT_TRUE(row.handler == it->second);
        EXPECT_NE(0u, row.ia_cmd);
    }
}

TEST_F(KeyCmdTable, OnlyTheNamedRowsSendACommandOtherThanTheirKey) {
    // Keys and commands overlap as numbers: key 17 sends command 83, while key 83 sends 85. One
    // must not be used in place of the other.
    const std::map<u32, u32> expected = {
        {83, 85},   {17, 83},   {18, 84},   {170, 168},   {171, 169},
        {172, 170}, {173, 171}, {174, 172}, {2497, 2464},
    };
    std::map<u32, u32> found;
    // Rows without a handler are passed over, since their command 0 would count as a difference
    // from the key.
    for (u32 i = 0; i < rows(); ++i)
        if (table()[i].handler != nullptr && table()[i].ia_cmd != table()[i].key)
            found[table()[i].key] = table()[i].ia_cmd;
    EXPECT_EQ(expected, found);
}

// The library's rules name keys (controller/SensorKeys.h) and take their
// commands from the table: each named key is the key of the table's row of
// that name, and keyCmdOf gives every row's command.
TEST_F(KeyCmdTable, NamedKeysAndTheirCommandsAreTheTablesRows) {
#define NAMED(key) {key, #key}
    const struct {
        u32 key;
        const char* name;
    } named[] = {
        NAMED(KEY_EMPTY1), NAMED(KEY_EMPTY2), NAMED(KEY_EXPOSE_MODE), NAMED(KEY_IRIS_UP),
        NAMED(KEY_IRIS_DOWN), NAMED(KEY_MAX_SHUTTER), NAMED(KEY_FIX_SHUTTER), NAMED(KEY_IRIS_POSITION),
        NAMED(KEY_METER_AREA), NAMED(KEY_HLC_SWITCH), NAMED(KEY_BLC_SWITCH), NAMED(KEY_DN_MODE),
        NAMED(KEY_DTN_THR), NAMED(KEY_NTD_THR), NAMED(KEY_DTN_H), NAMED(KEY_DTN_M), NAMED(KEY_NTD_H),
        NAMED(KEY_NTD_M), NAMED(KEY_DN_SENSITIVITY), NAMED(KEY_IR_SWITCH), NAMED(KEY_IR_MODE),
        NAMED(KEY_IR_MANUAL_STRG_NEAR), NAMED(KEY_IR_MANUAL_STRG_MEDIUM), NAMED(KEY_IR_MANUAL_STRG_FAR),
        NAMED(KEY_WHITE_SWITCH), NAMED(KEY_WHITE_MODE), NAMED(KEY_AUTO_FOCUS_MODE),
        NAMED(KEY_AUTO_FOCUS_NEAR_LIMIT), NAMED(KEY_MF_POSITION), NAMED(KEY_FOCUS_NEAR),
        NAMED(KEY_FOCUS_FAR), NAMED(KEY_MZ_POSITION), NAMED(KEY_ZOOM_IN), NAMED(KEY_ZOOM_OUT),
        NAMED(KEY_WDR_MODE), NAMED(KEY_MIRROR), NAMED(KEY_BEAWAY), NAMED(KEY_ANTI_SHAKE_SWITCH),
        NAMED(KEY_SCHEME_MODE), NAMED(KEY_SCHEME_START_HOUR), NAMED(KEY_SCHEME_START_MIN),
        NAMED(KEY_SCHEME_END_HOUR), NAMED(KEY_SCHEME_END_MIN), NAMED(KEY_NONE_COLOR_MODE),
        NAMED(KEY_TEMPERATURE_STRIP_SWITCH),
    };
#undef NAMED
    for (const auto& k : named) {
        const keycmd* row = rowOf(k.key);
        ASSERT_NE(nullptr, row) << k.name;
        EXPECT_STREQ(k.name, row->key_name) << k.key;
    }
    for (u32 i = 0; i < rows(); ++i) EXPECT_EQ(table()[i].ia_cmd, keyCmdOf(table()[i].key)) << table()[i].key_name;
    EXPECT_EQ(0u, keyCmdOf(12));
}

TEST_F(KeyCmdTable, EachKeyFamilyHasItsHandler) {
    struct Family {
        const char* handler;
        std::vector<u32> keys;
    };
    std::vector<Family> families = {
        {"NULL", {8000, 8001, 8002, 8003, 8004, 10, 11}},
        {"&ISensorController::doIaCmd_User",
         {17, 18, 1539, 1616, 1570, 1569, 1553, 1554, 2497, 8212, 8231}},
        {"&ISensorController::doHwdr", {2368}},
        {"&ISensorController::doDIS", {2416}},
        {"&ISensorController::doMirror", {2384}},
        {"&ISensorController::doBeaway", {2385}},
        {"&ISensorController::doDNThr", {145, 146, 154}},
        {"&ISensorController::doDNTime", {149, 150, 151, 152}},
        {"&ISensorController::doImageAdjust", {2432, 2436, 2439}},
        {"&ISensorController::doIaCmd_PanoTuning", {9000, 9001, 9002, 9003, 9004, 9005}},
    };
    // Appends to the last family in the list, so the panorama entry has to stay at its end.
    for (u32 sensor = 1; sensor <= 4; ++sensor)
        for (u32 pos = 1; pos <= 6; ++pos)
            families.back().keys.push_back(9000 + 100 * sensor + pos);

    // Collects the keys checked by family, so that the loop after it can demand plain doIaCmd from
    // the rest.
    std::set<u32> special;
    for (const Family& family : families) {
        for (u32 key : family.keys) {
            const keycmd* row = rowOf(key);
            ASSERT_NE(nullptr, row) << key;
            EXPECT_STREQ(family.handler, row->handler_name) << key;
            special.insert(key);
        }
    }
    for (u32 i = 0; i < rows(); ++i) {
        if (!special.count(table()[i].key)) {
            EXPECT_STREQ("&ISensorController::doIaCmd", table()[i].handler_name)
                << table()[i].key;
        }
    }
}

TEST_F(KeyCmdTable, PanoramaSensorRowsFollowTheirRule) {
    const char* const names[] = {"KEY_PANO_ADJUST_EN_", "KEY_PANO_YAW_",     "KEY_PANO_PITCH_",
                                 "KEY_PANO_ROLL_",      "KEY_PANO_OFFSETX_", "KEY_PANO_OFFSETY_"};
    // The index runs on through both loops: 4 sensors times 6 rows from 114 end at row 137, the
    // last one filled.
    u32 index = 114;
    for (int sensor = 1; sensor <= 4; ++sensor) {
        for (int pos = 0; pos < 6; ++pos, ++index) {
            const keycmd& row = table()[index];
            // Sensor 4 at pos 5 gives 9000 + 400 + 1 + 5 = 9406.
            u32 key = 9000 + 100 * sensor + 1 + pos;
            EXPECT_EQ(key, row.key);
            EXPECT_EQ(key, row.ia_cmd);
            EXPECT_EQ(std::string(names[pos]) + std::to_string(sensor), row.key_name);
        }
    }
    EXPECT_STREQ("KEY_PANO_OFFSETY_4", table()[137].key_name);
}

TEST_F(KeyCmdTable, LookUpGivesIndexAndCopyOfTheRow) {
    struct Case {
        u32 key;
        int index;
        u32 cmd;
        KeyHandler handler;
        const char* keyName;
        const char* handlerName;
    };
    // Keys 17 and 83 sit in neighbouring rows, and the command of 17 is 83. Looking up 83 must
    // find row 13 by its key and not row 14 by its command.
    const Case cases[] = {
        {34, 0, 34, &ISensorController::doIaCmd, "KEY_BRIGHTNESS", "&ISensorController::doIaCmd"},
        {17, 14, 83, &ISensorController::doIaCmd_User, "KEY_IRIS_UP",
         "&ISensorController::doIaCmd_User"},
        {83, 13, 85, &ISensorController::doIaCmd, "KEY_IRIS_SIZE", "&ISensorController::doIaCmd"},
        {8000, 74, 0, nullptr, "KEY_SCHEME_MODE", "NULL"},
        {8231, 107, 8231, &ISensorController::doIaCmd_User, "IA_CMD_UI_SHUTTER_RESET",
         "&ISensorController::doIaCmd_User"},
        {9406, 137, 9406, &ISensorController::doIaCmd_PanoTuning, "KEY_PANO_OFFSETY_4",
         "&ISensorController::doIaCmd_PanoTuning"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        keycmd row;
        // The fill makes any byte that the look-up leaves alone recognisable afterwards.
        memset(&row, 'x', sizeof(row));
        EXPECT_EQ(k.index, c->findFromKeyCmdMap(table(), k.key, row));
        EXPECT_EQ(k.key, row.key);
        EXPECT_EQ(k.cmd, row.ia_cmd);
        EXPECT_TRUE(row.handler == k.handler);
        EXPECT_STREQ(k.keyName, row.key_name);
        EXPECT_STREQ(k.handlerName, row.handler_name);
        // Only the names up to their NUL are copied.
        EXPECT_EQ('x', row.key_name[strlen(k.keyName) + 1]);
        EXPECT_EQ('x', row.handler_name[strlen(k.handlerName) + 1]);
    }
}

TEST_F(KeyCmdTable, MissingKeyGivesMinusOneRowUntouchedAndTheDebugText) {
    testfs::setDebugSwitch("6\n");
    keycmd row, before;
    memset(&row, 'x', sizeof(row));
    before = row;
    int index = 0;
    std::string out = testfs::captureStdout([&] { index = c->findFromKeyCmdMap(table(), 12, row); });
    EXPECT_EQ(-1, index);
    // A failed look-up must not write even one byte of the caller's row.
    EXPECT_EQ(0, memcmp(&before, &row, sizeof(row)));
    EXPECT_NE(std::string::npos, out.find("cand not find key-cmd while key=12\n"));
    EXPECT_EQ(std::string::npos, out.find("[sensor"));  // a plain print: no header
}

TEST_F(KeyCmdTable, ScanCoversOnlyTheFilledRowsOfTheFirstAllocation) {
    // The first allocation has 150 rows; a key planted beyond row 137 is
    // never found.
    keycmd* map = Access::keyCmdMap(*c);
    // Key 12 is in no filled row, so a match could only come from this spare one.
    map[140].key = 12;
    map[140].ia_cmd = 12;
    keycmd row;
    EXPECT_EQ(-1, c->findFromKeyCmdMap(map, 12, row));
}

// A caller's table is read over the 138 rows it has, also by a controller
// that is not started yet (whose first allocation would have 150 rows): a
// missing key reads nothing past the table's end, and a row planted beyond
// the table's rows is not found.
TEST_F(KeyCmdTable, CallersTableIsReadOnlyOverItsRowsBeforeStartUp) {
    ISensorController fresh;
    ASSERT_EQ(150u, Access::keyCmdNum(fresh));
    // Has no spare rows: a scan trusting the controller's own 150 would run off the end of this
    // allocation.
    std::unique_ptr<keycmd[]> exact(new keycmd[138]);
    ASSERT_EQ(138u, copyKeyCmdTable(exact.get(), 138));
    keycmd row;
    EXPECT_EQ(-1, fresh.findFromKeyCmdMap(exact.get(), 12, row));
    // The last row is still found, so the scan does not stop short either.
    EXPECT_EQ(137, fresh.findFromKeyCmdMap(exact.get(), 9406, row));

    std::vector<keycmd> padded(150);
    copyKeyCmdTable(padded.data(), 150);
    // Row 140 lies inside the buffer but after the 138 rows the copy filled.
    padded[140].key = 12;
    EXPECT_EQ(-1, fresh.findFromKeyCmdMap(padded.data(), 12, row));
}

TEST_F(KeyCmdTable, RebuildIntoExactly138RowsGivesTheSameTable) {
    std::vector<keycmd> first(table(), table() + rows());
    // Starts zeroed because the memcmp below also covers the bytes behind each name's NUL, which
    // have to match those of the first table.
    keycmd* exact = static_cast<keycmd*>(calloc(138, sizeof(keycmd)));
    keycmd* original = Access::keyCmdMap(*c);
    // The build writes to whatever table the controller points at, so the pointer is swapped for
    // the rebuild.
    Access::keyCmdMap(*c) = exact;
    Access::buildKeyCmdMap(*c);
    EXPECT_EQ(138u, rows());
    EXPECT_EQ(0, memcmp(first.data(), exact, 138 * sizeof(keycmd)));
    // Must be put back before the free; TearDown would otherwise release a controller that points
    // at freed memory.
    Access::keyCmdMap(*c) = original;
    free(exact);
}

TEST_F(KeyCmdTable, CopyForToolsIsTheControllersTableAndStopsAtItsCapacity) {
    // With no buffer and capacity 0 nothing is written, but the full row count is still returned,
    // so a caller can ask for the size first.
    EXPECT_EQ(138u, copyKeyCmdTable(nullptr, 0));
    std::vector<keycmd> copy(138);
    EXPECT_EQ(138u, copyKeyCmdTable(copy.data(), 138));
    EXPECT_EQ(0, memcmp(table(), copy.data(), 138 * sizeof(keycmd)));

    // A short buffer gets the first rows and nothing past its end.
    std::vector<keycmd> shortCopy(121);
    memset(shortCopy.data(), 0x5a, shortCopy.size() * sizeof(keycmd));
    // The result is the table's size and not the number of rows copied: 138 even though only 120
    // fit.
    EXPECT_EQ(138u, copyKeyCmdTable(shortCopy.data(), 120));
    // Comparing field by field keeps the bytes behind a name's NUL out of the check.
    for (u32 i = 0; i < 120; ++i) {
        EXPECT_EQ(table()[i].key, shortCopy[i].key);
        EXPECT_EQ(table()[i].ia_cmd, shortCopy[i].ia_cmd);
        EXPECT_TRUE(table()[i].handler == shortCopy[i].handler);
        EXPECT_STREQ(table()[i].key_name, shortCopy[i].key_name);
        EXPECT_STREQ(table()[i].handler_name, shortCopy[i].handler_name);
    }
    const unsigned char* guard = reinterpret_cast<const unsigned char*>(&shortCopy[120]);
    // Every byte of the guard row must still hold the fill, which shows that the copy stopped at
    // row 119.
    for (size_t i = 0; i < sizeof(keycmd); ++i) ASSERT_EQ(0x5a, guard[i]);
}

TEST_F(KeyCmdTable, TableNotBuiltYetHasNoRows) {
    keycmd row;
    // Key 34 is a real key, so the -1 comes from the null table alone.
    EXPECT_EQ(-1, c->findFromKeyCmdMap(nullptr, 34, row));
}

}  // namespace
