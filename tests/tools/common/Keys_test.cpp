// torvane keys: every row of the library's table, in order, in both formats.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/KeyList.h"

namespace {

// Runs runKeyList into string streams and splits the output into lines to compare. The CSV is
// checked against literal rows, then serves as the reference for the aligned table, so both must
// list the same rows in the same order.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TEST(Keys, CsvListsEveryRowInTableOrder) {
    std::ostringstream out;
    ASSERT_EQ(0, runKeyList(KeyListFormat::Csv, out));
    std::vector<std::string> rows = lines(out.str());
    ASSERT_EQ(1u + 138u, rows.size());
    EXPECT_EQ("name,key,command,handler", rows[0]);
    // Row 0 is the heading, so table row n is found at 1 + n.
    EXPECT_EQ("KEY_BRIGHTNESS,34,34,doIaCmd", rows[1]);
    // Key and command differ; rows without handler; the last row.
    EXPECT_EQ("KEY_IRIS_UP,17,83,doIaCmd_User", rows[1 + 14]);
    EXPECT_EQ("KEY_WHITE_SWITCH,170,168,doIaCmd", rows[1 + 29]);
    EXPECT_EQ("KEY_SCHEME_MODE,8000,-,-", rows[1 + 74]);
    EXPECT_EQ("KEY_PANO_OFFSETY_4,9406,9406,doIaCmd_PanoTuning", rows[1 + 137]);
}

TEST(Keys, TableShowsTheCsvRowsInAlignedColumns) {
    std::ostringstream csv, table;
    ASSERT_EQ(0, runKeyList(KeyListFormat::Csv, csv));
    ASSERT_EQ(0, runKeyList(KeyListFormat::Table, table));
    std::vector<std::string> csvRows = lines(csv.str()), rows = lines(table.str());
    ASSERT_EQ(csvRows.size(), rows.size());
    // The heading fixes where the last column starts in every row.
    const size_t handlerColumn = rows[0].find("handler");
    ASSERT_NE(std::string::npos, handlerColumn);
    for (size_t i = 1; i < rows.size(); ++i) {
        std::istringstream fields(csvRows[i]);
        std::string name, key, command, handler;
        std::getline(fields, name, ',');
        std::getline(fields, key, ',');
        std::getline(fields, command, ',');
        std::getline(fields, handler, ',');
        EXPECT_EQ(0u, rows[i].find(name + " ")) << rows[i];
        EXPECT_EQ(handler, rows[i].substr(handlerColumn)) << rows[i];
        EXPECT_NE(std::string::npos, rows[i].find(" " + key + " ")) << rows[i];
        // The command must end two spaces before the handler column. For command 34 the slice
        // starts 5 characters before that column, is 5 long and must read " 34  ", which shows the
        // numbers are right-aligned.
        EXPECT_EQ(" " + command + "  ", rows[i].substr(handlerColumn - command.size() - 3, command.size() + 3)) << rows[i];
    }
}

}  // namespace
