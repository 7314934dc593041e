// VariantFlash: a flash per module variant. The scheme files a controller
// keeps belong to the factory set of the style it started on, and another
// variant's style has another (a fixed lens has no lens controls): started
// on the previous variant's files, a controller fills the error log with
// their size mismatch. So each variant (each detail text of the module
// configuration) keeps its own scheme files: while one runs, its files are
// in the scheme files' folder, where the library looks for them, and those
// of the others wait in a folder of their own beside it, one folder per
// variant, named for its detail text. A variant that has none yet starts on
// an empty folder: the factory values of its own style.
#ifndef TORVANE_TOOLS_WEB_VARIANTFLASH_H
#define TORVANE_TOOLS_WEB_VARIANTFLASH_H

#include <string>
#include <vector>

struct VariantFlash {
    std::string folder;               // the scheme files' folder (below root)
    std::string store;                // where the other variants' files wait
    std::string variant;              // the detail text whose files the folder holds
    bool fresh = false;               // made empty when this variant last came in
    std::vector<std::string> kept;    // the variants whose files wait, in name order
};

// The flash below root (a state folder; "" the device paths) as it is.
VariantFlash readVariantFlash(const std::string& root);

// Makes the scheme files' folder below root hold the files of the variant
// with detail text `detail`, putting those of the variant it held aside; to
// be called while no controller runs. A folder that holds no variant's
// files yet (the first start) becomes this variant's as it is. False with
// the reason in *error (the folder then holds what it held).
bool useVariantFlash(const std::string& root, const std::string& detail, VariantFlash& flash,
                     std::string* error);

#endif
