// One check of the debug switch file, as a floor makes it.
#include "SwitchFileCheck.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/KyFile.h"

const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";

void checkSwitchFile() {
    struct stat info;
    if (stat(kSwitchFile, &info) != 0) return;
    KyFile file;
    if (!file.open(kSwitchFile, KyFile::modeRead)) return;
    std::string line = KyFile::ReadOneLine(file.getFileHandle());
    int level = line.empty() ? 1 : atoi(line.c_str());
    line = KyFile::ReadOneLine(file.getFileHandle());
    bool enAssert = line.empty() ? false : atoi(line.c_str()) != 0;
    file.close();
    // Kept, so the compiler does not drop the reads' results.
    asm volatile("" : : "r"(level + enAssert) : "memory");
}
