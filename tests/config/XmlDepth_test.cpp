// XML nesting limit: the depth scan agrees with what TinyXML's parser builds
// (quoted '>', comments, character data, declarations, multi-byte sequences
// that swallow markup), a document at XML_NESTING_MAX is parsed, merged and
// printed in a thread with a 256 KiB stack, and a deeper one is refused with
// an assertion report before the parser recurses. Also the regression of a
// text ending in a multi-byte lead byte, which carried the parser past the
// end of the text.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/StyleMerge.h"
#include "config/XmlDocument.h"
#include "support/DeviceFs.h"
#include "support/GuardedText.h"
#include "support/XmlTree.h"

namespace {

const size_t kCameraThreadStack = 256 * 1024;

std::string nested(unsigned depth) {
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += "<e id=\"1\" value=\"2\">";
    for (unsigned i = 0; i < depth; ++i) text += "</e>";
    return text;
}

unsigned scan(const std::string& text) {
    std::vector<char> padded(text.begin(), text.end());
    padded.resize(text.size() + XmlDocument::XML_TEXT_PADDING, '\0');
    return XmlDocument::nestingDepth(padded.data(), TIXML_ENCODING_UTF8);
}

// Runs fn in a thread with a camera thread's stack.
void inSmallStack(const std::function<void()>& fn) {
    struct Body {
        static void* run(void* arg) {
            (*static_cast<const std::function<void()>*>(arg))();
            return NULL;
        }
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, kCameraThreadStack));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, &Body::run, const_cast<std::function<void()>*>(&fn)));
    pthread_join(thread, NULL);
    pthread_attr_destroy(&attr);
}

class XmlDepth : public DeviceFsTest {};

TEST_F(XmlDepth, ScanAgreesWithTheParser) {
    const std::string lead3 = "\xe3";
    const std::vector<std::string> cases = {
        "<a><b><c/></b><b/></a>",
        "<a x='>'><b y=\"</b>\"><c/></b></a>",
        "<a><!-- <b><c> --><b/></a>",
        "<a><![CDATA[<b><c>]]><b/></a>",
        "<?xml version='1.0 >' ?><a><b/></a>",
        "<?xml foo='<b>' ?><a><b><c/></b></a>",
        "<!DOCTYPE a '>' <b>><a/>",
        "<a>" + lead3 + "</a><b><c/></b></a>",          // the lead byte swallows "</"
        "<a x=\"" + lead3 + "\"><b/>\"><c/></a>",        // ... and the closing quote
        "<a x=b/><c/></a>",
        "<a>&#x41;<b/>&amp;</a>",
        "</a><a><b/></a>",
        "<a/><b><c><d/></c></b>",
        "<a><b></a>",
        "text<a/>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TiXmlDocument doc;
        doc.Parse(text.c_str(), NULL, TIXML_ENCODING_UTF8);
        unsigned built = elementDepth(&doc);
        EXPECT_LE(built, scan(text));
        if (!doc.Error()) {
            EXPECT_EQ(built, scan(text));
        }
    }
}

TEST_F(XmlDepth, DocumentAtTheLimitIsParsedMergedAndPrintedInASmallStack) {
    const std::string style = "<style><tab key=\"t\">" + nested(XML_NESTING_MAX - 2) +
                              "</tab></style>";
    // The rule's new tab sits two levels down in the diversity document.
    const std::string diversity = "<R a=\"1\"><Modify tab_key=\"t\"><tab key=\"t\">" +
                                  nested(XML_NESTING_MAX - 3) + "</tab></Modify></R>";
    std::string merged;
    inSmallStack([&] {
        ModuleConfig config;
        memset(&config, 0, sizeof(config));
        strcpy(config.szDetail, "(a=1)");
        char* text = strdup(style.c_str());
        std::vector<char> div(diversity.c_str(), diversity.c_str() + diversity.size() + 1);
        mergeStyle(&config, &text, div.data());
        merged = text;
        free(text);
    });
    XmlDocument doc;
    EXPECT_TRUE(doc.LoadMem(merged.c_str(), TIXML_ENCODING_UTF8));
    // The new tab moved up one level: from the diversity's level 3 to 2.
    EXPECT_EQ(unsigned(XML_NESTING_MAX) - 1, elementDepth(&doc));
    EXPECT_EQ(std::string::npos, testfs::errorLog().find("Assertion failed"));
}

TEST_F(XmlDepth, DeeperDocumentIsRefusedWithAReport) {
    // Far deeper than TinyXML's parser survives in a small stack.
    const std::string deep = nested(100000);
    bool loaded = true;
    XmlDocument* doc = new XmlDocument;
    std::string out = testfs::captureStdout([&] {
        inSmallStack([&] { loaded = doc->LoadMem(deep.c_str(), TIXML_ENCODING_UTF8); });
    });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(NULL, doc->RootElement());
    delete doc;
    EXPECT_NE(std::string::npos, out.find("nDepth <= XML_NESTING_MAX   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("xml nesting depth(100000) above 64"));

    XmlDocument justOver;
    EXPECT_FALSE(justOver.LoadMem(nested(XML_NESTING_MAX + 1).c_str(), TIXML_ENCODING_UTF8));
    XmlDocument atLimit;
    EXPECT_TRUE(atLimit.LoadMem(nested(XML_NESTING_MAX).c_str(), TIXML_ENCODING_UTF8));
}

TEST_F(XmlDepth, MergeOfARefusedStyleKeepsNoneOfIt) {
    const std::string deep = "<style><tab key=\"t\">" + nested(1000) + "</tab></style>";
    std::string merged = "unset";
    inSmallStack([&] {
        ModuleConfig config;
        memset(&config, 0, sizeof(config));
        char* text = strdup(deep.c_str());
        char diversity[] = "<R/>";
        mergeStyle(&config, &text, diversity);
        merged = text;
        free(text);
    });
    EXPECT_EQ("", merged);
}

// Regression: a text ending in a multi-byte lead byte made TinyXML step over
// the terminating NUL and read on past the end of the text (ASan:
// heap-buffer-overflow). Found by fuzz/style_merge (corpus entry
// lead-byte-at-end). The text ends at a guard page: a read past it faults.
TEST_F(XmlDepth, TextEndingInALeadByteIsReadWithinItsBuffer) {
    for (const char* tail : {"\xec", "\xec\x04", "\xf0", "\xf0\x90\x80", "\xdf", "x=\"\xe3"}) {
        GuardedText text(std::string("<a><b>JJJJ") + tail);
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadMem(text.get(), TIXML_ENCODING_UTF8));
    }
}

}  // namespace
