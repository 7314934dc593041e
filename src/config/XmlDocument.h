// XmlDocument: a TinyXML document with the two operations the style code
// needs by name: parsing a NUL-terminated text from memory and printing the
// whole document into a string.
//
// TinyXML's parser, printer, copy and destructor recurse once per level of
// element nesting, so a deeply nested document would overflow the stack of
// the thread that reads it (a camera thread may have only a few hundred KiB).
// LoadMem measures the nesting first and refuses a document nested deeper
// than XML_NESTING_MAX with an assertion report; parsing, merging and
// printing a document at the limit stay far inside a 256 KiB stack.
#ifndef TORVANE_CONFIG_XMLDOCUMENT_H
#define TORVANE_CONFIG_XMLDOCUMENT_H

#include <string>

#include <tinyxml.h>

#include "diag/export.h"

// Deepest element nesting LoadMem accepts (the style documents use 4).
enum { XML_NESTING_MAX = 64 };

class XmlDocument : public TiXmlDocument {
public:
    // Replaces the content of this document by text (NULL counts as empty);
    // true when it parsed without error. On an error the document keeps what
    // TinyXML read; a document nested deeper than XML_NESTING_MAX is reported
    // and not parsed at all (the document stays empty).
    bool LoadMem(const char* text, TiXmlEncoding encoding);

    // The whole document as text, replacing the content of text.
    void getXmlString(std::string& text) const;

    // The deepest element nesting that TinyXML's parser reaches on text,
    // found with TinyXML's own reading rules (names, quoted values, comments,
    // character data, declarations, multi-byte sequences) without building a
    // document. For a text the parser reads to its end this is the depth of
    // what it builds; for one it gives up on, never less.
    // text must be followed by at least XML_TEXT_PADDING NUL bytes.
    // Exported for the tools, which check a document before they parse it.
    TORVANE_API static unsigned nestingDepth(const char* text, TiXmlEncoding encoding);

    // TinyXML takes the length of a multi-byte sequence from its lead byte
    // and steps over that many bytes even where the text ends among them; a
    // text that ends in this many NUL bytes stops it whatever it steps over.
    enum { XML_TEXT_PADDING = 4 };

private:
    // The byte classes of one scan (XmlDocument.cpp).
    struct Scan;
    static const char* skipBlanks(const char* p, TiXmlEncoding encoding);
    static const char* skipName(const char* p, const Scan& scan);
    static const char* skipDeclaration(const char* p, const Scan& scan);
    static const char* skipStartTag(const char* p, const Scan& scan, bool* empty);
    static const char* skipAttribute(const char* p, const Scan& scan);
};

#endif
