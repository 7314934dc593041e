// A flash per module variant, on the device paths: the first start claims
// the scheme files' folder as it is; a swap puts the files aside and brings
// the other variant's (or an empty folder) in; every detail text has a
// folder name of its own that gives the text back; a swap stopped half way
// is mended at the next start.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DeviceFs.h"
#include "web/VariantFlash.h"

namespace fs = std::filesystem;

namespace {

const char kScheme0[] = "/mnt/mtd/code/config_file/sensor0.cfg";
const char kStore[] = "/mnt/mtd/torvane-variants";
const std::string kMotor = "(lens=motor)";
const std::string kFixed = "(lens=fixed)";

class VariantFlashTest : public DeviceFsTest {
protected:
    VariantFlash use(const std::string& detail) {
        std::string error;
        EXPECT_TRUE(useVariantFlash("", detail, flash_, &error)) << detail << ": " << error;
        return flash_;
    }
    VariantFlash flash_;
};

TEST_F(VariantFlashTest, EachVariantHasItsOwnFilesAndComesBackToThem) {
    testfs::writeFile(kScheme0, "motor's");
    VariantFlash f = use(kMotor);   // the first start: the folder is the motor's as it is
    EXPECT_EQ("/mnt/mtd/code/config_file", f.folder);
    EXPECT_EQ(kMotor, f.variant);
    EXPECT_FALSE(f.fresh);
    EXPECT_TRUE(f.kept.empty());
    EXPECT_EQ("motor's", testfs::readFile(kScheme0));

    struct Step {
        const std::string* detail;
        bool fresh;
        const char* files;   // sensor0.cfg afterwards; "" none
        std::vector<std::string> kept;
        const char* write;   // then written as the variant's own; NULL nothing
    };
    const Step steps[] = {
        {&kFixed, true, "", {kMotor}, "fixed's"},
        {&kFixed, true, "fixed's", {kMotor}, NULL},   // the same variant again: nothing moves
        {&kMotor, false, "motor's", {kFixed}, NULL},
        {&kFixed, false, "fixed's", {kMotor}, NULL},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(*s.detail);
        f = use(*s.detail);
        EXPECT_EQ(*s.detail, f.variant);
        EXPECT_EQ(s.fresh, f.fresh);
        EXPECT_EQ(s.kept, f.kept);
        EXPECT_EQ(s.files, testfs::exists(kScheme0) ? testfs::readFile(kScheme0) : std::string());
        if (s.write) testfs::writeFile(kScheme0, s.write);
    }
}

// Texts a folder name cannot hold as they are ('/', a leading '.', bytes
// that are not ASCII, none at all) each get a folder of their own below the
// store, and the list of kept variants gives the texts back.
TEST_F(VariantFlashTest, EveryDetailTextHasAFolderOfItsOwn) {
    const std::vector<std::string> details = {"", "(a=1/2)", ".hidden", "(name=M\xfcller)", "(p=50%)", "(a=1)(b=2)"};
    use("(first)");
    for (const std::string& d : details) use(d);
    use("(last)");
    std::vector<std::string> kept = details;
    kept.push_back("(first)");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, flash_.kept);
    for (const fs::directory_entry& e : fs::directory_iterator(kStore)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') continue;   // the record of the variant in force
        EXPECT_TRUE(e.is_directory()) << name;
        EXPECT_EQ(std::string::npos, name.find_first_of("/\x80\xfc")) << name;
    }
}

// A run stopped after the folder went aside (the record still naming its
// variant, or already the next one's): the next start puts the files the
// record names back before anything else.
TEST_F(VariantFlashTest, ASwapStoppedHalfWayIsMendedAtTheNextStart) {
    testfs::writeFile(kScheme0, "motor's");
    use(kMotor);
    use(kFixed);
    testfs::writeFile(kScheme0, "fixed's");
    // Stopped after the fixed lens's folder went aside, before the record moved on.
    fs::rename("/mnt/mtd/code/config_file", std::string(kStore) + "/" + kFixed);
    flash_ = VariantFlash();   // the next run
    VariantFlash f = use(kFixed);
    EXPECT_FALSE(f.fresh);
    EXPECT_EQ("fixed's", testfs::readFile(kScheme0));
    EXPECT_EQ(std::vector<std::string>{kMotor}, f.kept);
    f = use(kMotor);
    EXPECT_EQ("motor's", testfs::readFile(kScheme0));
    EXPECT_EQ(std::vector<std::string>{kFixed}, f.kept);
}

}  // namespace
