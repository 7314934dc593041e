/// @file
/// Parameter storage: whole-file helpers, the version file, the process-wide
/// beaway flag and the binary scheme files.
///
/// Every write replaces the file as a whole (see storage/StagedFile.h): a
/// failed or interrupted write leaves the previous content in place. Every
/// read takes only a regular file (storage/RegularFile.h): a FIFO, a folder
/// or a device at a name reads as a missing file, and no open ever waits.
///
/// Locking: none of these takes a controller's lock, and all are safe from
/// the video module's callback. Writes through them are serialised within the
/// process (one staged write at a time), so two writers of one file never
/// share its temporary; reads are not serialised with writes.
#ifndef TORVANE_STORAGE_SENSORFILE_H
#define TORVANE_STORAGE_SENSORFILE_H

#include <stddef.h>

#include "diag/export.h"
#include "keyval/KeyVal.h"

extern "C" TORVANE_API bool g_bShoWBeawayFalg;  ///< beaway offered; initially true

/// Length of the file in bytes; -1 (after an assertion report) when it cannot
/// be opened or is not a regular file.
TORVANE_API INT64 getFileLen(const char* file_name);
/// Reads the first file_len bytes of the file into data (not terminated).
/// file_len when they were all read; -1 when the file cannot be opened, is
/// not a regular file, is shorter, or file_len is negative or above INT_MAX.
TORVANE_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
/// Replaces the file by file_len bytes of data. The count written (file_len on
/// success, the file and its folder entry then on the device). A short count
/// means the old file is unchanged; -1 that file_len is negative or above
/// INT_MAX (refused, nothing written, an assertion report), or that the
/// content could not be stored: the old file is then unchanged, or, when only
/// the folder could not be flushed after the replacement, may come back
/// after a power cut.
TORVANE_API int saveToFile(char* file_name, char* data, INT64 file_len);

/// The parameter-format version this library writes; start-up removes every
/// scheme file when the version file holds another.
enum { SENSOR_PARAM_VERSION = 8 };

/// The status of a scheme file save that failed (keyValToFile, and so the
/// controller's flush).
enum { SENSOR_SAVE_FAILED = -1 };

/// The parameter-format version file: one u32 in the machine's byte order.
/// Reads it into *version: 0 on success, -1 on failure (*version is then not
/// written).
TORVANE_API int getVersion(u32* version);
/// Replaces the version file by `version`: 0 on success, -1 on failure (the
/// old file is then unchanged).
TORVANE_API int setVersion(u32 version);
/// Stores the process-wide beaway offer (g_bShoWBeawayFalg), shared by every
/// controller.
TORVANE_API void setshowBeawayFalg(bool show);
/// The process-wide beaway offer (g_bShoWBeawayFalg).
TORVANE_API bool getshowBeawayFalg();

/// Scheme files are p_nKeyValNum raw 8-byte records, no header. Reads the
/// file over p_pKeyval: a short file overwrites only the whole records it
/// holds (a trailing part of a record is ignored), a missing one nothing.
/// Failures are reported by assertions only; returns SNS_SUCCESS.
TORVANE_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
/// Replaces the scheme file by the p_nKeyValSum records of p_pKeyval.
/// SNS_SUCCESS when the file and its folder entry are on the device;
/// SENSOR_SAVE_FAILED, after an assertion report, when the save failed (the
/// old file then stays whole, or, when only the folder could not be flushed,
/// may come back after a power cut).
TORVANE_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);

/// The scheme file of scheme `scheme` for camera id cameraId (the thermal
/// pattern on camera 2), into name of size bytes.
TORVANE_API void formatSchemeFile(int cameraId, int scheme, char* name, size_t size);

#endif
