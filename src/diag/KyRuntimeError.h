// KyRuntimeError: the library's one exception type. It is thrown only by the
// reference-counted holder of the sensor thread's body and reaches the host.
#ifndef TORVANE_DIAG_KYRUNTIMEERROR_H
#define TORVANE_DIAG_KYRUNTIMEERROR_H

#include <exception>
#include <string>

#include "diag/export.h"

class TORVANE_API KyRuntimeError : public std::exception {
public:
    explicit KyRuntimeError(const std::string& message) : m_strMessage(message) {}
    explicit KyRuntimeError(const char*& message) : m_strMessage(message ? message : "") {}
    virtual ~KyRuntimeError() throw() {}
    virtual const char* what() const throw() { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

#endif
