// XmlDocument: parse from memory and print, over TinyXML's own parser and
// printer.
#include "config/XmlDocument.h"

bool XmlDocument::LoadMem(const char* text, TiXmlEncoding encoding) {
    // TinyXML's Parse appends to what the document holds.
    Clear();
    Parse(text, NULL, encoding);
    return !Error();
}

void XmlDocument::getXmlString(std::string& text) const {
    TiXmlPrinter printer;
    Accept(&printer);
    text = printer.CStr();
}
