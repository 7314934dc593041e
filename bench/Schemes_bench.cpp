// Scheme switches between two schemes of the 138 table keys that differ in
// 0, 10 or all 138 keys, and one pass of the sensor thread in the day/night
// mode (sleeps instant). Beside the recorded mandated work, the floor of a
// switch compares each record of the new row with the one at its position in
// the row being left (every row holds the keys in the factory order), and for
// each that differs scans the key-command table and records the value.
#include <memory>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "ispsim.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess A;

const u32 kKeySchemeMode = 8000;
const int kOtherFixedMode = 3;  // neither the schedule (1) nor the day/night (2) mode

// A controller whose schemes 0 and 1 differ in `differing` keys: the first
// keys of the table in row order, or all of them (the scheme mode key moves
// between two fixed modes).
struct SwitchPair {
    ISensorController controller;
    explicit SwitchPair(size_t differing) {
        std::vector<KeyVal> row = bench::keyTableRow();
        prepareController(controller, row);
        KeyVal* night = A::cache(controller)[1];
        size_t changed = 0;
        for (size_t i = 0; i < row.size() && changed < differing; ++i) {
            if (differing < row.size() && row[i].key == kKeySchemeMode) continue;
            night[i].value = row[i].key == kKeySchemeMode ? kOtherFixedMode : row[i].value + 1;
            ++changed;
        }
    }
    ~SwitchPair() { releasePrepared(controller); }
    void flip() { controller.switch_to(A::curScheme(controller) == 0 ? 1 : 0, false); }
};

// The floor's own copies of the two rows; each floor run switches to the
// other one.
struct FloorRows {
    std::vector<KeyVal> rows[2];
    int current = 0;
    void flip() {
        const std::vector<KeyVal>& old = rows[current];
        current ^= 1;
        std::vector<KeyVal>& next = rows[current];
        for (size_t i = 0; i < next.size(); ++i) {
            if (next[i].key == old[i].key && next[i].value == old[i].value) continue;
            // Recorded at its own position (the value it holds).
            lookUpKeyCmd(next[i].key);
        }
    }
};

BenchCase switchCase(const char* name, size_t differing) {
    std::shared_ptr<std::unique_ptr<SwitchPair> > pair(new std::unique_ptr<SwitchPair>);
    std::shared_ptr<FloorRows> rows(new FloorRows);
    BenchCase c = makeCase(name, 1.5, [pair] { (*pair)->flip(); }, 50,
                           "each record compared with the row left; for each that differs the "
                           "table scanned and the value recorded");
    c.setUp = [pair, rows, differing] {
        pair->reset(new SwitchPair(differing));
        ISensorController& controller = (*pair)->controller;
        for (int r = 0; r < 2; ++r)
            rows->rows[r].assign(A::cache(controller)[r], A::cache(controller)[r] + A::keyValSum(controller));
        rows->current = A::curScheme(controller);
    };
    c.floorExtra = [rows] { rows->flip(); };
    return c;
}

const bool kSame = addBenchCase(switchCase("switch_to/differ0", 0));
const bool kTen = addBenchCase(switchCase("switch_to/differ10", 10));
const bool kAll = addBenchCase(switchCase("switch_to/differ138", 138));

// Day/night mode, scheme 0 in force; the ISP reports day, so the pass only
// reads the state. The second case flips the ISP's state before each pass,
// so every pass switches (schemes 0 and 1 differ in 10 keys).
struct DayNight {
    SwitchPair pair{10};
    int state = 0;
    DayNight() {
        A::dnSwitch(pair.controller) = true;
        ispsim::setDNState(0, 0);
    }
};

BenchCase passCase(const char* name, bool switching) {
    std::shared_ptr<std::unique_ptr<DayNight> > dn(new std::unique_ptr<DayNight>);
    BenchCase c = makeCase(name, 0, [dn, switching] {
        DayNight& d = **dn;
        if (switching) {
            d.state ^= 1;
            ispsim::setDNState(0, d.state);
        }
        d.pair.controller.sensorThread();
    }, 50);
    c.setUp = [dn] { dn->reset(new DayNight); };
    return c;
}

const bool kPass = addBenchCase(passCase("sensorThread/dayNight", false));
const bool kPassSwitch = addBenchCase(passCase("sensorThread/dayNightSwitching", true));

}  // namespace
