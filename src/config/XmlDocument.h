// XmlDocument: a TinyXML document with the two operations the style code
// needs by name: parsing a NUL-terminated text from memory and printing the
// whole document into a string.
#ifndef TORVANE_CONFIG_XMLDOCUMENT_H
#define TORVANE_CONFIG_XMLDOCUMENT_H

#include <string>

#include <tinyxml.h>

class XmlDocument : public TiXmlDocument {
public:
    // Replaces the content of this document by text (NULL counts as empty);
    // true when it parsed without error. On an error the document keeps what TinyXML read.
    bool LoadMem(const char* text, TiXmlEncoding encoding);

    // The whole document as text, replacing the content of text.
    void getXmlString(std::string& text) const;
};

#endif
