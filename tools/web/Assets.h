// Assets: the page's files (tools/web/page/), compiled into the program at
// build time, so the server reads no file from disk for them.
#ifndef TORVANE_TOOLS_WEB_ASSETS_H
#define TORVANE_TOOLS_WEB_ASSETS_H

#include <cstddef>

struct WebAsset {
    const char* path;   // "/", "/app.js", ...
    const char* type;   // its content type
    const char* body;
    size_t size;
};

// The asset served at path, or NULL.
const WebAsset* findWebAsset(const char* path);

#endif
