// Test entry point: enters the filesystem sandbox before any thread starts,
// so every test sees fresh device paths and nothing touches the machine.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "sandbox.h"

int main(int argc, char** argv) {
    std::string error;
    if (!sandbox::enter(sandbox::Options(), &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
