// SchemeView: the controller's scheme state and cache rows, copied under the
// cache lock.
#include "controller/SchemeView.h"

#include "controller/ISensorController.h"
#include "diag/KyMutexManager.h"

SchemeViewState SensorSchemeView::state(ISensorController& c) {
    SNS_LOCK_CACHE(c.m_objCacheMutex);
    SchemeViewState s;
    s.started = c.m_ppUserKeyVal != NULL;
    s.cameraId = c.m_nCameraID;
    // switch_to changes this number and the previous one while its caller holds the same lock, so
    // the two read here belong together.
    s.curScheme = c.m_nCurScheme;
    s.lastScheme = c.m_nLastScheme;
    s.paramMode = c.m_nParamMode;
    s.scheduleSwitch = c.m_bScheduleSwitch;
    s.dnSwitch = c.m_bDNSwitch;
    s.lprDevice = c.m_bLprDevice;
    s.lastSchedule = c.m_nLastSchedule;
    s.schemeSum = c.m_stSysConf.nSchemeSum;
    s.keyValSum = c.m_nKeyValSum;
    return s;
}

bool SensorSchemeView::row(ISensorController& c, u32 row, std::vector<KeyVal>& records) {
    SNS_LOCK_CACHE(c.m_objCacheMutex);
    records.clear();
    // Equality passes because the factory row follows the user schemes: with nSchemeSum 3, rows 0
    // to 3 exist and 4 is refused.
    if (c.m_ppUserKeyVal == NULL || row > c.m_stSysConf.nSchemeSum) return false;
    // Copies the values, so the caller can use them after the lock is released.
    records.assign(c.m_ppUserKeyVal[row], c.m_ppUserKeyVal[row] + c.m_nKeyValSum);
    return true;
}
