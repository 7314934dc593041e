// A planted change for the retrace's tests: linked into a build of the
// library with -Wl,--wrap=ia_ioctrl_v2, it stands between the library and
// the ISP and changes what the library does there, as a faulty build would.
//   TORVANE_PLANTED_VALUE: every set of the brightness (command 34) reaches
//     the ISP with a value one higher, so the library sends another value;
//   TORVANE_PLANTED_LATE: each read of the day/night state (command 153)
//     gives the library the state of the read before, so a scheme switch
//     comes one pass late.
#include <stdint.h>
#include <string.h>

#include "platform/ia_ioctrl.h"

extern "C" int32_t __real_ia_ioctrl_v2(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data);

extern "C" int32_t __wrap_ia_ioctrl_v2(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
#if defined(TORVANE_PLANTED_VALUE)
    if (cmd == 34 && opt == IA_CMD_OPT_SET && data != NULL) {
        int32_t value = 0;
        memcpy(&value, data, sizeof(value));
        ++value;
        memcpy(data, &value, sizeof(value));
    }
    return __real_ia_ioctrl_v2(channel, cmd, opt, data);
#elif defined(TORVANE_PLANTED_LATE)
    static int32_t s_previous[8];
    int32_t status = __real_ia_ioctrl_v2(channel, cmd, opt, data);
    if (cmd == IA_CMD_DN_STATE && opt == IA_CMD_OPT_GET && data != NULL && channel >= 0 && channel < 8) {
        int32_t now = 0;
        memcpy(&now, data, sizeof(now));
        memcpy(data, &s_previous[channel], sizeof(now));
        s_previous[channel] = now;
    }
    return status;
#else
#error "choose the planted change"
#endif
}
