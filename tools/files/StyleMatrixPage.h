// StyleMatrixPage: the style matrix as one self-contained HTML page (its
// style sheet and a few lines of script inline, nothing fetched), changed
// cells marked, identical columns folded and rows alike everywhere hidden
// until the reader asks for the full table.
#ifndef TORVANE_TOOLS_FILES_STYLEMATRIXPAGE_H
#define TORVANE_TOOLS_FILES_STYLEMATRIXPAGE_H

#include <string>

#include "files/StyleMatrixTable.h"

// The page. The table has id "matrix"; its cells carry data-state
// ("present", "absent", "changed", "failed"; "fired", "not-fired",
// "unknown" for the rules) and changed cells the class "changed". It opens
// folded: the table has the classes "fold" (a column whose cells equal an
// earlier one's, class "dup", is hidden; the first of them names the others
// in its header, class "also") and "hide-same" (rows present and unchanged
// in every variant, class "same", are hidden); the check boxes "fold" and
// "hide-same" and the button "full" switch them.
std::string styleMatrixPage(const MatrixTable& table);

#endif
