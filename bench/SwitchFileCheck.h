// One check of the debug switch file as every trace must make it: the
// existence test of "/mnt/mtd/sign/Debug.sign" and, when the file is there, a
// KyFile open, two KyFile::ReadOneLine reads converted with atoi, and the
// close. Shared by the floors of the PC benchmarks and of the camera host.
#ifndef TORVANE_BENCH_SWITCHFILECHECK_H
#define TORVANE_BENCH_SWITCHFILECHECK_H

// "/mnt/mtd/sign/Debug.sign"
extern const char kSwitchFile[];

void checkSwitchFile();

#endif
