// KeyNames: the library's key table as the tools show it, and the reading of
// a key given by number or by name ("34", "KEY_BRIGHTNESS").
#ifndef TORVANE_TOOLS_COMMON_KEYNAMES_H
#define TORVANE_TOOLS_COMMON_KEYNAMES_H

#include <string>
#include <vector>

#include "platform/types.h"

struct KeyInfo {
    u32 key;
    u32 ia_cmd;           // 0 for keys without handler
    std::string name;     // "KEY_BRIGHTNESS"
    std::string handler;  // "&ISensorController::doIaCmd" or "NULL"
};

// The 138 rows, in table order, copied once from the library.
const std::vector<KeyInfo>& keyTable();

// The row of key, or NULL when the table has no such key.
const KeyInfo* findKey(u32 key);

// The row named name (exact match, case-insensitive), or NULL.
const KeyInfo* findKeyByName(const std::string& name);

// Reads a key given as a decimal number or as a key name. A number need not
// be in the table (the library decides what to do with it); a name must be.
// On failure returns false with a one-line reason in *error.
bool parseKeyToken(const std::string& token, u32& key, std::string* error);

// The key's name, or "?" when the table has no such key.
std::string keyName(u32 key);

#endif
