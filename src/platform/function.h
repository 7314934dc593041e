// function<R>: the host framework's copyable callable holder, used for thread
// bodies. It wraps a free function or a member function bound to an object.
#ifndef TORVANE_PLATFORM_FUNCTION_H
#define TORVANE_PLATFORM_FUNCTION_H

#include <stddef.h>

#include "platform/SafePointer.h"

template <typename R>
class CallableBase {
public:
    virtual ~CallableBase() {}
    virtual R call() = 0;
};

template <typename R>
class FreeCallable : public CallableBase<R> {
public:
    explicit FreeCallable(R (*fn)()) : m_fn(fn) {}
    R call() { return m_fn(); }

private:
    R (*m_fn)();
};

template <typename R, typename C>
class MemberCallable : public CallableBase<R> {
public:
    MemberCallable(C* object, R (C::*fn)()) : m_pObject(object), m_fn(fn) {}
    R call() { return (m_pObject->*m_fn)(); }

private:
    C* m_pObject;
    R (C::*m_fn)();
};

template <typename R>
class function {
public:
    explicit function(R (*fn)()) : m_ptr(fn ? new FreeCallable<R>(fn) : NULL) {}
    // A member function of a null object is refused: the holder would be empty.
    template <typename C>
    function(C* object, R (C::*fn)()) : m_ptr(make(object, fn)) {}

    R operator()() const { return m_ptr->call(); }

private:
    template <typename C>
    static CallableBase<R>* make(C* object, R (C::*fn)()) {
        if (object == NULL || fn == NULL)
            SafePointer<CallableBase<R> >::report("Construct from NULL <T>pointer");
        return new MemberCallable<R, C>(object, fn);
    }

    SafePointer<CallableBase<R> > m_ptr;
};

#endif
