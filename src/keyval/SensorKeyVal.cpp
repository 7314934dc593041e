// Pair text and value correction: converts between "(key,value)" texts and
// KeyVal arrays, and lets the ISP correct a row's run-time listed values.
#include "keyval/SensorKeyVal.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "diag/SensorDebug.h"
#include "diag/Trace.h"
#include "keyval/IspCmdList.h"
#include "platform/ia_ioctrl.h"

namespace {

// Reads one number at p as "%d" does (blanks, an optional sign, at least one
// digit) and moves p past it. False, with p and out unchanged, when no digit
// follows. A number beyond 32 bits gives the nearest 32-bit limit, so the
// reading is defined for every text.
// The decimal digits are the same in every locale; the blanks are the
// locale's, and a digit is never one.
inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool scanInt(const char*& p, int32_t& out) {
    const char* s = p;
    while (!isDecimalDigit(*s) && isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = (*s == '-');
    if (*s == '-' || *s == '+') ++s;
    if (!isDecimalDigit(*s)) return false;

    const int64_t kLimit = static_cast<int64_t>(INT32_MAX) + 1;  // |INT32_MIN|
    int64_t magnitude = 0;
    for (; isDecimalDigit(*s); ++s) {
        if (magnitude < kLimit) magnitude = magnitude * 10 + (*s - '0');
    }
    if (magnitude > kLimit) magnitude = kLimit;
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) signedValue = INT32_MAX;
    out = static_cast<int32_t>(signedValue);
    p = s;
    return true;
}

// Scans one group, p just after its "(", as "(%d,%d)": the scan stops at the
// first character that does not fit, and a number not read keeps its
// variable. The group's ")" ends every number, so nothing beyond it is read.
void scanGroup(const char* p, int32_t& key, int32_t& value) {
    if (!scanInt(p, key)) return;
    if (*p != ',') return;
    ++p;
    scanInt(p, value);
}

// Reads the groups of text, storing at most capacity of them; returns the
// number of groups beyond the capacity.
u32 scanPairs(const std::string& text, KeyVal* records, u32 capacity, u32* count) {
    *count = 0;
    int32_t key = 0;
    int32_t value = 0;
    u32 refused = 0;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type open = text.find('(', pos);
        if (open == std::string::npos || open + 1 == text.size()) break;
        std::string::size_type close = text.find(')', open + 1);
        if (close == std::string::npos) break;
        scanGroup(text.c_str() + open + 1, key, value);
        if (*count < capacity) {
            records[*count].key = static_cast<u32>(key);
            records[*count].value = value;
            ++*count;
        } else {
            ++refused;
        }
        pos = close + 1;
    }
    return refused;
}

// "00" to "99": two digits per division.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Number of decimal digits of magnitude.
int decimalDigits(u32 m) {
    if (m < 100000) return m < 100 ? (m < 10 ? 1 : 2) : (m < 1000 ? 3 : (m < 10000 ? 4 : 5));
    if (m < 10000000) return m < 1000000 ? 6 : 7;
    return m < 100000000 ? 8 : (m < 1000000000 ? 9 : 10);
}

// Writes value in decimal at p, as "%d" does; returns the end.
char* putDecimal(char* p, int32_t value) {
    u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
    if (value < 0) *p++ = '-';
    char* end = p + decimalDigits(magnitude);
    char* q = end;
    while (magnitude >= 100) {
        const char* pair = kDigitPairs + 2 * (magnitude % 100);
        magnitude /= 100;
        *--q = pair[1];
        *--q = pair[0];
    }
    if (magnitude >= 10) {
        *--q = kDigitPairs[2 * magnitude + 1];
        *--q = kDigitPairs[2 * magnitude];
    } else {
        *--q = static_cast<char>('0' + magnitude);
    }
    return end;
}

// Room for the longest group, "(" two 11-character numbers "," and ")": 25.
const size_t kGroupMax = 32;
// Groups are gathered in a buffer of this size and appended to the text
// together.
const size_t kGroupBuffer = 1024;

}  // namespace

void keyval_st2str(std::string& text, KeyVal* records, u32 count) {
    // Formatted by hand: a row of keys is dumped as a whole, and printf's
    // format interpretation was most of its cost.
    char buffer[kGroupBuffer];
    char* p = buffer;
    for (u32 i = 0; i < count; ++i) {
        if (p + kGroupMax > buffer + sizeof(buffer)) {
            text.append(buffer, static_cast<size_t>(p - buffer));
            p = buffer;
        }
        *p++ = '(';
        p = putDecimal(p, static_cast<int32_t>(records[i].key));
        *p++ = ',';
        p = putDecimal(p, records[i].value);
        *p++ = ')';
    }
    text.append(buffer, static_cast<size_t>(p - buffer));
}

int32_t keyval_number(const char* text) {
    int32_t value = 0;
    scanInt(text, value);
    return value;
}

void keyval_str2st(const std::string& text, KeyVal* records, u32* count) {
    scanPairs(text, records, UINT32_MAX, count);
}

u32 keyval_str2st_bounded(const std::string& text, KeyVal* records, u32 capacity, u32* count) {
    u32 nRefused = scanPairs(text, records, capacity, count);
    SNS_ASSERT_MSG(0 == nRefused, "%u pairs beyond the capacity of %u refused\n", nRefused,
                   capacity);
    return nRefused;
}

int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count) {
    SNS_ASSERT(NULL != p_pKeyval);
    if (NULL == p_pKeyval) return -1;

    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET,
                                               IA_CMD_OPT_GET, (void*)(&dnaCmdList)),
                   "%s", clearUndeliveredCmdList(dnaCmdList));

    u32 listed = cmdListCount(dnaCmdList);
    for (u32 c = 0; c < listed; ++c) {
        int index = -1;
        for (u32 i = 0; i < count && index == -1; ++i) {
            if (p_pKeyval[i].key == dnaCmdList.cmd_list[c]) index = static_cast<int>(i);
        }
        SNS_ASSERT(-1 != index);
        if (-1 == index) continue;

        SNS_DBG("before correct: (%d,%d)\n", p_pKeyval[index].key, p_pKeyval[index].value);
        SNS_ASSERT(SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key,
                                               IA_CMD_OPT_CORRECT_PARAM, &p_pKeyval[index].value));
        SNS_PRINT(0, 0, "after correct: (%d,%d)\n", p_pKeyval[index].key, p_pKeyval[index].value);
    }
    return SNS_SUCCESS;
}
