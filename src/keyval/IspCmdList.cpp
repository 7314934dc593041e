// IspCmdList: the rules by which a command list from the ISP is read.
#include "keyval/IspCmdList.h"

#include <string.h>

const char* clearUndeliveredCmdList(ia_dynamic_params_cmds_st& list) {
    memset(&list, 0, sizeof(list));
    return "";
}

u32 cmdListCount(const ia_dynamic_params_cmds_st& list) {
    const u32 nMax = IA_DYNAMIC_CMDS_MAX;
    return list.cmd_cnt < nMax ? list.cmd_cnt : nMax;
}
