// GuardedText: a copy of a text (up to its first NUL) whose terminating NUL
// is the last byte before an inaccessible page, so that a read past the end
// of the text faults at once, even inside a library that is not instrumented
// (TinyXML). For the tests and fuzz targets of the XML readers.
#ifndef TORVANE_TESTS_GUARDEDTEXT_H
#define TORVANE_TESTS_GUARDEDTEXT_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

class GuardedText {
public:
    explicit GuardedText(const std::string& text) {
        const size_t length = strlen(text.c_str()) + 1;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t dataBytes = (length + page - 1) / page * page;
        m_nSize = dataBytes + page;
        m_pBase = mmap(NULL, m_nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_pBase == MAP_FAILED ||
            mprotect(static_cast<char*>(m_pBase) + dataBytes, page, PROT_NONE) != 0) {
            fprintf(stderr, "cannot map a guarded text\n");
            abort();
        }
        m_pText = static_cast<char*>(m_pBase) + dataBytes - length;
        memcpy(m_pText, text.c_str(), length);
    }
    ~GuardedText() { munmap(m_pBase, m_nSize); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    char* get() { return m_pText; }

private:
    void* m_pBase;
    size_t m_nSize;
    char* m_pText;
};

#endif
