// StyleMatrixPage: the style matrix as one self-contained HTML page (its
// style sheet inline, no script, nothing fetched), changed cells marked.
#ifndef TORVANE_TOOLS_FILES_STYLEMATRIXPAGE_H
#define TORVANE_TOOLS_FILES_STYLEMATRIXPAGE_H

#include <string>

#include "files/StyleMatrixTable.h"

// The page. The table has id "matrix"; its cells carry data-state
// ("present", "absent", "changed", "failed"; "fired", "not-fired",
// "unknown" for the rules) and changed cells the class "changed".
std::string styleMatrixPage(const MatrixTable& table);

#endif
