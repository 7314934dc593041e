// VariantFlash: the scheme files' folder swapped with a variant's own, by
// renaming folders of one file system, and a record of the variant whose
// files are in force.
#include "web/VariantFlash.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera/Device.h"

namespace fs = std::filesystem;

namespace {

// Beside the flash's own folders, below the device's /mnt/mtd (the same
// file system as the scheme files' folder, so a rename moves a folder).
const char kStoreFolder[] = "mnt/mtd/torvane-variants";
// In the store: the detail text of the variant whose files are in force.
// A variant's folder name never starts with '.', which is always encoded.
const char kInUse[] = ".in-use";

// A detail text as a folder name: bytes other than printable ASCII, '/',
// '%' and '.' written as %XX, so that every text has its own name and the
// name gives the text back. A detail text without bytes is "(none)".
std::string folderName(const std::string& detail) {
    if (detail.empty()) return "(none)";
    std::string name;
    for (unsigned char c : detail) {
        if (c > ' ' && c < 0x7f && c != '/' && c != '%' && c != '.') {
            name += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            name += hex;
        }
    }
    return name;
}

std::string detailOf(const std::string& name) {
    if (name == "(none)") return "";
    std::string detail;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size()) {
            detail += static_cast<char>(std::stoi(name.substr(i + 1, 2), NULL, 16));
            i += 2;
        } else {
            detail += name[i];
        }
    }
    return detail;
}

bool readInUse(const std::string& store, std::string& detail) {
    std::ifstream in(store + "/" + kInUse, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    detail = text.str();
    return true;
}

bool writeInUse(const std::string& store, const std::string& detail, std::string* error) {
    const std::string path = store + "/" + kInUse;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << detail;
    out.close();
    if (out) return true;
    *error = "cannot write " + path;
    return false;
}

bool moveFolder(const std::string& from, const std::string& to, std::string* error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *error = "cannot move " + from + " to " + to + ": " + strerror(errno);
    return false;
}

}  // namespace

VariantFlash readVariantFlash(const std::string& root) {
    VariantFlash flash;
    flash.folder = root + "/" + emudevice::kSchemeFolder;
    flash.store = root + "/" + kStoreFolder;
    readInUse(flash.store, flash.variant);
    std::error_code code;
    for (fs::directory_iterator it(flash.store, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (name[0] != '.' && it->is_directory()) flash.kept.push_back(detailOf(name));
    }
    std::sort(flash.kept.begin(), flash.kept.end());
    return flash;
}

bool useVariantFlash(const std::string& root, const std::string& detail, VariantFlash& flash,
                     std::string* error) {
    VariantFlash now = readVariantFlash(root);
    std::string inUse;
    const bool known = readInUse(now.store, inUse);
    std::error_code code;
    // A swap that stopped half way (the folder moved aside, the record
    // already naming the variant to come in): the files the record names
    // come back first.
    const std::string recorded = now.store + "/" + folderName(inUse);
    if (known && !fs::exists(now.folder) && fs::is_directory(recorded) &&
        !moveFolder(recorded, now.folder, error))
        return false;
    if (known && inUse == detail) {
        now = readVariantFlash(root);
        now.fresh = flash.fresh;
        flash = now;
        return true;
    }
    fs::create_directories(now.store, code);
    if (code) {
        *error = "cannot create " + now.store + ": " + code.message();
        return false;
    }
    bool fresh = false;
    if (known) {
        // The folder aside first, then the record, then the variant's own
        // files in: a stop at any step leaves the record naming the files
        // the next start puts back.
        const std::string own = now.store + "/" + folderName(detail);
        fs::remove_all(recorded, code);   // an older copy: the folder holds that variant's files
        fs::create_directories(now.folder, code);
        if (!moveFolder(now.folder, recorded, error)) return false;
        if (!writeInUse(now.store, detail, error)) {
            std::string ignored;
            moveFolder(recorded, now.folder, &ignored);   // back as it was
            return false;
        }
        fresh = !fs::exists(own);
        if (fresh) fs::create_directories(now.folder, code);
        if (fresh ? bool(code) : !moveFolder(own, now.folder, error)) {
            if (code) *error = "cannot create " + now.folder + ": " + code.message();
            std::string ignored;
            fs::remove_all(now.folder, code);
            moveFolder(recorded, now.folder, &ignored);   // back as it was
            writeInUse(now.store, inUse, &ignored);
            return false;
        }
    } else if (!writeInUse(now.store, detail, error)) {
        return false;
    }
    flash = readVariantFlash(root);
    flash.fresh = fresh;
    return true;
}
