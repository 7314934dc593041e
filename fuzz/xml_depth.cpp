// Fuzz target: XmlDocument's nesting scan against TinyXML's parser. For any
// text the scan must never report less than the depth of what the parser
// builds (that would let a deep document through to the recursive parser),
// and for a text that parses without error it must report exactly that
// depth. The parse runs in the fuzzer's main stack, whatever the depth.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "FuzzDevice.h"
#include "config/XmlDocument.h"
#include "support/XmlTree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text up to its first NUL, followed by the padding the scan needs.
    std::vector<char> text(data, data + size);
    text.resize(size + XmlDocument::XML_TEXT_PADDING, '\0');
    const unsigned scanned = XmlDocument::nestingDepth(text.data(), TIXML_ENCODING_UTF8);
    TiXmlDocument doc;
    doc.Parse(text.data(), NULL, TIXML_ENCODING_UTF8);
    const unsigned built = elementDepth(&doc);
    if (built > scanned) abort();
    if (!doc.Error() && built != scanned) abort();
    return 0;
}
