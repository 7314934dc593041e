// Test entry point: enters the filesystem sandbox before any thread starts,
// so every test sees fresh device paths and nothing touches the machine;
// the source and build folders stay reachable wherever they lie.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "DeviceFs.h"

int main(int argc, char** argv) {
    std::string error;
    if (!sandbox::enter(testSandboxOptions(), &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
