// SafePointer: the host framework's reference-counted holder. Failures are
// reported with "SafePointer Report:" on the console and a KyRuntimeError.
#ifndef TORVANE_PLATFORM_SAFEPOINTER_H
#define TORVANE_PLATFORM_SAFEPOINTER_H

#include <pthread.h>
#include <stdio.h>

#include <string>
#include <typeinfo>

#include "diag/KyRuntimeError.h"

// Counter shared by all holders of one object.
class RefCounter {
public:
    // The count starts at 1 for the holder that creates the counter, which is why SafePointer's
    // constructor never calls inc_reference().
    explicit RefCounter(const void* pointer) : m_pPointer(pointer), m_nCount(1) {
        pthread_mutex_init(&m_mutex, NULL);
    }
    ~RefCounter() { pthread_mutex_destroy(&m_mutex); }
    bool lock() { return pthread_mutex_lock(&m_mutex) == 0; }
    bool unlock() { return pthread_mutex_unlock(&m_mutex) == 0; }
    // Both are called with the counter locked.
    bool inc_reference() { ++m_nCount; return true; }
    // Returns the new count so that the caller can decide on deletion after it has unlocked.
    int dec_reference() { return --m_nCount; }
    const void* getPointer() const { return m_pPointer; }

private:
    RefCounter(const RefCounter&);
    RefCounter& operator=(const RefCounter&);
    const void* m_pPointer;
    int m_nCount;
    pthread_mutex_t m_mutex;
};

template <typename T>
class SafePointer {
public:
    // Takes ownership of pointer; a null object cannot be held.
    explicit SafePointer(T* pointer) : m_pObject(pointer), m_pCounter(NULL) {
        // report() throws, so no counter is allocated for a null pointer and the constructor never
        // completes.
        if (pointer == NULL) report("Construct from NULL original pointer");
        m_pCounter = new RefCounter(pointer);
    }
    SafePointer(const SafePointer& other) : m_pObject(other.m_pObject), m_pCounter(other.m_pCounter) {
        inc_reference();
    }
    SafePointer& operator=(const SafePointer& other) {
        if (this != &other) {
            // The copy keeps the other object's count above zero while this holder lets go of its
            // own, which matters when other lives inside the object being released. From a count
            // of 1, the copy makes it 2, the inc_reference() below 3, and the copy's destruction 2
            // again.
            SafePointer copy(other);
            dec_reference();
            m_pObject = copy.m_pObject;
            m_pCounter = copy.m_pCounter;
            inc_reference();
        }
        return *this;
    }
    ~SafePointer() { dec_reference(); }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }

    // Prints the report line and throws the same text.
    static void report(const char* reason) {
        std::string text = std::string("SafePointer Report:") + typeid(T).name() + " " + reason;
        puts(text.c_str());
        throw KyRuntimeError(text);
    }

private:
    void inc_reference() {
        if (m_pCounter == NULL) report("Already destructed 1");
        if (!m_pCounter->lock()) report("Already destructed 2");
        // The mutex is released before the throw; otherwise the next holder to lock this counter
        // would block for good.
        if (m_pCounter->getPointer() != m_pObject) {
            m_pCounter->unlock();
            throw KyRuntimeError("not valid pointer in inc_reference ");
        }
        if (!m_pCounter->inc_reference()) {
            m_pCounter->unlock();
            report("Already destructed 3");
        }
        m_pCounter->unlock();
    }
    void dec_reference() {
        // A holder that has already let go has a null counter, so a repeated release does nothing.
        if (m_pCounter == NULL) return;
        m_pCounter->lock();
        if (m_pCounter->getPointer() != m_pObject) {
            m_pCounter->unlock();
            throw KyRuntimeError("not valid pointer in dec_reference");
        }
        // The result is kept in a local because, once unlocked, another holder may delete the
        // counter. With two holders, one gets 1 and leaves; the other gets 0 and deletes.
        int left = m_pCounter->dec_reference();
        m_pCounter->unlock();
        if (left == 0) {
            // The object is deleted as a T, so a T that is a base class needs a virtual
            // destructor, as CallableBase has.
            delete m_pObject;
            delete m_pCounter;
        }
        m_pObject = NULL;
        m_pCounter = NULL;
    }

    T* m_pObject;
    RefCounter* m_pCounter;
};

#endif
