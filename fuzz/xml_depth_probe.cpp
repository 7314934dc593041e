// Measures how deep an element nesting TinyXML and the style code survive in
// a thread with a 256 KiB stack (a camera thread's size): for each operation
// a binary search over the depth, each trial in a child process so that a
// stack overflow only ends the trial. The operations run on TinyXML directly,
// without XmlDocument's nesting limit:
//   parse      TiXmlDocument::Parse of the nested text
//   print      TiXmlPrinter over the parsed document (getXmlString)
//   copy       a copy of the nested subtree inserted and removed, as the
//              style merge's Modify does (clone, then delete)
//   destroy    the document's destructor
//   search     getNodebyCmdId's walk (the dynamic style)
//   factory    style2KeyVal's walk (the factory defaults)
// Usage: xml_depth_probe [stack KiB]   (default 256)
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <tinyxml.h>

#include "config/DnaStyle.h"
#include "config/FactoryDefaults.h"

namespace {

enum Operation { PARSE, PRINT, COPY, DESTROY, SEARCH, FACTORY, OPERATIONS };
const char* const kNames[] = {"parse", "print", "copy", "destroy", "search", "factory"};

struct Trial {
    Operation op;
    std::string text;
    TiXmlDocument* doc;
};

std::string nested(unsigned depth) {
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += "<e id=\"1\" value=\"2\">";
    for (unsigned i = 0; i < depth; ++i) text += "</e>";
    return "<root>" + text + "</root>";
}

void* run(void* arg) {
    Trial& t = *static_cast<Trial*>(arg);
    TiXmlDocument* doc = t.doc;
    if (t.op == PARSE) {
        doc->Parse(t.text.c_str(), NULL, TIXML_ENCODING_UTF8);
    } else if (t.op == DESTROY) {
        delete doc;
        t.doc = NULL;
    } else if (t.op == PRINT) {
        TiXmlPrinter printer;
        doc->Accept(&printer);
    } else if (t.op == COPY) {
        TiXmlElement* root = doc->RootElement();
        TiXmlNode* copy = root->InsertAfterChild(root->FirstChildElement(), *root->FirstChildElement());
        root->RemoveChild(copy);
    } else if (t.op == SEARCH) {
        TiXmlElement* node = NULL;
        getNodebyCmdId(doc->RootElement(), 3, node);
    } else if (t.op == FACTORY) {
        KeyVal list[4];
        u32 count = 0;
        style2KeyVal(doc->RootElement(), list, &count, 4);
    }
    return NULL;
}

// True when the operation survives at this depth in a stack of stackBytes.
bool survives(Operation op, unsigned depth, size_t stackBytes) {
    Trial t = {op, nested(depth), new TiXmlDocument};
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        // A trial that overflows must not flood the output with its report.
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        // Only the operation measured runs in the small stack; the document
        // it works on is parsed in the process's main stack.
        if (op != PARSE) t.doc->Parse(t.text.c_str(), NULL, TIXML_ENCODING_UTF8);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stackBytes);
        pthread_t thread;
        if (pthread_create(&thread, &attr, &run, &t) != 0) _exit(2);
        pthread_join(thread, NULL);
        if (t.doc && t.doc->Error()) _exit(3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    delete t.doc;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t stackKiB = argc > 1 ? strtoul(argv[1], NULL, 10) : 256;
    printf("deepest nesting that survives in a %zu KiB stack:\n", stackKiB);
    for (int op = 0; op < OPERATIONS; ++op) {
        unsigned good = 1, bad = 1 << 14;
        while (bad - good > 1) {
            unsigned mid = good + (bad - good) / 2;
            if (survives(static_cast<Operation>(op), mid, stackKiB * 1024)) good = mid;
            else bad = mid;
        }
        printf("  %-8s %u\n", kNames[op], good);
    }
    return 0;
}
