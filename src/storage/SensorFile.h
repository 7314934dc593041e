// Parameter storage: whole-file helpers, the version file, the process-wide
// beaway flag and the binary scheme files.
#ifndef TORVANE_STORAGE_SENSORFILE_H
#define TORVANE_STORAGE_SENSORFILE_H

#include "diag/export.h"
#include "keyval/KeyVal.h"

extern "C" TORVANE_API bool g_bShoWBeawayFalg;  // beaway offered; initially true

TORVANE_API INT64 getFileLen(const char* file_name);
TORVANE_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
TORVANE_API int saveToFile(char* file_name, char* data, INT64 file_len);
TORVANE_API int getVersion(u32* version);
TORVANE_API int setVersion(u32 version);
TORVANE_API void setshowBeawayFalg(bool show);
TORVANE_API bool getshowBeawayFalg();

TORVANE_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
TORVANE_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);

#endif
