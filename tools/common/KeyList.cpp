// torvane keys: the key table copied from the library, as aligned columns or
// as CSV. Rows without handler show "-" as their command and handler.
#include "common/KeyList.h"

#include <iomanip>
#include <string>

#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"
#include "common/KeyNames.h"

namespace {

// Prints the key table in one of two layouts, both built from the same two text helpers, so a
// row's command and handler read alike in CSV and in columns. The subcommand's callback turns the
// chosen format into a call of runKeyList on standard output and throws only on a nonzero status.
const char kHandlerPrefix[] = "&ISensorController::";
const char kNoHandler[] = "NULL";

// "doIaCmd" for "&ISensorController::doIaCmd", "-" for a row without handler.
std::string shortHandler(const std::string& handler) {
    if (handler == kNoHandler) return "-";
    const std::string prefix = kHandlerPrefix;
    if (handler.compare(0, prefix.size(), prefix) == 0) return handler.substr(prefix.size());
    return handler;
}

std::string commandText(const KeyInfo& info) {
    // The handler name decides, not the number, so a command number of 0 beside a real handler
    // still prints as 0.
    return info.handler == kNoHandler ? "-" : std::to_string(info.ia_cmd);
}

}  // namespace

int runKeyList(KeyListFormat format, std::ostream& out) {
    const std::vector<KeyInfo>& table = keyTable();
    if (format == KeyListFormat::Csv) {
        out << "name,key,command,handler\n";
        for (const KeyInfo& info : table)
            out << info.name << ',' << info.key << ',' << commandText(info) << ','
                << shortHandler(info.handler) << '\n';
        return 0;
    }
    size_t nameWidth = 4;
    for (const KeyInfo& info : table) nameWidth = std::max(nameWidth, info.name.size());
    // setw holds for one output only, while left and right persist, so each row sets the alignment
    // twice.
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "name" << std::right
        << std::setw(7) << "key" << std::setw(9) << "command" << "  handler\n";
    for (const KeyInfo& info : table)
        out << std::left << std::setw(static_cast<int>(nameWidth)) << info.name << std::right
            << std::setw(7) << info.key << std::setw(9) << commandText(info) << "  "
            << shortHandler(info.handler) << '\n';
    return 0;
}

void addKeysCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("keys", "list the key table: name, key, command, handler");
    // Static because the callback runs after this function has returned.
    static std::string format = "table";
    // The match also rewrites the text as listed, so CSV arrives as csv and the exact comparison
    // in the callback holds.
    sub->add_option("--format", format, "table (default) or csv")
        ->transform(CLI::IsMember({"table", "csv"}, CLI::ignore_case));
    sub->callback([]() {
        int status = runKeyList(format == "csv" ? KeyListFormat::Csv : KeyListFormat::Table, std::cout);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
