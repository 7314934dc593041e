// Layout of the records exchanged with the ISP: the library and the ISP agree
// on these sizes and offsets on every target (also 32-bit ARM).
#include <stddef.h>

#include <gtest/gtest.h>

#include "platform/ia_ioctrl.h"

// Pins the binary layout of the ISP records and the numbers of its options and commands to literal
// values. A changed field type, order or padding, or a renumbered enum, fails here even when the
// code still compiles.
TEST(IspRecords, SizesMatchTheIspInterface) {
    EXPECT_EQ(68u, sizeof(ia_dynamic_params_cmds_st));
    // 20 bytes before the items plus 64 items of 4 bytes make 276.
    EXPECT_EQ(276u, sizeof(ia_dynamic_params_attr_st));
    EXPECT_EQ(12u, sizeof(dn_thr_st));
    EXPECT_EQ(16u, sizeof(dn_time_st));
    EXPECT_EQ(16u, sizeof(sensor_check_st));
    // The compiler chooses an enum's size, and some ARM settings shrink small enums.
    EXPECT_EQ(4u, sizeof(ia_cmd_e));
}

TEST(IspRecords, OffsetsMatchTheIspInterface) {
    EXPECT_EQ(0u, offsetof(ia_dynamic_params_cmds_st, cmd_cnt));
    EXPECT_EQ(4u, offsetof(ia_dynamic_params_cmds_st, cmd_list));
    EXPECT_EQ(0u, offsetof(ia_dynamic_params_attr_st, type));
    EXPECT_EQ(4u, offsetof(ia_dynamic_params_attr_st, def_val));
    // def_val starts at 4, so the 12 bytes from there up to items_cnt must keep their size.
    EXPECT_EQ(16u, offsetof(ia_dynamic_params_attr_st, items_cnt));
    EXPECT_EQ(20u, offsetof(ia_dynamic_params_attr_st, item));
    EXPECT_EQ(0u, offsetof(dn_thr_st, d2n_thr));
    EXPECT_EQ(4u, offsetof(dn_thr_st, n2d_thr));
    EXPECT_EQ(8u, offsetof(dn_thr_st, dn_sensitivity));
    EXPECT_EQ(0u, offsetof(dn_time_st, d2n_hour));
    EXPECT_EQ(4u, offsetof(dn_time_st, d2n_min));
    EXPECT_EQ(8u, offsetof(dn_time_st, n2d_hour));
    EXPECT_EQ(12u, offsetof(dn_time_st, n2d_min));
    EXPECT_EQ(0u, offsetof(sensor_check_st, arg));
    EXPECT_EQ(12u, offsetof(sensor_check_st, result));
}

// The options run from 0 to 4 without a gap, which the null-data loop in IspOptions relies on.
TEST(IspRecords, OptionAndCommandNumbers) {
    EXPECT_EQ(0, IA_CMD_OPT_SET);
    EXPECT_EQ(1, IA_CMD_OPT_GET);
    EXPECT_EQ(2, IA_CMD_OPT_GET_PARAM_RNAGE);
    EXPECT_EQ(3, IA_CMD_OPT_CORRECT_PARAM);
    EXPECT_EQ(4, IA_CMD_OPT_GET_EXEC_STATUS);
    EXPECT_EQ(4112, IA_CMD_DYNAMIC_PARAMS_CMDS_GET);
    EXPECT_EQ(2816, IA_CMD_SENSOR_CHECK);
    EXPECT_EQ(153, IA_CMD_DN_STATE);
    EXPECT_EQ(1648, IA_CMD_AF_STATISTIC);
    EXPECT_EQ(2496, IA_CMD_CAMERA_VERSION);
    EXPECT_EQ(50, IA_CAMERA_VERSION_LEN);
}
