// The fields and values the diversity rules test, read as the library reads
// them, and the detail text of a variant written so the library reads the
// value meant.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "files/DiversityFields.h"

namespace {

const std::string kDevices = std::string(TORVANE_SOURCE_DIR) + "/device/";
const char kDiversityFolder[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/";

std::vector<DiversityField> fieldsOf(const std::string& device, const std::vector<std::string>& documents,
                                     const std::string& detail) {
    std::vector<DiversityField> fields;
    for (const std::string& name : documents) {
        const std::string path = kDevices + device + kDiversityFolder + name;
        std::string error;
        EXPECT_TRUE(addDiversityFields(path, testfs::readFile(path), detail, fields, &error)) << error;
    }
    return fields;
}

// "name: tested... | choices..." for a compact comparison.
std::vector<std::string> summary(const std::vector<DiversityField>& fields) {
    std::vector<std::string> lines;
    for (const DiversityField& field : fields) {
        std::string line = field.name + ":";
        for (const std::string& value : field.tested) line += " " + value;
        line += " |";
        for (const DetailValue& choice : field.choices()) line += " " + (choice ? *choice : std::string("-"));
        lines.push_back(line);
    }
    return lines;
}

TEST(DiversityFields, SampleDevicesFieldsTestedValuesAndTheDevicesOwn) {
    EXPECT_EQ((std::vector<std::string>{"isInfrared: 0 | 0 1", "max_scheme: 1 2 | 1 2 4", "lens: fixed | fixed motor",
                                        "sensor_num: 2 4 | 2 4 1"}),
              summary(fieldsOf("camera", {"StyleDiversity.xml"}, "(max_scheme=4)(isInfrared=1)(lens=motor)(sensor_num=1)")));
    // No infrared field: its absence is the device's own choice.
    EXPECT_EQ((std::vector<std::string>{"isInfrared: 0 | 0 -", "max_scheme: 1 2 | 1 2 4", "lens: fixed | fixed motor",
                                        "sensor_num: 2 4 | 2 4 -"}),
              summary(fieldsOf("lpr", {"StyleDiversity.xml"}, "(max_scheme=4)(lens=motor)")));
    // Two documents: a field named by both is listed once, with the values of both.
    EXPECT_EQ((std::vector<std::string>{"isInfrared: 0 | 0 1", "max_scheme: 1 2 | 1 2 4", "lens: fixed | fixed",
                                        "sensor_num: 2 4 | 2 4 -", "temperature: 1 | 1",
                                        "thermal_lens: fixed | fixed -"}),
              summary(fieldsOf("thermal", {"StyleDiversity.xml", "StyleDiversity_Thermal.xml"},
                               "(max_scheme=4)(isInfrared=1)(lens=fixed)(temperature=1)")));
}

TEST(DiversityFields, ConditionsAreReadAsTheMergeReadsThem) {
    std::vector<DiversityField> fields;
    std::string error;
    ASSERT_TRUE(addDiversityFields("d.xml",
                                   "<A Infrared=\"0,1,0\" empty=\"\"><Delete tab_key=\"x\"/></A>"
                                   "<B Infrared=\"2,\"/>",
                                   "(isInfrared=1)(empty=)", fields, &error))
        << error;
    ASSERT_EQ(2u, fields.size());
    // A name that is the tail of a field's name reads that field: it is
    // that field, under another name; the values are the "," pieces, each
    // once, an empty piece included.
    EXPECT_EQ("isInfrared", fields[0].name);
    EXPECT_EQ((std::vector<std::string>{"Infrared"}), fields[0].aliases);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", ""}), fields[0].tested);
    EXPECT_EQ(DetailValue("1"), fields[0].own);
    EXPECT_EQ((std::vector<std::string>{""}), fields[1].tested);
    EXPECT_EQ(DetailValue(""), fields[1].own);
}

// A rule attribute that the library's look-up finds inside a longer field
// name reads that field: the matrix varies that field, with the attribute's
// values among its own.
TEST(DiversityFields, AConditionInsideALongerFieldNameReadsThatField) {
    struct Case {
        const char* what;
        const char* rules;
        const char* detail;
        std::vector<std::string> fields;   // "name: tested | choices [aliases]"
    };
    const char* const shadow = "<Two sensor_num=\"2\"><Delete tab_key=\"a\"/></Two><Shadow num=\"4\"><Delete tab_key=\"b\"/></Shadow>";
    const Case cases[] = {
        {"the device's detail text holds the longer name", shadow, "(max_scheme=4)(sensor_num=1)",
         {"sensor_num: 2 4 | 2 4 1 [num]"}},
        {"only the shorter name's rule, the longer name in the detail text",
         "<Shadow num=\"4\"><Delete tab_key=\"b\"/></Shadow>", "(sensor_num=1)", {"sensor_num: 4 | 4 1 [num]"}},
        {"neither in the detail text: a variant's sensor_num would hold num", shadow, "(max_scheme=4)",
         {"sensor_num: 2 4 | 2 4 - [num]"}},
        {"a field of its own before the longer name", shadow, "(num=3)(sensor_num=1)",
         {"sensor_num: 2 | 2 1 []", "num: 4 | 4 3 []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DiversityField> fields;
        std::string error;
        ASSERT_TRUE(addDiversityFields("d.xml", c.rules, c.detail, fields, &error)) << error;
        std::vector<std::string> lines = summary(fields);
        for (size_t f = 0; f < fields.size(); ++f) {
            std::string aliases;
            for (const std::string& alias : fields[f].aliases) aliases += (aliases.empty() ? "" : " ") + alias;
            lines[f] += " [" + aliases + "]";
        }
        EXPECT_EQ(c.fields, lines);
    }
}

// The library reads nine characters of a value: the device's own is kept as
// written beside what the library reads.
TEST(DiversityFields, AValueTheLibraryCutsIsKeptAsWritten) {
    std::vector<DiversityField> fields;
    std::string error;
    ASSERT_TRUE(addDiversityFields("d.xml", "<Laser lens=\"laser\"><Delete tab_key=\"a\"/></Laser>",
                                   "(lens=laser_shot)", fields, &error));
    ASSERT_EQ(1u, fields.size());
    EXPECT_EQ(DetailValue("laser_sho"), fields[0].own);
    EXPECT_EQ(DetailValue("laser_shot"), fields[0].written);
    EXPECT_EQ(DetailValue("laser_shot"), fields[0].writtenAs(fields[0].own));
    EXPECT_EQ(DetailValue("laser"), fields[0].writtenAs(DetailValue("laser")));
    EXPECT_EQ(9u, detailValueCut("laser_shot"));
    EXPECT_EQ(std::string::npos, detailValueCut("laser_sho"));
}

TEST(DiversityFields, MalformedDocumentIsRefusedAndNothingAdded) {
    std::vector<DiversityField> fields(1, DiversityField{"kept", {"1"}, std::nullopt, std::nullopt, {}});
    std::string error;
    EXPECT_FALSE(addDiversityFields("d.xml", "<A isInfrared=\"0\">\n<B></A>", "", fields, &error));
    EXPECT_EQ(0u, error.find("d.xml:")) << error;
    ASSERT_EQ(1u, fields.size());
    EXPECT_EQ("kept", fields[0].name);
}

TEST(DiversityFields, DetailTextOfAVariant) {
    struct Case {
        const char* detail;
        const char* name;
        DetailValue value;
        bool ok;
        const char* after;
    };
    const Case cases[] = {
        {"(max_scheme=4)(isInfrared=1)", "isInfrared", "0", true, "(max_scheme=4)(isInfrared=0)"},
        {"(max_scheme=4)", "isInfrared", "0", true, "(max_scheme=4)(isInfrared=0)"},
        {"(max_scheme=4)(isInfrared=1)", "isInfrared", std::nullopt, true, "(max_scheme=4)"},
        {"(max_scheme=4)", "isInfrared", std::nullopt, true, "(max_scheme=4)"},
        {"(max_scheme=4)", "lens", "", true, "(max_scheme=4)(lens=)"},
        // Read as the library reads it: the first occurrence, even in a longer name.
        {"(thermal_lens=x)(lens=motor)", "lens", std::nullopt, true, ""},
        {"(lens=motor)", "lens", "motorised_zoom", true, "(lens=motorised_zoom)"},
        {"(lens=motor)", "lens", "a)b", false, "(lens=motor)"},
        {"(lens=motor", "lens", "fixed", false, "(lens=motor"},
    };
    for (const Case& c : cases) {
        std::string detail = c.detail;
        EXPECT_EQ(c.ok, setDetailField(detail, c.name, c.value)) << c.detail << " " << c.name;
        EXPECT_EQ(c.after, detail) << c.detail << " " << c.name;
    }
    EXPECT_EQ("lens=fixed", detailChoiceText("lens", DetailValue("fixed")));
    EXPECT_EQ("lens absent", detailChoiceText("lens", std::nullopt));
}

}  // namespace
