// StringHandler: the host framework's text helpers.
#ifndef TORVANE_PLATFORM_STRINGHANDLER_H
#define TORVANE_PLATFORM_STRINGHANDLER_H

#include <sstream>
#include <string>
#include <vector>

class StringHandler {
public:
    // Appends the pieces of text between separators to pieces, in text order
    // (empty pieces included; an empty text gives no piece).
    static void split(const std::string& text, std::vector<std::string>& pieces,
                      const std::string& separator);

    // One value read from the text as a stream reads it; T() when none.
    template <typename T>
    static T str2type(const std::string& text) {
        std::istringstream stream(text);
        T value = T();
        stream >> value;
        return value;
    }
};

#endif
