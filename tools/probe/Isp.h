// Isp: the ISP half of torvane probe. Asks the ISP, through the
// ia_ioctrl_v2 this binary is linked with, what the library will ask it, and
// reports every answer the library could not use: the dynamic command list,
// the range record of each listed command, a GET of every command of the key
// table (plain values and the day/night records), the sensor check, the
// version text and the day/night state. With writes allowed it also sets
// each plain value to what it read and reads it back, and corrects a value
// outside each listed command's items; every value it set is put back, also
// when SIGINT or SIGTERM arrives meanwhile. Every call is timed.
#ifndef TORVANE_TOOLS_PROBE_ISP_H
#define TORVANE_TOOLS_PROBE_ISP_H

#include <set>
#include <string>
#include <vector>

#include "probe/Report.h"
#include "platform/types.h"

struct IspProbeOptions {
    bool write = false;        // SET and CORRECT checks (they change the picture on a camera)
    double slowMs = 100;       // a call slower than this fails
};

// What the files' checks need to know of the ISP's answers for one camera.
struct IspAnswers {
    std::set<u32> asked;       // commands the probe asked with a GET (one-shot actions aside)
    std::set<u32> answered;    // those whose GET succeeded
};

// While it lives, SIGINT and SIGTERM only mark the run as interrupted; the
// previous handlers come back when it goes.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    // The signal that arrived while a guard lives, or 0.
    static int signal();
};

class IspProbe {
public:
    IspProbe(ProbeReport& report, const IspProbeOptions& options) : m_report(report), m_options(options) {}

    // The records' sizes and field offsets as this build sees them.
    void checkLayout();
    // Every check of one camera (ISP channel camera - 1).
    IspAnswers checkCamera(int camera);
    // The timing of every call made so far: limit breaches and the ten slowest.
    void checkTiming();

    struct Call {
        int camera;
        u32 cmd;
        int opt;
        double ms;
    };

private:
    int call(int camera, u32 cmd, int opt, void* data);
    int guardedCall(int camera, u32 cmd, int opt, std::vector<unsigned char>& data, size_t size, bool* overrun);
    std::vector<u32> checkList(int camera);
    void checkRanges(int camera, const std::vector<u32>& listed);
    void checkGets(int camera, IspAnswers& answers);
    void checkSensorCheck(int camera);
    void checkVersion(int camera);
    void checkDayNight(int camera);
    void checkWrites(int camera);
    void checkCorrections(int camera);
    bool interrupted(int camera, const std::string& phase, size_t done, size_t total);

    ProbeReport& m_report;
    IspProbeOptions m_options;
    std::vector<Call> m_calls;
    // Plain values read by the GETs of the camera being probed.
    std::vector<std::pair<u32, int32_t> > m_values;
    // Range records of the camera being probed: listed command -> permitted items (type 0).
    std::vector<std::pair<u32, std::vector<int32_t> > > m_lists;
    bool m_interruptReported = false;
};

#endif
