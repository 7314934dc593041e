// KeyList: torvane keys, the library's key table as text (name, key,
// command, handler), in the table's order.
#ifndef TORVANE_TOOLS_COMMON_KEYLIST_H
#define TORVANE_TOOLS_COMMON_KEYLIST_H

#include <ostream>

enum class KeyListFormat { Table, Csv };

// Writes the table; returns the exit status (0).
int runKeyList(KeyListFormat format, std::ostream& out);

#endif
