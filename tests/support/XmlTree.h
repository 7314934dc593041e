// Depth of a document as TinyXML built it, for the checks of the nesting
// limit (tests/config and the xml_depth fuzz target).
#ifndef TORVANE_TESTS_XMLTREE_H
#define TORVANE_TESTS_XMLTREE_H

#include <tinyxml.h>

// Element levels below node: 0 for a node without child elements.
inline unsigned elementDepth(const TiXmlNode* node) {
    unsigned deepest = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        unsigned depth = 1 + elementDepth(child);
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

#endif
