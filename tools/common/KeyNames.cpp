// KeyNames: the key table copied from the library through copyKeyCmdTable.
#include "common/KeyNames.h"

#include <errno.h>
#include <stdlib.h>
#include <strings.h>

#include "controller/keycmd.h"

// Copies the library's key rows once, on first use, and lets the look-ups by number and by name
// scan that copy in table order, the first match winning. The table never changes afterwards, so
// the pointers handed out stay valid while the program runs.
const std::vector<KeyInfo>& keyTable() {
    static const std::vector<KeyInfo> table = []() {
        // The first call, given no buffer, supplies the row count for the second, which fills the
        // rows.
        std::vector<keycmd> rows(copyKeyCmdTable(NULL, 0));
        rows.resize(copyKeyCmdTable(rows.data(), rows.size()));
        std::vector<KeyInfo> infos;
        for (size_t i = 0; i < rows.size(); ++i) {
            KeyInfo info;
            info.key = rows[i].key;
            info.ia_cmd = rows[i].ia_cmd;
            info.name = rows[i].key_name;
            info.handler = rows[i].handler_name;
            infos.push_back(info);
        }
        return infos;
    }();
    return table;
}

const KeyInfo* findKey(u32 key) {
    for (const KeyInfo& info : keyTable())
        if (info.key == key) return &info;
    return NULL;
}

const KeyInfo* findKeyByName(const std::string& name) {
    for (const KeyInfo& info : keyTable())
        if (strcasecmp(info.name.c_str(), name.c_str()) == 0) return &info;
    return NULL;
}

bool parseKeyToken(const std::string& token, u32& key, std::string* error) {
    // Without this test an empty token would pass the digit test below and read as key 0.
    if (token.empty()) {
        if (error) *error = "missing key: give a key number or a name such as KEY_BRIGHTNESS";
        return false;
    }
    if (token.find_first_not_of("0123456789") == std::string::npos) {
        // strtoull sets errno on overflow but does not clear it on success, so an old value must
        // go first.
        errno = 0;
        unsigned long long n = strtoull(token.c_str(), NULL, 10);
        if (errno == 0 && n <= 0xffffffffULL) {
            key = static_cast<u32>(n);
            return true;
        }
        if (error) *error = "key number " + token + " is out of range";
        return false;
    }
    const KeyInfo* info = findKeyByName(token);
    if (info == NULL) {
        if (error) *error = "unknown key name " + token + " (torvane keys lists them)";
        return false;
    }
    key = info->key;
    return true;
}

std::string keyName(u32 key) {
    const KeyInfo* info = findKey(key);
    return info ? info->name : "?";
}
