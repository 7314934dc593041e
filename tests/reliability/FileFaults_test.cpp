// Fault injection in the files start-up reads: scheme files missing,
// unreadable, short, long or bit-flipped; style documents missing or
// broken; version file variants. Start-up always completes, every cache row
// holds the stored records and the factory values beyond them, and the
// controller goes on working.
#include <sys/stat.h>

#include "Reliability.h"
#include "storage/SensorFile.h"

namespace {

using namespace reliability;

const char kStyle[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kDiversity[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

std::string cut(const std::string& text, size_t size) { return text.substr(0, std::min(size, text.size())); }

std::string flipped(std::string bytes, std::initializer_list<size_t> bits) {
    for (size_t bit : bits)
        if (bit / 8 < bytes.size()) bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    return bytes;
}

void replaceByFolder(const std::string& path) {
    testfs::removeFile(path);
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
}

struct FileFault {
    const char* name;
    // Changes the files of a device that has started once.
    void (*apply)();
};

std::string version(u32 v) { return std::string(reinterpret_cast<const char*>(&v), sizeof(v)); }

const FileFault kFileFaults[] = {
    {"scheme file missing", [] { testfs::removeFile(schemeFile(1)); }},
    {"scheme file empty", [] { testfs::writeFile(schemeFile(1), ""); }},
    {"scheme file short by whole records",
     [] { testfs::writeFile(schemeFile(1), cut(testfs::readFile(schemeFile(1)), 10 * sizeof(KeyVal))); }},
    {"scheme file cut inside a record",
     [] { testfs::writeFile(schemeFile(1), cut(testfs::readFile(schemeFile(1)), 10 * sizeof(KeyVal) + 5)); }},
    {"scheme file of three bytes", [] { testfs::writeFile(schemeFile(1), "\x22\x01\x7f"); }},
    {"scheme file long", [] { testfs::writeFile(schemeFile(1), testfs::readFile(schemeFile(1)) + std::string(43, '\x5a')); }},
    {"scheme file bit-flipped",
     [] { testfs::writeFile(schemeFile(1), flipped(testfs::readFile(schemeFile(1)), {3, 37, 64 + 40, 511})); }},
    {"scheme file is a folder", [] { replaceByFolder(schemeFile(1)); }},
    {"every scheme file is text", [] {
         for (int s = 0; s < 4; ++s) testfs::writeFile(schemeFile(s), "brightness=50\n");
     }},
    {"version file missing", [] { testfs::removeFile(kVersionFile); }},
    {"version file empty", [] { testfs::writeFile(kVersionFile, ""); }},
    {"version file short", [] { testfs::writeFile(kVersionFile, cut(version(8), 2)); }},
    {"version file long", [] { testfs::writeFile(kVersionFile, version(8) + "tail"); }},
    {"version file of another version", [] { testfs::writeFile(kVersionFile, version(7)); }},
    {"version file bit-flipped", [] { testfs::writeFile(kVersionFile, flipped(version(8), {30})); }},
    {"version file is a folder", [] { replaceByFolder(kVersionFile); }},
    {"style missing", [] { testfs::removeFile(kStyle); }},
    {"style cut in half", [] { testfs::writeFile(kStyle, cut(testfs::readFile(kStyle), testfs::readFile(kStyle).size() / 2)); }},
    {"style is not XML", [] { testfs::writeFile(kStyle, "<<<not a style>"); }},
    {"style empty", [] { testfs::writeFile(kStyle, ""); }},
    {"diversity missing", [] { testfs::removeFile(kDiversity); }},
    {"diversity cut in half",
     [] { testfs::writeFile(kDiversity, cut(testfs::readFile(kDiversity), testfs::readFile(kDiversity).size() / 2)); }},
    {"diversity is not XML", [] { testfs::writeFile(kDiversity, "\x01\x02 binary"); }},
};

class FileFaults : public DeviceFsTest, public ::testing::WithParamInterface<FileFault> {};

TEST_P(FileFaults, StartUpCompletesWithStoredOrFactoryValues) {
    testfs::installDevice("camera");
    ModuleConfigure module = deviceModule();
    {
        StartedController first;
        first.start(module);
    }
    GetParam().apply();

    StartedController s;
    s.start(module);
    ISensorController& c = *s.c;
    ASSERT_EQ(1, c.getSensorStatus());
    std::vector<KeyVal> factory = s.factoryRow();
    const u32 schemes = Access::sysConf(c).nSchemeSum;
    for (u32 r = 0; r < schemes; ++r) {
        // Start-up never rewrites a file it finds; what the file holds now is
        // what the row was read from.
        std::vector<KeyVal> stored = toRow(testfs::readFile(schemeFile(r)));
        std::vector<KeyVal> expected = factory;
        for (size_t i = 0; i < expected.size() && i < stored.size(); ++i) expected[i] = stored[i];
        if (r == 0 && stored.empty()) {
            // Start-up's own file of scheme 0 is in the fixed mode.
            for (KeyVal& kv : expected)
                if (kv.key == 8000) kv.value = 0;
        }
        EXPECT_EQ(toBytes(expected), toBytes(s.row(r))) << "row " << r;
    }
    u32 stored = 0;
    struct stat info;
    if (stat(kVersionFile, &info) == 0 && S_ISREG(info.st_mode)) {
        EXPECT_EQ(0, getVersion(&stored));
        EXPECT_EQ(8u, stored);
        EXPECT_EQ(4, info.st_size);
    }

    // The controller goes on: reads, a change and its save, the style, a
    // switch and its save. Each save stores the whole row.
    std::string all;
    c.getAllParameters(all);
    c.setParameter(34, 51, true);
    std::string style = c.getUIStyleFile();
    for (int next : {-1, 1}) {
        if (next >= 0) {
            EXPECT_TRUE(c.setParamScheme(next));
        }
        int scheme = -1;
        EXPECT_TRUE(c.getParamScheme(scheme));
        // A row without a daily window (no style, no keys) is not saved.
        int saved = c.flush();
        bool folder = stat(schemeFile(scheme).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (saved == 0 && scheme >= 0 && static_cast<u32>(scheme) < schemes && !folder) {
            EXPECT_EQ(toBytes(s.row(scheme)), testfs::readFile(schemeFile(scheme))) << "scheme " << scheme;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FileFaults, ::testing::ValuesIn(kFileFaults),
                         [](const ::testing::TestParamInfo<FileFault>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
