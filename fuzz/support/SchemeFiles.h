// Fuzz support: the input of the scheme-file targets, up to four scheme files
// cut at separator lines "%%", laid on the camera's flash as schemes 0 to 3.
#ifndef TORVANE_FUZZ_SCHEMEFILES_H
#define TORVANE_FUZZ_SCHEMEFILES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace fuzzdev {

const size_t kSchemeFiles = 4;

// The file of scheme `scheme` on channel 1.
std::string schemeFileName(size_t scheme);

// Writes the input's pieces as the scheme files; scheme 0 is always written
// (an empty piece as an empty file), a later scheme whose piece is empty or
// missing has its file removed. Returns the pieces, kSchemeFiles of them.
std::vector<std::string> laySchemeFiles(const uint8_t* data, size_t size);

// Whether laySchemeFiles left a file for the scheme of that piece.
bool schemeFileLaid(size_t scheme, const std::string& piece);

}  // namespace fuzzdev

#endif
