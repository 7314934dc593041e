// StagedFile: whole-file replacement through a temporary file and a rename.
#include "storage/StagedFile.h"

#include <stdio.h>
#include <unistd.h>

#include <mutex>

namespace {

const char kTempSuffix[] = ".tmp";

// Held from open to commit or discard: two writers of the same name would
// share its one temporary, and one could rename the other's unfinished
// content onto the file.
std::mutex& stagingMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

StagedFile::StagedFile() : m_bOpen(false), m_bStaging(false) {}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::open(const char* path, int mode) {
    discard();
    if (!path) return false;
    stagingMutex().lock();
    m_bStaging = true;
    m_strPath = path;
    m_strTempPath = m_strPath + kTempSuffix;
    // Never write through whatever a previous run left under the name.
    unlink(m_strTempPath.c_str());
    m_bOpen = m_objFile.open(m_strTempPath.c_str(), mode);
    if (!m_bOpen) release();
    return m_bOpen;
}

int StagedFile::write(const void* data, u32 size) { return m_objFile.write(data, size); }

bool StagedFile::commit() {
    if (!m_bOpen) return false;
    bool bSynced = m_objFile.sync();
    m_objFile.close();
    if (bSynced && 0 == rename(m_strTempPath.c_str(), m_strPath.c_str())) {
        m_bOpen = false;
        release();
        return true;
    }
    discard();
    return false;
}

void StagedFile::discard() {
    if (m_bOpen) {
        m_objFile.close();
        unlink(m_strTempPath.c_str());
        m_bOpen = false;
    }
    release();
}

void StagedFile::release() {
    if (!m_bStaging) return;
    m_bStaging = false;
    stagingMutex().unlock();
}
