// The style and diversity documents of a camera of each device type: the
// thermal pair on camera 2 of the thermal types, else the family's pair.
#include <string>

#include <gtest/gtest.h>

#include "config/sensor.h"

namespace {

// Checks getStyleDocuments alone, without installing any documents: a camera number and a device
// type go in, two paths and an accepted flag come out. Refused types such as 7 still get the dome
// paths, so neither pointer may be null even when the flag is false. The expected paths are built
// from the row's suffix: type 13 on camera 2 has _Thermal and must give Style_Thermal.xml and
// StyleDiversity_Thermal.xml.
TEST(StyleDocuments, EachDeviceTypeAndCameraGetsItsFamilysPair) {
    const std::string styleDir = "/hd1/moduleConfig/sensorConfig/style/";
    const std::string divDir = "/hd1/moduleConfig/sensorConfig/styleDiversity/";
    struct Case { int type; int camera; bool accepted; const char* family; };
    const Case cases[] = {
        {1, 1, true, ""},   {1, 2, true, ""},   {8, 2, true, ""},   {9, 1, true, ""},
        {11, 1, true, ""},  {15, 2, true, ""},  {16, 1, true, ""},  {18, 2, true, ""},
        {13, 1, true, ""},  {13, 2, true, "_Thermal"}, {14, 2, true, "_Thermal"},
        {17, 1, true, ""},  {17, 2, true, "_Thermal"}, {19, 1, true, "_dome"},
        {19, 2, true, "_Thermal"}, {4, 1, true, "_dome"}, {4, 2, true, "_dome"},
        {20, 1, true, "_dome"}, {104, 2, true, "_dome"}, {7, 1, false, "_dome"},
        {0, 2, false, "_dome"},
    };
    for (const Case& c : cases) {
        const char* style = nullptr;
        const char* diversity = nullptr;
        EXPECT_EQ(c.accepted, getStyleDocuments(c.camera, c.type, &style, &diversity)) << c.type;
        ASSERT_NE(nullptr, style);
        ASSERT_NE(nullptr, diversity);
        EXPECT_EQ(styleDir + "Style" + c.family + ".xml", style) << c.type << " camera " << c.camera;
        EXPECT_EQ(divDir + "StyleDiversity" + c.family + ".xml", diversity) << c.type << " camera " << c.camera;
    }
}

}  // namespace
