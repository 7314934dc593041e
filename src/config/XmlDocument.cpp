// XmlDocument: parse from memory and print, over TinyXML's own parser and
// printer, with the nesting measured before the parser recurses.
#include "config/XmlDocument.h"

#include <ctype.h>
#include <string.h>

#include <vector>

#include "diag/SensorDebug.h"

namespace {

// Past the first occurrence of end at or after p; NULL when there is none.
const char* skipPast(const char* p, const char* end) {
    const char* found = strstr(p, end);
    return found ? found + strlen(end) : NULL;
}

// Byte classes of the scan. A name starts with a byte of NAME_START and
// goes on with bytes of NAME, as TinyXML's ReadName decides; within a quoted
// value and within an element's text the scan steps over VALUE and TEXT
// bytes one at a time (ASCII but NUL, '&' and the quotes, or '&' and '<'),
// and hands every other byte to TinyXML's own reading.
enum { NAME_START = 1, NAME = 2, VALUE = 4, TEXT = 8 };

}  // namespace

// The classes of every byte for one scan, taken from TinyXML's own
// character tests as they answer now (they ask the C library's locale).
struct XmlDocument::Scan {
    TiXmlEncoding encoding;
    unsigned char classes[256];

    explicit Scan(TiXmlEncoding e) : encoding(e) {
        for (int i = 0; i < 256; ++i) {
            const unsigned char c = static_cast<unsigned char>(i);
            const bool ascii = c != 0 && c < 0x80;
            unsigned char cls = 0;
            if (c != 0 && (IsAlpha(c, encoding) || c == '_')) cls |= NAME_START;
            if (c != 0 && (IsAlphaNum(c, encoding) || c == '_' || c == '-' || c == '.' || c == ':'))
                cls |= NAME;
            if (ascii && c != '&' && c != '"' && c != '\'') cls |= VALUE;
            if (ascii && c != '&' && c != '<') cls |= TEXT;
            classes[i] = cls;
        }
    }
    bool is(char c, int cls) const { return (classes[static_cast<unsigned char>(c)] & cls) != 0; }
};

// TinyXML's SkipWhiteSpace, with the common blanks and the first character
// that is plainly no blank decided here: the parser's own function is called
// only for what needs its rules (multi-byte marks, other blanks).
inline const char* XmlDocument::skipBlanks(const char* p, TiXmlEncoding encoding) {
    while (p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > ' ' && c < 0x80) return p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
        } else if (c < 0x80 && !isspace(c)) {
            return p;
        } else {
            return SkipWhiteSpace(p, encoding);
        }
    }
    return p;
}

// Past a name read by TinyXML's ReadName rules (a letter or '_', then
// letters, digits, '_', '-', '.', ':'), without copying it; NULL where
// ReadName would fail.
inline const char* XmlDocument::skipName(const char* p, const Scan& scan) {
    if (!p || !scan.is(*p, NAME_START)) return NULL;
    for (++p; scan.is(*p, NAME); ++p) {
    }
    return p;
}

// The scan follows TinyXML's parser step by step, using its own character
// rules (whitespace, names, multi-byte sequences, entities), and counts the
// element levels it opens. Where the parser stops with an error the scan
// stops or reads on (a mismatched end tag, a repeated attribute), so it
// never counts fewer levels than the parser builds.
unsigned XmlDocument::nestingDepth(const char* text, TiXmlEncoding encoding) {
    const Scan scan(encoding);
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
                while (scan.is(*p, TEXT)) ++p;  // one byte each, as GetChar would step
                if (!*p || *p == '<') break;
                if (IsWhiteSpace(*p)) {
                    ++p;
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
            p = skipDeclaration(p + 5, scan);
        } else if (p[1] == '!' && StringEqual(p, "<!--", false, encoding)) {
            p = skipPast(p + 4, "-->");
        } else if (p[1] == '!' && StringEqual(p, "<![CDATA[", false, encoding)) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '!' || !scan.is(p[1], NAME_START)) {
            p = skipPast(p + 1, ">");  // any other markup runs to the next '>'
        } else {
            bool bEmpty = false;
            ++depth;
            if (depth > deepest) deepest = depth;
            p = skipStartTag(p + 1, scan, &bEmpty);
            if (bEmpty) --depth;
        }
        if (p) p = skipBlanks(p, encoding);
    }
    return deepest;
}

// After "<?xml": the three known attributes are read with their quoted
// values, anything else word by word, up to the closing '>'. (TinyXML's
// StringEqual must not be called at the end of the text: it asserts.)
const char* XmlDocument::skipDeclaration(const char* p, const Scan& scan) {
    const TiXmlEncoding encoding = scan.encoding;
    while (p && *p) {
        if (*p == '>') return p + 1;
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p) return NULL;
        if (StringEqual(p, "version", true, encoding) || StringEqual(p, "encoding", true, encoding) ||
            StringEqual(p, "standalone", true, encoding)) {
            p = skipAttribute(p, scan);
        } else {
            while (*p && *p != '>' && !IsWhiteSpace(*p)) ++p;
        }
    }
    return NULL;
}

// After an element's '<': the name, then attributes up to "/>" (an empty
// element, *empty set) or '>'; NULL where the parser stops.
const char* XmlDocument::skipStartTag(const char* p, const Scan& scan, bool* empty) {
    p = skipName(skipBlanks(p, scan.encoding), scan);
    while (p && *p) {
        p = skipBlanks(p, scan.encoding);
        if (!p || !*p) return NULL;
        if (*p == '/') {
            if (p[1] != '>') return NULL;
            *empty = true;
            return p + 2;
        }
        if (*p == '>') return p + 1;
        p = skipAttribute(p, scan);
    }
    return NULL;
}

// One attribute: name, '=', and a quoted value (read character by
// character to its quote) or an unquoted one (to a blank, '/' or '>').
inline const char* XmlDocument::skipAttribute(const char* p, const Scan& scan) {
    const TiXmlEncoding encoding = scan.encoding;
    p = skipBlanks(skipName(skipBlanks(p, encoding), scan), encoding);
    if (!p || *p != '=') return NULL;
    p = skipBlanks(p + 1, encoding);
    if (!p || !*p) return NULL;
    if (*p == '\'' || *p == '"') {
        const char quote = *p++;
        while (p && *p && *p != quote) {
            while (scan.is(*p, VALUE)) ++p;  // one byte each, as GetChar would step
            const char c = *p;
            if (!c || c == quote) break;
            if (c == '"' || c == '\'') {
                ++p;  // the other quote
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
