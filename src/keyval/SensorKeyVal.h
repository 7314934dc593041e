// Pair text "(key,value)(key,value)..." and the correction of a parameter row
// to the values the ISP accepts.
#ifndef TORVANE_KEYVAL_SENSORKEYVAL_H
#define TORVANE_KEYVAL_SENSORKEYVAL_H

#include <string>

#include "diag/export.h"
#include "keyval/KeyVal.h"

// Appends "(%d,%d)" for each record.
TORVANE_API void keyval_st2str(std::string& text, KeyVal* records, u32 count);

// Reads every group of text into records; *count is the number stored. The
// destination must hold one record per "(" of the text.
TORVANE_API void keyval_str2st(const std::string& text, KeyVal* records, u32* count);

// Corrects the row's values of the ISP's dynamic commands in place; SNS_SUCCESS.
TORVANE_API int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count);

#endif
