// StagedFile: whole-file replacement through a temporary file and a rename.
#include "storage/StagedFile.h"

#include <stdio.h>
#include <unistd.h>

namespace {

const char kTempSuffix[] = ".tmp";

}  // namespace

StagedFile::StagedFile() : m_bOpen(false) {}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::open(const char* path, int mode) {
    discard();
    if (!path) return false;
    m_strPath = path;
    m_strTempPath = m_strPath + kTempSuffix;
    // Never write through whatever a previous run left under the name.
    unlink(m_strTempPath.c_str());
    m_bOpen = m_objFile.open(m_strTempPath.c_str(), mode);
    return m_bOpen;
}

int StagedFile::write(const void* data, u32 size) { return m_objFile.write(data, size); }

bool StagedFile::commit() {
    if (!m_bOpen) return false;
    bool bSynced = m_objFile.sync();
    m_objFile.close();
    if (bSynced && 0 == rename(m_strTempPath.c_str(), m_strPath.c_str())) {
        m_bOpen = false;
        return true;
    }
    discard();
    return false;
}

void StagedFile::discard() {
    if (!m_bOpen) return;
    m_objFile.close();
    unlink(m_strTempPath.c_str());
    m_bOpen = false;
}
