// Restore and reset, at four depths: one key sent again (restore), the focus
// and exposure modes (restoreAeMode), the scheme in force reloaded from its
// file (resetToLastParameters), and the factory reset (resetParameters). Also
// the check of a scheme's daily time window that flush runs before a save.
#include "controller/ISensorController.h"

#include <vector>

#include "controller/BusyWait.h"
#include "controller/DailyWindow.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "storage/RegularFile.h"
#include "storage/SensorFile.h"

namespace {

const char kModuleConfigFile[] = "/hd1/moduleConfig/moduleConfig.xml";

// Whole records that a scheme file holds; 0 when it cannot be opened or is
// not a regular file. A trailing partial record does not count.
u32 storedRecordCount(const char* name) {
    RegularFile file;
    if (!file.open(name)) return 0;
    INT64 nLen = file.getLength();
    return nLen > 0 ? static_cast<u32>(nLen / static_cast<INT64>(sizeof(KeyVal))) : 0;
}

}  // namespace

// Sends the cached value of `p_nKey` in the scheme in force to its handler
// again, unconditionally and without recording. Returns setParameters'
// result, or -1 when the scheme in force holds no such key (or none is in
// force).
int ISensorController::restore(int p_nKey) {
    SNS_TRACE_CALL(restore, p_nKey);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    SNS_DBG("p_nKey(%d)\n", p_nKey);
    u32 nValue = 0;
    int nPos = getKeyValFromCache(m_nCurScheme, p_nKey, nValue);
    SNS_ASSERT_MSG(-1 != nPos, "restore key(%d) failed! make sure it is sensor ui key \n", p_nKey);
    if (-1 == nPos) return -1;
    // A copy: a handler may write into the record it applies (a guard holding
    // the value at 0), and the cache must stay as it was.
    KeyVal stKeyVal;
    stKeyVal.key = static_cast<u32>(p_nKey);
    stKeyVal.value = static_cast<int32_t>(nValue);
    return setParameters(&stKeyVal, 1, false);
}

// The focus mode first; the exposure mode only when that succeeded.
bool ISensorController::restoreAeMode() {
    SNS_TRACE_CALL0(restoreAeMode);
    if (0 != restore(KEY_AUTO_FOCUS_MODE)) return false;
    return 0 == restore(KEY_EXPOSE_MODE);
}

// Reloads the scheme in force from its file and applies the records that
// differ from the cache, which so returns to the saved values. Only records
// the file really holds are applied: a missing or short file (reported by
// keyValFromFile) restores what it holds, nothing beyond, and the result is
// false. True when no user scheme is in force (nothing to reload) or the
// whole row was reloaded and applied.
bool ISensorController::resetToLastParameters() {
    SNS_TRACE_CALL0(resetToLastParameters);
    SNS_DBG("\n");
    SNS_LOCK(m_objMutex);
    BusyClaim objClaim(m_nFlags, SensorFlags::reloading_flag);
    SNS_LOCK_CACHE(m_objCacheMutex);
    // Taken again under the claim: no switch can change it from here on, so
    // the file read and the row written are the same scheme.
    int nScheme = m_nCurScheme;
    if (static_cast<u32>(nScheme) >= m_stSysConf.nSchemeSum) return true;
    char szTmp[128];
    formatSchemeFileName(nScheme, szTmp, sizeof(szTmp));

    u32 nStored = storedRecordCount(szTmp);
    if (nStored > m_nKeyValSum) nStored = m_nKeyValSum;
    SNS_ASSERT_MSG(SNS_SUCCESS == keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum),
                   "szTmp(%s), m_nKeyValSum(%d)\n", szTmp, m_nKeyValSum);
    int nRet = setParameters(m_pstKeyValTmp, nStored, true);
    return 0 == nRet && nStored == m_nKeyValSum;
}

// Factory reset: puts the factory row in force, removes every scheme file of
// every channel, and restarts the controller with the module configuration
// kept since start-up (or, above debug level 5, the one of the module
// configuration document, falling back to the kept one when the document
// gives none). Start-up recreates the scheme files from the factory values;
// scheme 0 is then in force. True, unless the sensor thread could not be
// stopped: the controller then runs on in the factory row, not restarted.
bool ISensorController::resetParameters() {
    SNS_TRACE_CALL0(resetParameters);
    SNS_LOCK(m_objMutex);
    SNS_DBG("resetting\n");
    BusyClaim objClaim(m_nFlags, SensorFlags::resetting_flag);

    {
        SNS_LOCK_CACHE(m_objCacheMutex);
        SNS_ASSERT_MSG(SNS_SUCCESS == switch_to(m_stSysConf.nSchemeSum), "m_stSysConf.nSchemeSum(%d)\n",
                       m_stSysConf.nSchemeSum);
    }
    removeAllSchemeFiles();
    uinit();
    // A sensor thread that would not stop keeps the controller started with
    // its buffers: starting it again over them would leak them and start a
    // running thread twice.
    if (m_nFlags.test(SensorFlags::initialized_flag)) {
        SNS_WARN("the controller could not be stopped, the factory reset is not completed\n");
        return false;
    }

    std::vector<ModuleConfigure> vecModules;
    if (debugLevel() > 5) {
        // The machine information read now names the hardware.
        MachineInfo objMachineInfo;
        parseMachineInfo(objMachineInfo);
        bool bParsed = ModuleConfigureParser::parse(kModuleConfigFile, objMachineInfo.getHardwareModel(),
                                                    objMachineInfo.getHardwareCode(), vecModules);
        SNS_TRACE(modules(kModuleConfigFile, vecModules, bParsed));
        if (vecModules.empty())
            SNS_WARN("%s gives no module configuration, restarting with the kept one\n",
                     kModuleConfigFile);
    }
    ModuleConfigure objModuleConfigure;
    if (!vecModules.empty()) {
        objModuleConfigure = vecModules[0];
    } else {
        objModuleConfigure.setDetail(m_stSysConf.moduleConfig.szDetail);
        objModuleConfigure.setModuleId(m_stSysConf.moduleConfig.nModuleId);
        objModuleConfigure.setParameters(m_stSysConf.moduleConfig.szParameters);
    }
    SNS_ASSERT(init(objModuleConfigure));

    m_nCurScheme = 0;
    return true;
}

// The daily window of the scheme in force, hour x 100 + minute, compared as
// unsigned numbers (a negative hour or minute makes a time huge): 0 when both
// ends lie within the day and start is before end; 505 start after 24:00, 506
// end after 24:00, 507 start not before end. A row too short to hold the
// window (or no scheme in force) has no readable start: 505.
int ISensorController::paramCheck() {
    SNS_TRACE_CALL0(paramCheck);
    u32 nParamSchemeStartTime = 0;
    u32 nParamSchemeEndTime = 0;
    if (!getDailyWindow(static_cast<u32>(m_nCurScheme.load()), nParamSchemeStartTime,
                        nParamSchemeEndTime)) {
        SNS_DBG("failed!!!! m_nCurScheme(%d) m_nKeyValSum(%d) holds no time window\n",
                static_cast<int>(m_nCurScheme), m_nKeyValSum);
        return WINDOW_START_INVALID;
    }
    int nRet = checkDailyWindow(nParamSchemeStartTime, nParamSchemeEndTime);
    if (WINDOW_START_INVALID == nRet)
        SNS_DBG("failed!!!! nParamSchemeStartTime(%d)\n", nParamSchemeStartTime);
    else if (WINDOW_END_INVALID == nRet)
        SNS_DBG("failed!!!! nParamSchemeEndTime(%d)\n", nParamSchemeEndTime);
    else if (WINDOW_EMPTY == nRet)
        SNS_DBG("failed!!!! nParamSchemeStartTime(%d) nParamSchemeEndTime(%d)\n", nParamSchemeStartTime,
                nParamSchemeEndTime);
    return nRet;
}
