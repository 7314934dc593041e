// KyRuntimeError: the library's exception type.
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "diag/KyRuntimeError.h"

namespace {

// Checks that the exception owns its message: changing the source string or copying the exception
// leaves what() unaltered, a NULL pointer gives an empty text, and a handler for std::exception
// catches it.
TEST(KyRuntimeError, CarriesACopyOfItsMessage) {
    std::string text = "Construct from NULL <T>pointer";
    KyRuntimeError error(text);
    text = "changed";
    EXPECT_STREQ("Construct from NULL <T>pointer", error.what());

    KyRuntimeError copy(error);
    EXPECT_STREQ("Construct from NULL <T>pointer", copy.what());
}

TEST(KyRuntimeError, FromACharacterPointer) {
    const char* text = "not valid pointer in dec_reference";
    EXPECT_STREQ("not valid pointer in dec_reference", KyRuntimeError(text).what());
    const char* none = NULL;
    EXPECT_STREQ("", KyRuntimeError(none).what());
}

TEST(KyRuntimeError, IsCaughtAsAStandardException) {
    try {
        throw KyRuntimeError(std::string("Already destructed 2"));
    } catch (const std::exception& e) {
        EXPECT_STREQ("Already destructed 2", e.what());
        return;
    }
    // Reached only if nothing was thrown, because the handler returns.
    ADD_FAILURE() << "not caught";
}

}  // namespace
