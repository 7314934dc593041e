/// @file
/// Export macro: the library is built with hidden visibility and exports only
/// the host interface marked with TORVANE_API.
#ifndef TORVANE_DIAG_EXPORT_H
#define TORVANE_DIAG_EXPORT_H

/// Marks a declaration as part of the exported host interface.
#define TORVANE_API __attribute__((visibility("default")))

#endif
