// Parameter storage: whole-file helpers, the version file, the process-wide
// beaway flag and the binary scheme files (raw arrays of KeyVal records).
//
// Files are written through StagedFile: the new content is complete on the
// device before it replaces the old file, so a failed write or a power cut
// leaves the previous file whole. They are read through RegularFile: a name
// that does not hold a regular file reads as a missing one.
#include "storage/SensorFile.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ThermalChannel.h"
#include "diag/SensorDebug.h"
#include "storage/RegularFile.h"
#include "storage/StagedFile.h"

bool g_bShoWBeawayFalg = true;

namespace {

const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
const char kSchemeFilePattern[] = "/mnt/mtd/code/config_file/sensor%d.cfg";
const char kThermalSchemeFilePattern[] = "/mnt/mtd/code/config_file/sensor-thermal%d.cfg";

// A whole file moves in one read or write, whose count is an int.
bool isTransferLength(INT64 file_len) { return 0 <= file_len && file_len <= INT_MAX; }

}  // namespace

INT64 getFileLen(const char* file_name) {
    RegularFile file;
    SNS_ASSERT_MSG(file.open(file_name), "file_name(%s)", file_name);
    return file.getLength();
}

int loadFromFile(const char* file_name, char* data, INT64 file_len) {
    SNS_DBG_C(0, 37, "open file:%s\n", file_name);
    // A negative length (the length of a missing file) would become a huge
    // read count.
    if (!isTransferLength(file_len)) return -1;
    RegularFile file;
    if (!file.open(file_name)) return -1;
    int nSize = file.read(data, static_cast<u32>(file_len));
    if (static_cast<INT64>(nSize) != file_len) return -1;
    file.close();
    return nSize;
}

int saveToFile(char* file_name, char* data, INT64 file_len) {
    // A length the write's count cannot hold (a negative one would become a
    // request of about 4 GiB, copied from past the caller's data) is refused
    // before anything is written.
    SNS_ASSERT_MSG(isTransferLength(file_len), "file_name(%s) file_len(%lld)\n", file_name,
                   static_cast<long long>(file_len));
    if (!isTransferLength(file_len)) return -1;
    StagedFile file;
    SNS_ASSERT_MSG(file.open(file_name, KyFile::modeWrite | KyFile::modeTruncate),
                   "file_name(%s)\n", file_name);
    int nSize = -1;
    SNS_ASSERT_MSG(file_len == (nSize=file.write(data, file_len)), "file_len(%d)\n",
                   static_cast<int>(file_len));
    if (file_len != nSize) return nSize;
    // The new content replaces the file only once it is on the device; a
    // content that never got there is reported.
    bool bReplaced = file.commit();
    SNS_ASSERT_MSG(bReplaced, "file_name(%s)\n", file_name);
    return bReplaced ? nSize : -1;
}

int getVersion(u32* version) {
    u32 nVersion = 0;
    if (loadFromFile(kVersionFile, reinterpret_cast<char*>(&nVersion), sizeof(nVersion)) <= 0)
        return -1;
    *version = nVersion;
    return 0;
}

int setVersion(u32 version) {
    u32 nVersion = version;
    return saveToFile(const_cast<char*>(kVersionFile), reinterpret_cast<char*>(&nVersion),
                      sizeof(nVersion)) > 0 ? 0 : -1;
}

// Shared by every controller; single-byte atomic accesses keep it race-free.
void setshowBeawayFalg(bool show) { __atomic_store_n(&g_bShoWBeawayFalg, show, __ATOMIC_RELAXED); }
bool getshowBeawayFalg() { return __atomic_load_n(&g_bShoWBeawayFalg, __ATOMIC_RELAXED); }

int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum) {
    RegularFile file;
    SNS_ASSERT_MSG(file.open(file_name), "file_name(%s)\n", file_name);
    // Read aside first: a file cut inside a record must not leave half of
    // that record over the row's value.
    const size_t nWanted = sizeof(KeyVal) * p_nKeyValNum;
    KeyVal* pRead = static_cast<KeyVal*>(malloc(nWanted ? nWanted : 1));
    int nRead = pRead ? file.read(pRead, static_cast<u32>(nWanted)) : -1;
    size_t nSize = static_cast<size_t>(nRead);
    if (nRead > 0) memcpy(p_pKeyval, pRead, nSize - nSize % sizeof(KeyVal));
    free(pRead);
    SNS_ASSERT_MSG(nSize == sizeof(KeyVal)*p_nKeyValNum,
                   "file_name(%s) nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", file_name,
                   static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)),
                   static_cast<int>(p_nKeyValNum));
    file.close();
    return SNS_SUCCESS;
}

int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum) {
    StagedFile file;
    SNS_ASSERT_MSG(file.open(file_name, KyFile::modeWrite | KyFile::modeTruncate),
                   "file_name(%s)\n", file_name);
    size_t nSize = static_cast<size_t>(file.write(p_pKeyval, sizeof(KeyVal) * p_nKeyValSum));
    SNS_ASSERT_MSG(nSize == sizeof(KeyVal)*p_nKeyValSum,
                   "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", static_cast<int>(nSize),
                   static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValSum));
    if (nSize != sizeof(KeyVal) * p_nKeyValSum) return SENSOR_SAVE_FAILED;
    bool bStored = file.commit();
    SNS_ASSERT_MSG(bStored, "file_name(%s)\n", file_name);
    return bStored ? SNS_SUCCESS : SENSOR_SAVE_FAILED;
}

void formatSchemeFile(int cameraId, int scheme, char* name, size_t size) {
    snprintf(name, size, isThermalChannel(cameraId) ? kThermalSchemeFilePattern : kSchemeFilePattern,
             scheme);
}
