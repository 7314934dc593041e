// XmlDocument: parse from memory and print, over TinyXML's own parser and
// printer, with the nesting measured before the parser recurses.
#include "config/XmlDocument.h"

#include <ctype.h>
#include <string.h>

#include <vector>

#include "diag/SensorDebug.h"

namespace {

// ASCII letters and digits: letters and digits in every locale, so TinyXML's
// character tests (which ask the locale below 127) agree with them.
inline bool isAsciiLetter(unsigned char c) { return static_cast<unsigned>((c | 0x20) - 'a') < 26u; }
inline bool isAsciiDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Past the first occurrence of end at or after p; NULL when there is none.
const char* skipPast(const char* p, const char* end) {
    const char* found = strstr(p, end);
    return found ? found + strlen(end) : NULL;
}

}  // namespace

// TinyXML's SkipWhiteSpace, with the common blanks and the first character
// that is plainly no blank decided here: the parser's own function is called
// only for what needs its rules (multi-byte marks, other blanks).
inline const char* XmlDocument::skipBlanks(const char* p, TiXmlEncoding encoding) {
    while (p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
        } else if ((c > ' ' && c < 0x80) || (c < 0x80 && !isspace(c))) {
            return p;
        } else {
            return SkipWhiteSpace(p, encoding);
        }
    }
    return p;
}

// Past a name read by TinyXML's ReadName rules (a letter or '_', then
// letters, digits, '_', '-', '.', ':'), without copying it; NULL where
// ReadName would fail. The ASCII letters and digits are decided here, every
// other byte by TinyXML's own test.
const char* XmlDocument::skipName(const char* p, TiXmlEncoding encoding) {
    if (!p || !*p) return NULL;
    unsigned char c = static_cast<unsigned char>(*p);
    if (!(isAsciiLetter(c) || c == '_' || IsAlpha(c, encoding))) return NULL;
    for (c = static_cast<unsigned char>(*++p); c; c = static_cast<unsigned char>(*++p)) {
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == ':') continue;
        if (!IsAlphaNum(c, encoding)) break;
    }
    return p;
}

// The scan follows TinyXML's parser step by step, using its own character
// rules (whitespace, names, multi-byte sequences, entities), and counts the
// element levels it opens. Where the parser stops with an error the scan
// stops or reads on (a mismatched end tag, a repeated attribute), so it
// never counts fewer levels than the parser builds.
unsigned XmlDocument::nestingDepth(const char* text, TiXmlEncoding encoding) {
    unsigned depth = 0;
    unsigned deepest = 0;
    const char* p = text ? skipBlanks(text, encoding) : NULL;
    while (p && *p) {
        if (*p != '<') {
            if (depth == 0) break;  // text outside the root ends the parse
            // An element's text runs to the next '<', read character by
            // character.
            p = skipBlanks(p, encoding);
            while (p && *p && *p != '<') {
                const unsigned char c = static_cast<unsigned char>(*p);
                if ((c < 0x80 && c != '&') || IsWhiteSpace(*p)) {
                    ++p;  // one byte, as GetChar would step
                } else {
                    char value[4];
                    int length = 0;
                    p = GetChar(p, value, &length, encoding);
                }
            }
            continue;
        }
        if (depth > 0 && p[1] == '/') {
            // The end tag of the open element: its name, blanks, '>'.
            --depth;
            p = skipPast(p, ">");
        } else if (p[1] == '?' && StringEqual(p, "<?xml", true, encoding)) {
            p = skipDeclaration(p + 5, encoding);
        } else if (p[1] == '!' && StringEqual(p, "<!--", false, encoding)) {
            p = skipPast(p + 4, "-->");
        } else if (p[1] == '!' && StringEqual(p, "<![CDATA[", false, encoding)) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '!' ||
                   !(IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')) {
            p = skipPast(p + 1, ">");  // any other markup runs to the next '>'
        } else {
            bool bEmpty = false;
            ++depth;
            if (depth > deepest) deepest = depth;
            p = skipStartTag(p + 1, encoding, &bEmpty);
            if (bEmpty) --depth;
        }
        if (p) p = skipBlanks(p, encoding);
    }
    return deepest;
}

// After "<?xml": the three known attributes are read with their quoted
// values, anything else word by word, up to the closing '>'. (TinyXML's
// StringEqual must not be called at the end of the text: it asserts.)
const char* XmlDocument::skipDeclaration(const char* p, TiXmlEncoding encoding) {
    while (p && *p) {
        if (*p == '>') return p + 1;
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p) return NULL;
        if (StringEqual(p, "version", true, encoding) || StringEqual(p, "encoding", true, encoding) ||
            StringEqual(p, "standalone", true, encoding)) {
            p = skipAttribute(p, encoding);
        } else {
            while (*p && *p != '>' && !IsWhiteSpace(*p)) ++p;
        }
    }
    return NULL;
}

// After an element's '<': the name, then attributes up to "/>" (an empty
// element, *empty set) or '>'; NULL where the parser stops.
const char* XmlDocument::skipStartTag(const char* p, TiXmlEncoding encoding, bool* empty) {
    p = skipName(skipBlanks(p, encoding), encoding);
    while (p && *p) {
        p = skipBlanks(p, encoding);
        if (!p || !*p) return NULL;
        if (*p == '/') {
            if (p[1] != '>') return NULL;
            *empty = true;
            return p + 2;
        }
        if (*p == '>') return p + 1;
        p = skipAttribute(p, encoding);
    }
    return NULL;
}

// One attribute: name, '=', and a quoted value (read character by
// character to its quote) or an unquoted one (to a blank, '/' or '>').
const char* XmlDocument::skipAttribute(const char* p, TiXmlEncoding encoding) {
    p = skipBlanks(skipName(skipBlanks(p, encoding), encoding), encoding);
    if (!p || *p != '=') return NULL;
    p = skipBlanks(p + 1, encoding);
    if (!p || !*p) return NULL;
    if (*p == '\'' || *p == '"') {
        const char quote = *p++;
        while (p && *p && *p != quote) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x80 && c != '&') {
                ++p;  // one byte, as GetChar would step
            } else {
                char value[4];
                int length = 0;
                p = GetChar(p, value, &length, encoding);
            }
        }
        return p && *p ? p + 1 : NULL;
    }
    while (*p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"') return NULL;
        ++p;
    }
    return p;
}

bool XmlDocument::LoadMem(const char* text, TiXmlEncoding encoding) {
    // TinyXML's Parse appends to what the document holds.
    Clear();
    const char* szText = text ? text : "";
    const size_t nLen = strlen(szText);
    std::vector<char> padded(nLen + XML_TEXT_PADDING, '\0');
    memcpy(&padded[0], szText, nLen);
    const unsigned nDepth = nestingDepth(&padded[0], encoding);
    SNS_ASSERT_MSG(nDepth <= XML_NESTING_MAX, "xml nesting depth(%u) above %u: document refused\n",
                   nDepth, static_cast<unsigned>(XML_NESTING_MAX));
    if (nDepth > XML_NESTING_MAX) return false;
    Parse(&padded[0], NULL, encoding);
    return !Error();
}

void XmlDocument::getXmlString(std::string& text) const {
    TiXmlPrinter printer;
    Accept(&printer);
    text = printer.CStr();
}
