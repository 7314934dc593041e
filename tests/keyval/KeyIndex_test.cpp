// KeyIndex: each key at its first position, absent keys and an empty index
// told apart, and every key of a crowded table found.
#include <vector>

#include <gtest/gtest.h>

#include "keyval/KeyIndex.h"
#include "keyval/KeyVal.h"

namespace {

TEST(KeyIndex, FindsTheFirstPositionOfEachKey) {
    const std::vector<KeyVal> rows = {{34, 0}, {8000, 0}, {34, 1}, {0, 0}, {0xFFFFFFFFu, 0}, {8000, 2}};
    KeyIndex index;
    EXPECT_EQ(KeyIndex::npos, index.find(34));  // nothing indexed yet
    index.build(rows.data(), static_cast<u32>(rows.size()));
    struct Case {
        u32 key, pos;
    };
    const Case cases[] = {{34, 0}, {8000, 1}, {0, 3}, {0xFFFFFFFFu, 4}, {12, KeyIndex::npos}, {35, KeyIndex::npos}};
    for (const Case& k : cases) EXPECT_EQ(k.pos, index.find(k.key)) << "key " << k.key;
    index.clear();
    EXPECT_EQ(KeyIndex::npos, index.find(34));
}

// Keys that share their hash slots (multiples of a large power of two) and
// a table rebuilt over another list.
TEST(KeyIndex, FindsEveryKeyOfACrowdedTable) {
    std::vector<KeyVal> rows;
    for (u32 i = 0; i < 300; ++i) rows.push_back({i << 20, 0});
    KeyIndex index;
    index.build(rows.data(), static_cast<u32>(rows.size()));
    for (u32 i = 0; i < rows.size(); ++i) ASSERT_EQ(i, index.find(rows[i].key));
    EXPECT_EQ(KeyIndex::npos, index.find(1));

    const std::vector<KeyVal> few = {{7, 0}};
    index.build(few.data(), 1);
    EXPECT_EQ(0u, index.find(7));
    EXPECT_EQ(KeyIndex::npos, index.find(0));
}

}  // namespace
