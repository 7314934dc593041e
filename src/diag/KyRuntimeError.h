/// @file
/// KyRuntimeError: the library's one exception type. It is thrown only by the
/// reference-counted holder of the sensor thread's body and reaches the host.
#ifndef TORVANE_DIAG_KYRUNTIMEERROR_H
#define TORVANE_DIAG_KYRUNTIMEERROR_H

#include <exception>
#include <string>

#include "diag/export.h"

/// The exception thrown when the sensor thread's body cannot be wrapped
/// (construction of an ISensorController); what() is the reason.
class TORVANE_API KyRuntimeError : public std::exception {
public:
    /// An error with the reason `message`.
    explicit KyRuntimeError(const std::string& message) : m_strMessage(message) {}
    /// The same from a C text; a null text is an empty reason.
    explicit KyRuntimeError(const char*& message) : m_strMessage(message ? message : "") {}
    virtual ~KyRuntimeError() throw() {}
    /// The reason, valid as long as the exception.
    virtual const char* what() const throw() { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

#endif
