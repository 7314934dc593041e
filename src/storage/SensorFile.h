// Parameter storage: whole-file helpers, the version file, the process-wide
// beaway flag and the binary scheme files.
//
// Every write replaces the file as a whole (see storage/StagedFile.h): a
// failed or interrupted write leaves the previous content in place.
#ifndef TORVANE_STORAGE_SENSORFILE_H
#define TORVANE_STORAGE_SENSORFILE_H

#include "diag/export.h"
#include "keyval/KeyVal.h"

extern "C" TORVANE_API bool g_bShoWBeawayFalg;  // beaway offered; initially true

// Length of the file in bytes; -1 (after an assertion report) when it cannot
// be opened.
TORVANE_API INT64 getFileLen(const char* file_name);
// Reads the first file_len bytes of the file into data (not terminated).
// file_len when they were all read; -1 when the file cannot be opened, is
// shorter, or file_len is negative.
TORVANE_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
// Replaces the file by file_len bytes of data. The count written (file_len on
// success); a short or negative count, or -1 when the content could not be
// stored on the device, means the old file is unchanged.
TORVANE_API int saveToFile(char* file_name, char* data, INT64 file_len);
// The parameter-format version file: one u32 in the machine's byte order.
// 0 on success, -1 on failure (the destination is then not written).
TORVANE_API int getVersion(u32* version);
TORVANE_API int setVersion(u32 version);
TORVANE_API void setshowBeawayFalg(bool show);
TORVANE_API bool getshowBeawayFalg();

// Scheme files: p_nKeyValNum (p_nKeyValSum) raw 8-byte records, no header.
// Failures are reported by assertions only; both return SNS_SUCCESS. A short
// file overwrites only the whole records it holds (a trailing part of a
// record is ignored).
TORVANE_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
TORVANE_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);

#endif
