// Test access to a controller's private state, so each concern can be tested
// on a controller prepared by the test instead of a whole start-up.
#ifndef TORVANE_TESTS_CONTROLLERACCESS_H
#define TORVANE_TESTS_CONTROLLERACCESS_H

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "controller/ISensorController.h"

// Hands out references to a controller's members, so a test can read or replace them in place, and
// builds a prepare and release pair on top of that. prepareController allocates the scheme rows,
// the key-command table and the scratch lists with calloc and stores them in the controller.
// releasePrepared frees those same blocks and resets the pointers, so a change to how one of them
// allocates must be matched in the other.
struct SensorControllerTestAccess {
    typedef ISensorController C;
    static SysConfig& sysConf(C& c) { return c.m_stSysConf; }
    static int& cameraId(C& c) { return c.m_nCameraID; }
    static KyMutex& mutex(C& c) { return c.m_objMutex; }
    static KyMutex& cacheMutex(C& c) { return c.m_objCacheMutex; }
    static GThread*& thread(C& c) { return c.m_pSensorThread; }
    static std::atomic<int>& lastScheme(C& c) { return c.m_nLastScheme; }
    static std::atomic<int>& curScheme(C& c) { return c.m_nCurScheme; }
    static std::atomic<int>& paramMode(C& c) { return c.m_nParamMode; }
    static KeyVal**& cache(C& c) { return c.m_ppUserKeyVal; }
    static KeyVal*& keyValTmp(C& c) { return c.m_pstKeyValTmp; }
    static KeyVal*& fctKeyVal(C& c) { return c.m_pFctKeyVal; }
    static u32& keyValSum(C& c) { return c.m_nKeyValSum; }
    static KeyVal*& lprKeyVal(C& c) { return c.m_pstLprKeyVal; }
    static keycmd*& keyCmdMap(C& c) { return c.m_pKeyCmdMap; }
    static u32& version(C& c) { return c.m_nVersion; }
    static VideoStreamModule*& video(C& c) { return c.m_pVideoStreamModule; }
    static MachineInfo& machineInfo(C& c) { return c.m_objMachineInfo; }
    static SensorFlags& flags(C& c) { return c.m_nFlags; }
    static u32& keyCmdNum(C& c) { return c.m_nKeyCmdNum; }
    static int& lastSchedule(C& c) { return c.m_nLastSchedule; }
    static bool& lprDevice(C& c) { return c.m_bLprDevice; }
    static std::atomic<bool>& showWdr(C& c) { return c.m_bShowWDRFalg; }
    static std::atomic<bool>& scheduleSwitch(C& c) { return c.m_bScheduleSwitch; }
    static std::atomic<bool>& dnSwitch(C& c) { return c.m_bDNSwitch; }
    static SensorZoomFocusParam& zoomFocus(C& c) { return c.m_objZoomFocusParam; }
    static void buildKeyCmdMap(C& c) { c.buildKeyCmdMap(); }
    static void indexSchemeCache(C& c) { c.indexSchemeCache(); }
    static void formatSchemeFileName(C& c, int scheme, char* name, size_t size) {
        c.formatSchemeFileName(scheme, name, size);
    }
};

// Gives a constructed (not started) controller what start-up would build:
// nSchemeSum user rows plus the factory row, every row holding `row`; the
// key-command table; the scratch lists; scheme `current` in force. Release
// with releasePrepared before the controller is destroyed.
inline void prepareController(ISensorController& c, const std::vector<KeyVal>& row,
                              u32 schemeSum = 4, int current = 0) {
    typedef SensorControllerTestAccess A;
    A::sysConf(c).nSchemeSum = schemeSum;
    u32 n = static_cast<u32>(row.size());
    A::keyValSum(c) = n;
    // One block holds all the rows. With schemeSum 4 and 3 entries a row it has 5 * 3 = 15
    // entries: user rows start at 0, 3, 6 and 9, the factory row at 12. An empty row still asks
    // for one entry each, since calloc of zero bytes may return NULL.
    KeyVal* block = static_cast<KeyVal*>(calloc((schemeSum + 1) * (n ? n : 1), sizeof(KeyVal)));
    KeyVal** rows = static_cast<KeyVal**>(calloc(schemeSum + 1, sizeof(KeyVal*)));
    for (u32 s = 0; s <= schemeSum; ++s) {
        rows[s] = block + s * n;
        if (n) memcpy(rows[s], row.data(), n * sizeof(KeyVal));
    }
    A::cache(c) = rows;
    // An alias of the last row in the block, so it must not be freed on its own.
    A::fctKeyVal(c) = rows[schemeSum];
    // Sized by the count the controller already holds, and allocated before buildKeyCmdMap runs on
    // it.
    A::keyCmdMap(c) = static_cast<keycmd*>(calloc(A::keyCmdNum(c), sizeof(keycmd)));
    A::buildKeyCmdMap(c);
    A::keyValTmp(c) = static_cast<KeyVal*>(calloc(n ? n : 1, sizeof(KeyVal)));
    A::lprKeyVal(c) = static_cast<KeyVal*>(calloc(150, sizeof(KeyVal)));
    A::indexSchemeCache(c);
    A::curScheme(c) = current;
    // Set last, once the buffers and the current scheme are in place.
    A::flags(c).set(SensorFlags::initialized_flag);
}

inline void releasePrepared(ISensorController& c) {
    typedef SensorControllerTestAccess A;
    if (A::cache(c)) {
        // Row 0 is the start of the single block, so this frees every row. It must come before the
        // pointer array is freed, as the address is read from that array.
        free(A::cache(c)[0]);
        free(A::cache(c));
    }
    free(A::keyCmdMap(c));
    free(A::keyValTmp(c));
    free(A::lprKeyVal(c));
    // Clearing the pointers leaves nothing dangling in the controller, and a second call then
    // frees nothing.
    A::cache(c) = NULL;
    A::fctKeyVal(c) = NULL;
    A::keyCmdMap(c) = NULL;
    A::keyValTmp(c) = NULL;
    A::lprKeyVal(c) = NULL;
    A::flags(c).clearAll();
}

#endif
