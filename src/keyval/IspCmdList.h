/// @file
/// IspCmdList: the ISP's list of run-time listed commands
/// (ia_dynamic_params_cmds_st) as every reader of the library takes it. A
/// list whose read failed may be half written, so it names no command; a
/// count beyond the list's capacity is cut to it.
///
/// Readers zero the list, read it and assert on the status with the clearing
/// as the assertion's detail argument, which is evaluated only when the read
/// failed (its detail line stays empty):
/// @verbatim
///   SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(..., (void*)(&dnaCmdList)), "%s",
///                  clearUndeliveredCmdList(dnaCmdList));
/// @endverbatim
///
/// Locking: pure functions of their argument; no lock.
#ifndef TORVANE_KEYVAL_ISPCMDLIST_H
#define TORVANE_KEYVAL_ISPCMDLIST_H

#include "platform/ia_ioctrl.h"

/// Zeroes a list the ISP did not deliver; returns "" (an empty detail text).
const char* clearUndeliveredCmdList(ia_dynamic_params_cmds_st& list);

/// The number of commands the list names: cmd_cnt, at most the capacity.
u32 cmdListCount(const ia_dynamic_params_cmds_st& list);

#endif
