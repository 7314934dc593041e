/// @file
/// keycmd: one row of the key-command table, binding a parameter key to an ISP
/// command and to the controller's member function that applies it.
///
/// Locking: copyKeyCmdTable fills the caller's rows only; no lock, safe
/// from anywhere.
#ifndef TORVANE_CONTROLLER_KEYCMD_H
#define TORVANE_CONTROLLER_KEYCMD_H

#include "diag/export.h"
#include "platform/types.h"

class ISensorController;

/// A key handler: (ISP command, option, address of the value) -> status.
typedef int (ISensorController::*KeyHandler)(u32 cmd, u32 dir, void* data);

enum { KEY_NAME_LEN = 32, HANDLER_NAME_LEN = 64 };

/// One row of the key-command table.
struct keycmd {
    u32 key;                               ///< the parameter key
    u32 ia_cmd;                            ///< 0 in rows without handler
    KeyHandler handler;                    ///< null in rows without handler
    char key_name[KEY_NAME_LEN];           ///< "KEY_..."
    char handler_name[HANDLER_NAME_LEN];   ///< "&ISensorController::..." or "NULL"
};

/// The key-command table as the controller builds it, for tools that show keys
/// by name: fills up to capacity rows and returns the number of rows the table
/// has (138), so a caller can size its buffer with a first call of capacity 0.
TORVANE_API u32 copyKeyCmdTable(keycmd* rows, u32 capacity);

/// @cond internal
// The ISP command that the table gives `key`, the one its handler receives
// (KEY_IRIS_UP's is 83): what the lens controls send on their direct path.
// 0 for a key the table lacks or holds without a command. Not exported.
u32 keyCmdOf(u32 key);
/// @endcond

#endif
