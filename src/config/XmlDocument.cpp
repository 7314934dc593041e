// TinyXML helpers.
#include "config/XmlDocument.h"

bool LoadMem(TiXmlDocument& doc, const char* text, TiXmlEncoding encoding) {
    doc.Parse(text, NULL, encoding);
    return !doc.Error();
}

void getXmlString(const TiXmlDocument& doc, std::string& text) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    text = printer.CStr();
}
