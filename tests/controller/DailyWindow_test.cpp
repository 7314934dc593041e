// Daily window of a row: read by position, checked as flush checks it.
#include <gtest/gtest.h>

#include <vector>

#include "controller/DailyWindow.h"

namespace {

std::vector<KeyVal> row(int32_t startHour, int32_t startMin, int32_t endHour, int32_t endMin) {
    return {{8000, 1}, {8001, startHour}, {8002, startMin}, {8003, endHour}, {8004, endMin}, {34, 50}};
}

TEST(DailyWindow, RowsAreCheckedByPosition) {
    struct Case { std::vector<KeyVal> r; int expected; };
    const Case cases[] = {
        {row(8, 0, 18, 0), WINDOW_VALID},       {row(18, 0, 8, 0), WINDOW_EMPTY},
        {row(8, 0, 8, 0), WINDOW_EMPTY},        {row(25, 0, 26, 0), WINDOW_START_INVALID},
        {row(8, 0, 24, 0), WINDOW_VALID},       {row(8, 0, 24, 1), WINDOW_END_INVALID},
        {row(-1, 0, 18, 0), WINDOW_START_INVALID}, {row(7, 30, 7, 31), WINDOW_VALID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, checkDailyWindow(c.r.data(), static_cast<u32>(c.r.size())))
            << c.r[1].value << ":" << c.r[2].value << "-" << c.r[3].value << ":" << c.r[4].value;

    // The keys do not matter, only the positions; a row of four records has no window.
    std::vector<KeyVal> other = {{34, 0}, {35, 6}, {36, 0}, {37, 9}, {38, 0}};
    EXPECT_EQ(WINDOW_VALID, checkDailyWindow(other.data(), 5));
    EXPECT_EQ(WINDOW_START_INVALID, checkDailyWindow(other.data(), 4));
    u32 start = 0, end = 0;
    ASSERT_TRUE(getRowDailyWindow(other.data(), 5, start, end));
    EXPECT_EQ(600u, start);
    EXPECT_EQ(900u, end);
}

}  // namespace
