// Test support for the device filesystem: a fixture that starts every test
// from a clean device (empty flash folders, ISP and host stand-ins reset,
// library switches at their defaults) and helpers that write and read the
// device's files. Only valid inside the sandbox entered by TestMain.
#ifndef TORVANE_TESTS_DEVICEFS_H
#define TORVANE_TESTS_DEVICEFS_H

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "sandbox.h"

// The sandbox of the tests: fresh device areas, and the source and build
// folders kept at their own paths wherever they lie (/tmp too).
sandbox::Options testSandboxOptions();

class DeviceFsTest : public ::testing::Test {
protected:
    void SetUp() override;
};

namespace testfs {

// Writes content as the whole file, creating the parent folders.
void writeFile(const std::string& path, const std::string& content);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// The names of a folder's entries; empty when it cannot be listed.
std::set<std::string> entriesOf(const std::string& folder);
void removeFile(const std::string& path);

// The debug switch file "/mnt/mtd/sign/Debug.sign".
void setDebugSwitch(const std::string& content);
void removeDebugSwitch();
// Content of the error log "/mnt/mtd/log/SensorError.log"; empty when missing.
std::string errorLog();

// Copies the sample device <name> (its mnt and hd1 trees) onto /mnt and
// /hd1 and loads its ISP configuration when it has one. Failures are test
// failures.
void installDevice(const std::string& name);

// Runs fn and returns what it printed on standard output.
std::string captureStdout(const std::function<void()>& fn);

}  // namespace testfs

#endif
