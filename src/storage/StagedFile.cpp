// StagedFile: whole-file replacement through a temporary file and a rename.
#include "storage/StagedFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>

#include "diag/Trace.h"

namespace {

const char kTempSuffix[] = ".tmp";
const mode_t kCreateMode = 0666;

// Held from open to commit or discard: two writers of the same name would
// share its one temporary, and one could rename the other's unfinished
// content onto the file.
std::mutex& stagingMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// The folder that holds path: the part before its last '/' ("/" for a name
// in the root, "." for a bare name).
std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes the folder's entries to the device: a rename is stored only in its
// folder, and without this a power cut can bring the old entry back.
bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool bSynced = fsync(fd) == 0;
    return ::close(fd) == 0 && bSynced;
}

}  // namespace

StagedFile::StagedFile() : m_nFd(-1), m_bStaging(false) {}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::open(const char* path, int mode) {
    discard();
    if (!path || mode != (KyFile::modeWrite | KyFile::modeTruncate)) return false;
    stagingMutex().lock();
    m_bStaging = true;
    m_strPath = path;
    m_strTempPath = m_strPath + kTempSuffix;
    // Never write through whatever a previous run left under the name: it is
    // removed, and the temporary is created only where nothing stands.
    unlink(m_strTempPath.c_str());
    m_nFd = ::open(m_strTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode);
    if (m_nFd < 0) release();
    return m_nFd >= 0;
}

int StagedFile::write(const void* data, u32 size) {
    if (m_nFd < 0) return -1;
    if (size > static_cast<u32>(INT_MAX)) size = static_cast<u32>(INT_MAX);
    const char* pNext = static_cast<const char*>(data);
    u32 nDone = 0;
    while (nDone < size) {
        ssize_t n = ::write(m_nFd, pNext + nDone, size - nDone);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        nDone += static_cast<u32>(n);
    }
    if (sensortrace::on() && sensortrace::inRecord()) m_strTraced.append(pNext, nDone);
    return static_cast<int>(nDone);
}

bool StagedFile::commit() {
    if (m_nFd < 0) return false;
    bool bCommitted = store();
    SNS_TRACE(fileSaved(m_strPath, m_strTraced, bCommitted));
    m_strTraced.clear();
    return bCommitted;
}

bool StagedFile::store() {
    bool bStored = fsync(m_nFd) == 0;
    // The close reports a write the device could not finish.
    if (::close(m_nFd) != 0) bStored = false;
    m_nFd = -1;
    if (!bStored || 0 != rename(m_strTempPath.c_str(), m_strPath.c_str())) {
        unlink(m_strTempPath.c_str());
        release();
        return false;
    }
    bool bSynced = syncFolder(folderOf(m_strPath));
    release();
    return bSynced;
}

void StagedFile::discard() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
        unlink(m_strTempPath.c_str());
    }
    release();
}

void StagedFile::release() {
    if (!m_bStaging) return;
    m_bStaging = false;
    stagingMutex().unlock();
}
