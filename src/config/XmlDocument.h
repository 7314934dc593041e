// Thin helpers over TinyXML: parse a document from memory and print it whole.
#ifndef TORVANE_CONFIG_XMLDOCUMENT_H
#define TORVANE_CONFIG_XMLDOCUMENT_H

#include <string>

#include <tinyxml.h>

// Parses the NUL-terminated text into doc; true on success.
bool LoadMem(TiXmlDocument& doc, const char* text, TiXmlEncoding encoding);

// The whole document as text.
void getXmlString(const TiXmlDocument& doc, std::string& text);

#endif
