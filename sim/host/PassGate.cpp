// PassGate: grants of body calls to the GThreads, one thread at a time in the
// order they were started.
#include "PassGate.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "hostsim.h"

namespace {

struct Member {
    const void* owner;
    unsigned long long granted;   // body calls allowed so far
    unsigned long long done;      // body calls finished
};

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_stepped = false;
// In the order the threads were started; held by pointer, so a member
// stays where it is while others join and leave.
std::vector<std::unique_ptr<Member>> g_members;

Member* find(const void* owner) {
    for (const std::unique_ptr<Member>& m : g_members)
        if (m->owner == owner) return m.get();
    return nullptr;
}

}  // namespace

namespace hostsim {

void setSteppedPasses(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stepped = on;
    for (const std::unique_ptr<Member>& m : g_members) m->granted = m->done;
    g_changed.notify_all();
}

bool steppedPasses() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stepped;
}

int runPasses(int passes) {
    std::unique_lock<std::mutex> lock(g_mutex);
    std::vector<const void*> owners;
    for (const std::unique_ptr<Member>& m : g_members) owners.push_back(m->owner);
    // Round by round, each thread in turn makes one pass and is back at the
    // gate (or has left it) before the next one starts.
    for (int round = 0; round < passes; ++round) {
        for (const void* owner : owners) {
            Member* m = find(owner);
            if (m == nullptr) continue;
            m->granted = m->done + 1;
            g_changed.notify_all();
            g_changed.wait(lock, [owner]() {
                Member* current = find(owner);
                return current == nullptr || current->done >= current->granted;
            });
        }
    }
    return static_cast<int>(owners.size());
}

namespace gate {

void join(const void* owner) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (find(owner) == nullptr) g_members.push_back(std::unique_ptr<Member>(new Member{owner, 0, 0}));
}

void leave(const void* owner) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_members.size(); ++i)
        if (g_members[i]->owner == owner) {
            g_members.erase(g_members.begin() + static_cast<long>(i));
            break;
        }
    g_changed.notify_all();
}

bool awaitPass(const void* owner, const volatile int* stopFlag) {
    std::unique_lock<std::mutex> lock(g_mutex);
    for (;;) {
        if (__atomic_load_n(stopFlag, __ATOMIC_ACQUIRE) != 0) return false;
        Member* m = find(owner);
        if (!g_stepped || m == nullptr || m->done < m->granted) return true;
        g_changed.wait(lock);
    }
}

void passDone(const void* owner) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Member* m = find(owner);
    if (m != nullptr && m->done < m->granted) ++m->done;
    g_changed.notify_all();
}

void wake() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_changed.notify_all();
}

}  // namespace gate
}  // namespace hostsim
