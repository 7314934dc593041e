// Api: the routes of the page's JSON API, their checks and their answers.
// The controller's values and style are read and set through its host
// interface; the other operations run the emulator's own commands, with
// arguments this file has checked, so the page and the prompt do the same.
#include "web/Api.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "camera/CommandTable.h"
#include "camera/Handlers.h"
#include "common/KeyNames.h"
#include "camera/SchemeExplain.h"
#include "web/Camera.h"
#include "files/StyleCheck.h"
#include "web/Variant.h"
#include "controller/SchemeView.h"
#include "ispsim.h"
#include "platform/KyDeviceTime.h"
#include "platform/ia_ioctrl.h"

using json = nlohmann::ordered_json;

namespace {

// Serves the page's API by registering GET and POST handlers on an httplib server, which turn
// requests into calls on one shared WebCamera. A handler first checks the query and body, and each
// helper reports through a Check, so the first failure becomes the reply. It then takes a
// WebCamera::Hold, which it keeps until the answer is written, because channels, controllers and
// documents belong to the running session. Changes go either straight to the controller or as a
// command line through runCommand, are followed by camera.changed(), and the reply reports the
// state read back afterwards. Replies leave through answer(), which settles the encoding and the
// status.
const char kJson[] = "application/json";
// Lines of the ISP call log a logs request shows at most.
const int kMaxLogCount = 1000;

// Said in an answer whose texts held bytes that are not UTF-8.
const char kNotUtf8[] = "bytes that are not UTF-8 (from the device's files) are shown as U+FFFD";

// A text of the device's files (the style, a detail text, a finding that
// quotes one) may hold bytes that are not UTF-8, which JSON cannot carry:
// each is then replaced by U+FFFD and the answer says so in "notUtf8".
void answer(httplib::Response& res, int status, json body) {
    std::string text;
    try {
        // dump() is strict about UTF-8 and throws on the first bad byte, so the usual answer costs
        // one pass and only an affected one is written twice.
        text = body.dump();
    } catch (const json::type_error& e) {
        const int kInvalidUtf8 = 316;   // nlohmann's error for such a byte
        // Other type errors are not about the text's bytes, so replacing characters would not cure
        // them; they go on to the caller.
        if (e.id != kInvalidUtf8) throw;
        // The body must be a JSON object here, since a named field is added to it. It was passed
        // by value, so the caller's copy does not gain the field.
        body["notUtf8"] = kNotUtf8;
        // The arguments before the error handler repeat dump()'s defaults (compact, no ASCII
        // escaping), so both paths write the same format.
        text = body.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    res.status = status;
    res.set_content(text, kJson);
}

// The outcome of reading a request: ok, or the 4xx status and its reason.
struct Check {
    // 0 means no failure, so a default-constructed Check is the success value the helpers return.
    // Otherwise this is the HTTP status that refuse() sends.
    int status = 0;
    std::string error;
    bool ok() const { return status == 0; }
};

// The default 400 is for a malformed request; callers pass another status where the request is
// well formed but cannot be met, such as 404 for a channel the device lacks.
Check bad(const std::string& error, int status = 400) {
    Check c;
    c.status = status;
    c.error = error;
    return c;
}

// Returns void so that a handler, which also returns void, can refuse and leave in one statement.
void refuse(httplib::Response& res, const Check& c) { answerError(res, c.status, c.error); }

// A whole decimal number of 32 bits, as text: an optional "-" and digits,
// nothing before or after them (no blank, no "+", no NUL in the text).
bool parseInt32(const std::string& text, int& value) {
    // Index of the first digit: 1 after a minus sign, otherwise 0. A text that ends there, "" or
    // "-", has no digits and is refused by the size test below.
    size_t digits = text.compare(0, 1, "-") == 0 ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    // strtoll reports overflow only through errno and never clears it, so it is reset first. A
    // 30-digit text sets ERANGE; 3000000000 fits a long long and is caught by the 32-bit range
    // test instead.
    errno = 0;
    long long n = strtoll(text.c_str(), NULL, 10);
    if (errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

// A JSON number that is a whole number of 32 bits.
bool jsonInt32(const json& v, int& value) {
    // Unsigned numbers must be tested first, because is_number_integer() is true for them as well.
    // Read as int64_t, 18446744073709551615 would turn into -1 and pass the range test below.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return false;
        value = static_cast<int>(v.get<uint64_t>());
        return true;
    }
    // What gets past this line is a signed integer. A number written with a fraction or exponent,
    // such as 2.0 or 1e3, is parsed as floating point and refused even though its value is whole.
    if (!v.is_number_integer()) return false;
    int64_t n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

Check intField(const json& body, const char* name, int& value) {
    // The test must come before body[name]: on a const json object, operator[] may not be used
    // with an absent key. On failure value keeps what the caller put in it, which is how optional
    // fields hold their defaults.
    if (!body.contains(name)) return bad(std::string("\"") + name + "\" is missing");
    if (!jsonInt32(body[name], value))
        return bad(std::string("\"") + name + "\" is not a whole number of 32 bits: " +
                   body[name].dump());
    return Check();
}

// The body of a POST: a JSON object (an empty body counts as {}).
Check readBody(const httplib::Request& req, json& body) {
    if (req.body.empty()) {
        body = json::object();
        return Check();
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. That
    // has to be tested before the type, so that broken JSON and valid JSON of another type, such
    // as [1], get different reasons.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) return bad("the body is not JSON");
    if (!body.is_object()) return bad("the body is not a JSON object");
    return Check();
}

// Fields of a body that a route does not know are refused, so a misspelt
// field is never silently ignored.
Check onlyFields(const json& body, const std::set<std::string>& known) {
    // The JSON type keeps insertion order, so the field named in the refusal is the first unknown
    // one in the body.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (!known.count(it.key())) return bad("unknown field \"" + it.key() + "\"");
    return Check();
}

// Query parameters a route does not know, and a parameter given twice, are
// refused as the body's fields are: neither is silently passed over.
Check onlyParams(const httplib::Request& req, const std::set<std::string>& known) {
    // params is a multimap, so a repeated parameter shows up as several entries under one name.
    // Without the count test, get_param_value() would pick one of them and drop the others.
    for (auto it = req.params.begin(); it != req.params.end(); ++it) {
        if (!known.count(it->first)) return bad("unknown parameter \"" + it->first + "\"");
        if (req.params.count(it->first) > 1) return bad("parameter \"" + it->first + "\" is given more than once");
    }
    return Check();
}

// The channel a request names (its "channel" query parameter or body
// field), or the device's first channel. With a WebCamera::Hold.
Check readChannel(WebCamera& camera, const httplib::Request& req, const json* body, int& id) {
    // The list belongs to the session, so the caller's Hold must last for as long as the id is
    // used. body is NULL for a GET, and then only the query is looked at.
    std::vector<EmuSession::Channel>& channels = camera.session().channels();
    if (channels.empty()) return bad("no controller is running", 503);
    // The default, used when neither place names a channel. The parsers below overwrite it only
    // when they succeed, and the empty list was ruled out just above.
    id = channels[0].id;
    bool given = false;
    std::string shown;
    if (body && body->contains("channel")) {
        if (req.has_param("channel")) return bad("the channel is given both in the query and in the body");
        given = true;
        shown = (*body)["channel"].dump();
        if (!jsonInt32((*body)["channel"], id)) return bad("channel " + shown + " is not a number");
    } else if (req.has_param("channel")) {
        given = true;
        shown = req.get_param_value("channel");
        if (!parseInt32(shown, id)) return bad("channel \"" + shown + "\" is not a number");
    }
    // The default id came from the list itself, so only an id given by the request needs looking
    // up. Once this passes, handlers can dereference camera.channel(id) without testing it for
    // NULL.
    if (given && camera.channel(id) == NULL) {
        std::string ids;
        for (EmuSession::Channel& ch : channels) ids += (ids.empty() ? "" : ", ") + std::to_string(ch.id);
        return bad("no channel " + shown + "; this device has channel(s) " + ids, 404);
    }
    return Check();
}

// A key of the library's key table, given as a number.
Check checkKey(int key, const std::string& shown) {
    // The sign is tested before the cast, since -1 would otherwise be looked up as 4294967295.
    // shown is the text as the request gave it, so the message quotes the caller's own spelling.
    if (key < 0 || findKey(static_cast<u32>(key)) == NULL)
        return bad("unknown key " + shown + " (not in the key table)");
    return Check();
}

// The keys of a "keys" query parameter: "34,2337,...".
Check readKeys(const httplib::Request& req, std::vector<u32>& keys) {
    if (!req.has_param("keys")) return bad("the \"keys\" parameter is missing (e.g. keys=34,2337)");
    std::istringstream in(req.get_param_value("keys"));
    std::string token;
    // Splitting yields an empty token for "34,,2337", which parseInt32 refuses. A comma at the
    // very end yields no further token, so "34," reads as the one key 34, and "keys=" yields none
    // and is refused after the loop.
    while (std::getline(in, token, ',')) {
        int key = 0;
        if (!parseInt32(token, key)) return bad("key \"" + token + "\" is not a number");
        Check c = checkKey(key, token);
        if (!c.ok()) return c;
        keys.push_back(static_cast<u32>(key));
    }
    if (keys.empty()) return bad("\"keys\" names no key");
    // Repeated keys are not merged, so they count towards this limit, which bounds the list later
    // handed to the library.
    if (keys.size() > keyTable().size()) return bad("\"keys\" names more keys than the key table holds");
    return Check();
}

// The values the library reports for the keys, as {"34": 50, ...}; keys it
// cannot answer are left out.
json readValues(ISensorController& c, const std::vector<u32>& keys) {
    // Builds the list in the library's own notation: keys 34 and 2337 give "(34,2337)".
    std::string list = "(";
    for (size_t i = 0; i < keys.size(); ++i) list += (i ? "," : "") + std::to_string(keys[i]);
    list += ")";
    std::string result;
    json values = json::object();
    // A failed query gives an empty object, not an error, so a reply that includes values still
    // carries its other fields.
    if (!c.getParameters(list, result)) return values;
    for (const KeyVal& kv : readPairs(result)) values[std::to_string(kv.key)] = kv.value;
    return values;
}

// Reads the controller afresh on each call, so it must come after a change for the reply to show
// the result. Callers use the object as the start of their reply and add fields such as "channel"
// to it. "factoryScheme" is schemeSum, which is also the highest number /api/scheme accepts.
json schemeState(ISensorController& c) {
    int scheme = -1, mode = 0;
    c.getParamScheme(scheme);
    c.getParamMode(mode);
    SchemeViewState view = SensorSchemeView::state(c);
    return {{"scheme", scheme}, {"mode", mode}, {"factoryScheme", view.schemeSum}};
}

// The lines a command printed, without the emulator's "[emu] " or
// "[chN] " prefix on the first.
std::string plain(const std::string& text) {
    // "[ch1] done" becomes "done". Text that starts with a bracket but has no "] " is returned
    // whole, and prefixes on later lines stay.
    if (!text.empty() && text[0] == '[') {
        size_t end = text.find("] ");
        if (end != std::string::npos) return text.substr(end + 2);
    }
    return text;
}

// Runs an emulator command with checked arguments: 200 with its lines, or
// 409 when the command reported a failure (the library refused).
void runCommand(WebCamera& camera, httplib::Response& res, int id, const std::string& line,
                bool changes) {
    std::string text;
    bool ok = camera.command(id, line, text);
    // Called whether or not the command succeeded, so a command that failed part way is also
    // followed by it.
    if (changes) camera.changed();
    // The controller is looked up and its state read only after the command has run, so both kinds
    // of answer describe the camera as the command left it.
    ISensorController& c = *camera.channel(id)->controller;
    json body = schemeState(c);
    body["channel"] = id;
    // The reason is what follows the first "error: ", whose 7 characters are skipped: "[ch1]
    // error: no file" is answered as "no file". A failure without that marker is passed on with
    // its whole text.
    size_t error = text.find("error: ");
    if (ok) body["message"] = plain(text);
    else body["error"] = error == std::string::npos ? text : text.substr(error + 7);
    answer(res, ok ? 200 : 409, body);
}

// Pads a clock part of 0 to 59, so 7 gives "07" and 42 stays "42".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

json worldState(WebCamera& camera) {
    json dn = json::array();
    std::set<int> seen;
    for (EmuSession::Channel& ch : camera.session().channels()) {
        // A negative ISP channel is read as channel 0. Controllers that share an ISP channel share
        // its day/night state, so the set lets each ISP channel into the list once: ISP channels
        // -1, 0 and 1 give two entries, 0 and 1.
        int isp = ch.ispChannel < 0 ? 0 : ch.ispChannel;
        if (!seen.insert(isp).second) continue;
        int32_t state = 0;
        ispsim::getValue(isp, IA_CMD_DN_STATE, state);
        dn.push_back({{"ispChannel", isp}, {"state", state}});
    }
    KyTime now = KyDeviceTime::getCurrentTime();
    // The debug setting is taken from what the "debug" command prints when it gets no argument.
    // With no controller running, channel 0 is passed, so the world can still be shown.
    std::string debug;
    camera.command(camera.session().channels().empty() ? 0 : camera.session().channels()[0].id,
                   "debug", debug);
    return {{"dayNight", dn},
            {"clock", twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second)},
            {"speed", camera.session().setup().speed},
            {"debug", plain(debug)}};
}

// The command lines of a world request, checked in full before any runs.
Check worldCommands(const json& body, std::vector<std::string>& lines) {
    // The lines are added in the order of the tests below, not in the order of the body's fields,
    // and run in that order later. When a later field is refused, lines may already hold earlier
    // ones; the caller then drops the list without running any.
    Check c = onlyFields(body, {"dayNight", "clock", "speed", "debug", "debugAssert", "fail"});
    if (!c.ok()) return c;
    if (body.contains("dayNight")) {
        const json& v = body["dayNight"];
        int state = 0;
        if (v == "day" || v == "night") lines.push_back("daynight " + v.get<std::string>());
        else if (jsonInt32(v, state)) lines.push_back("daynight " + std::to_string(state));
        else return bad("dayNight " + v.dump() + " is neither \"day\", \"night\" nor a state number");
    }
    if (body.contains("clock")) {
        const json& v = body["clock"];
        int h = -1, m = -1, sec = 0;
        char tail = 0;
        std::string t = v.is_string() ? v.get<std::string>() : "";
        // The trailing %c catches leftovers: "12:30" makes the first scan return 2, while
        // "12:30:45" makes it return 3 and falls to the second scan, which must return exactly 3.
        // The character test is needed as well, because %d accepts blanks and signs. Hours and
        // minutes start at -1, seconds at 0, as they may be left out.
        bool ok = t == "system" ||
                  ((sscanf(t.c_str(), "%2d:%2d%c", &h, &m, &tail) == 2 ||
                    (sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) == 3)) &&
                   t.find_first_not_of("0123456789:") == std::string::npos && h >= 0 && h < 24 &&
                   m >= 0 && m < 60 && sec >= 0 && sec < 60);
        if (!ok) return bad("clock " + v.dump() + " is not a time HH:MM[:SS] or \"system\"");
        lines.push_back("clock " + t);
    }
    if (body.contains("speed")) {
        const json& v = body["speed"];
        if (v == "max") lines.push_back("speed max");
        else if (v.is_number() && v.get<double>() > 0 && v.get<double>() <= 1e6) {
            std::ostringstream line;
            line << "speed " << v.get<double>();
            lines.push_back(line.str());
        } else return bad("speed " + v.dump() + " is not a factor above 0 (at most 1000000) or \"max\"");
    }
    // The type is settled here because body.value() below throws when the field holds something
    // other than a boolean. The flag only adds to a numeric debug level; alone it produces no
    // line, so the request ends as "nothing to change".
    if (body.contains("debugAssert") && !body["debugAssert"].is_boolean())
        return bad("debugAssert " + body["debugAssert"].dump() + " is not true or false");
    if (body.contains("debug")) {
        const json& v = body["debug"];
        int level = 0;
        if (v == "off") lines.push_back("debug off");
        else if (jsonInt32(v, level) && level >= 0)
            lines.push_back("debug " + std::to_string(level) +
                            (body.value("debugAssert", false) ? " assert" : ""));
        else return bad("debug " + v.dump() + " is not a level of 0 or more or \"off\"");
    }
    if (body.contains("fail")) {
        const json& v = body["fail"];
        if (v == "clear") lines.push_back("fail clear");
        else if (v.is_object()) {
            Check f = onlyFields(v, {"command", "status", "option", "times"});
            if (!f.ok()) return f;
            // These defaults stand for the fields left out: {"command": 5} becomes "fail 5 -1 any
            // -1". The command itself has no default and must be given.
            int cmd = 0, status = -1, times = -1;
            // Assigns and tests in one step, so f holds the reason when the refusal is returned.
            if (!(f = intField(v, "command", cmd)).ok()) return f;
            if (v.contains("status") && !(f = intField(v, "status", status)).ok()) return f;
            if (v.contains("times") && !(f = intField(v, "times", times)).ok()) return f;
            std::string option = "any";
            if (v.contains("option")) {
                const json& o = v["option"];
                if (o != "any" && o != "set" && o != "get")
                    return bad("fail option " + o.dump() + " is not any, set or get");
                option = o.get<std::string>();
            }
            lines.push_back("fail " + std::to_string(cmd) + " " + std::to_string(status) + " " +
                            option + " " + std::to_string(times));
        } else return bad("fail " + v.dump() + " is neither \"clear\" nor {\"command\": N, ...}");
    }
    // Reached with an empty list for {} (or an empty body) and for a body that holds only
    // debugAssert.
    if (lines.empty()) return bad("nothing to change: give dayNight, clock, speed, debug or fail");
    return Check();
}

// A POST route that names a channel: reads the body and the channel under
// the camera's lock, then hands them on.
typedef std::function<void(const json& body, int id, httplib::Response& res)> ChannelPost;
httplib::Server::Handler channelPost(WebCamera& camera, std::set<std::string> fields,
                                     ChannelPost handle) {
    // Done once at registration, so a route lists only its own fields and "channel" is accepted by
    // each route built here.
    fields.insert("channel");
    // The handler runs long after this function returns, so fields and handle are captured by
    // value. The camera is captured by reference and must outlive the server.
    return [&camera, fields, handle](const httplib::Request& req, httplib::Response& res) {
        json body;
        Check c = readBody(req, body);
        if (c.ok()) c = onlyFields(body, fields);
        if (c.ok()) c = onlyParams(req, {"channel"});
        // The checks above need only the request, so they run before the lock is taken. The Hold
        // then spans both readChannel and handle; releasing it between them could leave id naming
        // a channel that is gone.
        WebCamera::Hold hold(camera);
        int id = 0;
        if (c.ok()) c = readChannel(camera, req, &body, id);
        if (!c.ok()) return refuse(res, c);
        handle(body, id, res);
    };
}

// The GET counterpart of ChannelPost: it gets no body, so the channel can come only from the
// query. A route that takes further parameters, such as /api/values, does these steps itself,
// because channelGet refuses any parameter but "channel".
typedef std::function<void(int id, httplib::Response& res)> ChannelGet;
httplib::Server::Handler channelGet(WebCamera& camera, ChannelGet handle) {
    return [&camera, handle](const httplib::Request& req, httplib::Response& res) {
        Check c = onlyParams(req, {"channel"});
        WebCamera::Hold hold(camera);
        int id = 0;
        if (c.ok()) c = readChannel(camera, req, NULL, id);
        if (!c.ok()) return refuse(res, c);
        handle(id, res);
    };
}

json findingJson(const WebCamera& camera, const WebFinding& f) {
    // The fields and the formatted text are both built from this one copy, so the file named in
    // "text" matches the one in "file".
    const Finding shown = camera.shown(f.finding);
    return {{"channel", f.channel},
            {"file", shown.file},
            {"line", shown.line},
            {"severity", severityName(shown.severity)},
            {"message", shown.message},
            {"text", formatFinding(shown)},
            {"tab", f.tab},
            {"key", f.key}};
}

// The findings of channel id's documents (and those of every channel).
json findingsOf(const WebCamera& camera, const std::vector<WebFinding>& findings, int id) {
    json list = json::array();
    for (const WebFinding& f : findings)
        if (f.channel == id || f.channel == 0) list.push_back(findingJson(camera, f));
    return list;
}

// An absent value becomes null. variantDetail turns null back into an absent value, so the page
// can post a listed choice back unchanged.
json detailValueJson(const DetailValue& value) { return value ? json(*value) : json(nullptr); }

json variantJson(WebCamera& camera) {
    WebVariant variant = variantOf(camera.documents(), camera.firstDetail());
    json fields = json::array();
    // choices runs parallel to fields: choices[i] holds the values that can be chosen for
    // fields[i], and variantDetail relies on the same pairing.
    for (size_t i = 0; i < variant.fields.size(); ++i) {
        json choices = json::array();
        for (const DetailValue& choice : variant.choices[i]) choices.push_back(detailValueJson(choice));
        fields.push_back({{"name", variant.fields[i].name},
                          {"value", detailValueJson(variant.fields[i].own)},
                          {"choices", choices}});
    }
    const VariantFlash& flash = camera.flash();
    json flashBody = {{"folder", camera.shown(flash.folder)},
                      {"variant", flash.variant},
                      {"fresh", flash.fresh},
                      {"store", camera.shown(flash.store)},
                      {"kept", flash.kept}};
    // This error sits inside "flash" and concerns the flash only; the "error" added at the top
    // level below is the variant's own. Each is present only when there is one.
    if (!camera.flashError().empty()) flashBody["error"] = camera.flashError();
    json body = {{"file", camera.shown(camera.root() + kModuleConfigFile)}, {"detail", variant.detail}, {"fields", fields},
                 {"restarts", camera.restarts()}, {"flash", flashBody}};
    if (!variant.error.empty()) body["error"] = variant.error;
    return body;
}

// The detail text of the variant a request chooses: {"field": NAME, "value":
// one of the field's choices (null: the field left out)}.
Check variantDetail(const json& body, const WebVariant& variant, std::string& detail) {
    // Tested before the request's fields: without a readable variant no choice could be valid, so
    // the answer is a 409 about the camera's state, not a 400 about the body.
    if (!variant.error.empty()) return bad(variant.error, 409);
    if (!body.contains("field") || !body["field"].is_string()) return bad("\"field\" is missing or not a text");
    if (!body.contains("value") || !(body["value"].is_string() || body["value"].is_null()))
        return bad("\"value\" is missing or neither a text nor null (the field left out)");
    const std::string name = body["field"];
    const DetailValue value = body["value"].is_null() ? DetailValue() : DetailValue(body["value"].get<std::string>());
    std::string names, shown;
    for (size_t i = 0; i < variant.fields.size(); ++i) {
        // names and shown collect what could have been chosen while the loops search, so a refusal
        // can list it. By the time either list is used, its loop has run to the end and the list
        // is complete.
        names += (names.empty() ? "" : ", ") + variant.fields[i].name;
        if (variant.fields[i].name != name) continue;
        for (const DetailValue& choice : variant.choices[i]) {
            shown += (shown.empty() ? "" : ", ") + detailChoiceText(name, choice);
            if (choice != value) continue;
            // Starts from the present detail text and changes one field, so the other fields keep
            // their values. The result goes to the caller only as text; the restart is the
            // caller's step.
            detail = variant.detail;
            if (!setDetailField(detail, name, value))
                return bad("the library would not read " + detailChoiceText(name, value) + " from the detail text");
            return Check();
        }
        return bad(detailChoiceText(name, value) + " is not a value the diversity rules test; choose " + shown);
    }
    return bad("no rule tests the detail field \"" + name + "\"; the rules test " + (names.empty() ? "none" : names));
}

}  // namespace

void answerError(httplib::Response& res, int status, const std::string& error) {
    // Error texts quote parts of the request, whose bytes need not be UTF-8, so they too go
    // through answer().
    answer(res, status, {{"error", error}});
}

void addWebApiRoutes(httplib::Server& server, WebCamera& camera) {
    // The handlers copy this pointer, not the camera, so the camera must live as long as the
    // server can call them.
    WebCamera* cam = &camera;

    server.Get("/api/device", [cam](const httplib::Request& req, httplib::Response& res) {
        Check c = onlyParams(req, {});
        if (!c.ok()) return refuse(res, c);
        WebCamera::Hold hold(*cam);
        MachineInfo info = emuMachineInfo();
        // Stays an empty list when no controller is running. This route does not use readChannel,
        // so it still answers 200 where a channel route answers 503.
        json channels = json::array();
        for (EmuSession::Channel& ch : cam->session().channels()) {
            std::string version;
            ch.controller->getCameraVerInf(version);
            channels.push_back({{"id", ch.id},
                                {"ispChannel", ch.ispChannel},
                                {"sensorType", ch.controller->getSensorType()},
                                {"status", ch.controller->getSensorStatus()},
                                {"version", version}});
        }
        json keys = json::object();
        for (const KeyInfo& info : keyTable()) keys[std::to_string(info.key)] = info.name;
        answer(res, 200, {{"name", cam->session().setup().name},
                          {"deviceType", info.getDeviceType()},
                          {"model", info.getHardwareModel()},
                          {"channels", channels},
                          {"keys", keys}});
    });

    server.Get("/api/style", channelGet(camera, [cam](int id, httplib::Response& res) {
        answer(res, 200, {{"channel", id}, {"style", cam->channel(id)->controller->getUIStyleFile()}});
    }));

    server.Get("/api/values", [cam](const httplib::Request& req, httplib::Response& res) {
        std::vector<u32> keys;
        Check c = onlyParams(req, {"channel", "keys"});
        // keys is filled before the lock is taken, since parsing needs only the request and the
        // key table.
        if (c.ok()) c = readKeys(req, keys);
        WebCamera::Hold hold(*cam);
        int id = 0;
        if (c.ok()) c = readChannel(*cam, req, NULL, id);
        if (!c.ok()) return refuse(res, c);
        ISensorController& ctl = *cam->channel(id)->controller;
        json body = schemeState(ctl);
        body["channel"] = id;
        body["values"] = readValues(ctl, keys);
        answer(res, 200, body);
    });

    server.Post("/api/values", channelPost(camera, {"values"}, [cam](const json& body, int id,
                                                                     httplib::Response& res) {
        if (!body.contains("values") || !body["values"].is_object() || body["values"].empty())
            return refuse(res, bad("\"values\" is missing or not an object {\"KEY\": VALUE, ...}"));
        const json& values = body["values"];
        if (values.size() > keyTable().size())
            return refuse(res, bad("\"values\" holds more keys than the key table"));
        std::vector<u32> keys;
        std::string text;
        // The whole object is checked before setParameters is called, so a bad entry leaves the
        // camera untouched. {"34": 50, "2337": 1} becomes "(34,50)(2337,1)", in the body's order,
        // which decides what was applied if a key is refused.
        for (auto it = values.begin(); it != values.end(); ++it) {
            int key = 0, value = 0;
            if (!parseInt32(it.key(), key)) return refuse(res, bad("key \"" + it.key() + "\" is not a number"));
            Check c = checkKey(key, it.key());
            if (!c.ok()) return refuse(res, c);
            if (!jsonInt32(it.value(), value))
                return refuse(res, bad("the value of key " + it.key() + " is not a whole number of 32 bits: " +
                                       it.value().dump()));
            keys.push_back(static_cast<u32>(key));
            text += "(" + std::to_string(key) + "," + std::to_string(value) + ")";
        }
        ISensorController& ctl = *cam->channel(id)->controller;
        int status = ctl.setParameters(text, true);
        // Also needed after a refusal, because keys ahead of the refused one may have been
        // applied.
        cam->changed();
        json reply = schemeState(ctl);
        reply["channel"] = id;
        // The values are read back from the library, not echoed from the request, so the reply
        // shows what is in force even after a partial change.
        reply["values"] = readValues(ctl, keys);
        if (status == 0) return answer(res, 200, reply);
        // A non-zero status is the refused key with its sign turned: -34 means that key 34 was
        // refused.
        u32 refused = static_cast<u32>(-status);
        reply["refused"] = refused;
        reply["error"] = describeKey(refused) +
                         " was refused by its handler (ISP or video module); the keys after it "
                         "were not applied";
        answer(res, 409, reply);
    }));

    server.Post("/api/scheme", channelPost(camera, {"scheme"}, [cam](const json& body, int id,
                                                                     httplib::Response& res) {
        int scheme = 0;
        Check c = intField(body, "scheme", scheme);
        u32 factory = SensorSchemeView::state(*cam->channel(id)->controller).schemeSum;
        // The upper bound is included. With a schemeSum of 4, the numbers 0 to 4 pass and 4
        // selects the factory row. The sign is tested first so that the cast cannot turn a
        // negative number into a large one.
        if (c.ok() && (scheme < 0 || static_cast<u32>(scheme) > factory))
            c = bad("scheme " + std::to_string(scheme) + " is out of range 0.." +
                    std::to_string(factory) + " (" + std::to_string(factory) + " is the factory row)");
        if (!c.ok()) return refuse(res, c);
        runCommand(*cam, res, id, "scheme " + std::to_string(scheme), true);
    }));

    server.Post("/api/mode", channelPost(camera, {"mode"}, [cam](const json& body, int id,
                                                                 httplib::Response& res) {
        int mode = 0;
        Check c = intField(body, "mode", mode);
        if (c.ok() && mode != 0 && mode != 1) c = bad("mode " + std::to_string(mode) + " is neither 0 nor 1");
        if (!c.ok()) return refuse(res, c);
        runCommand(*cam, res, id, "mode " + std::to_string(mode), true);
    }));

    server.Post("/api/flush", channelPost(camera, {}, [cam](const json&, int id, httplib::Response& res) {
        runCommand(*cam, res, id, "flush", true);
    }));

    server.Post("/api/reload", channelPost(camera, {}, [cam](const json&, int id, httplib::Response& res) {
        runCommand(*cam, res, id, "reload", true);
    }));

    server.Post("/api/restore", channelPost(camera, {"key"}, [cam](const json& body, int id,
                                                                   httplib::Response& res) {
        int key = 0;
        Check c = intField(body, "key", key);
        if (c.ok()) c = checkKey(key, std::to_string(key));
        if (!c.ok()) return refuse(res, c);
        runCommand(*cam, res, id, "restore " + std::to_string(key), true);
    }));

    server.Post("/api/factory-reset", channelPost(camera, {"confirm"}, [cam](const json& body, int id,
                                                                             httplib::Response& res) {
        // Only the JSON value true confirms; the text "true" and the number 1 are of other types
        // and compare unequal.
        if (!body.contains("confirm") || body["confirm"] != true)
            return refuse(res, bad("a factory reset removes every scheme file; confirm it with \"confirm\": true"));
        runCommand(*cam, res, id, "factory-reset", true);
    }));

    server.Get("/api/findings", channelGet(camera, [cam](int id, httplib::Response& res) {
        const StyleDocuments& docs = cam->documents();
        // inputs and channels run parallel. The pair of paths replaces the empty list, so a
        // channel without documents is answered with [].
        json documents = json::array();
        for (size_t i = 0; i < docs.inputs.size(); ++i)
            if (docs.channels[i].id == id)
                documents = {cam->shown(docs.inputs[i].stylePath), cam->shown(docs.inputs[i].diversityPath)};
        json files = json::array();
        for (const std::string& file : docs.files) files.push_back(cam->shown(file));
        answer(res, 200, {{"channel", id},
                          {"watching", cam->watching()},
                          {"checks", cam->checks()},
                          {"restarts", cam->restarts()},
                          {"documents", documents},
                          {"files", files},
                          {"findings", findingsOf(*cam, docs.findings, id)},
                          {"refused", findingsOf(*cam, cam->refused(), id)}});
    }));

    server.Get("/api/variant", [cam](const httplib::Request& req, httplib::Response& res) {
        Check c = onlyParams(req, {});
        if (!c.ok()) return refuse(res, c);
        WebCamera::Hold hold(*cam);
        answer(res, 200, variantJson(*cam));
    });

    server.Post("/api/variant", [cam](const httplib::Request& req, httplib::Response& res) {
        json body;
        Check c = readBody(req, body);
        if (c.ok()) c = onlyFields(body, {"field", "value"});
        if (c.ok()) c = onlyParams(req, {});
        WebCamera::Hold hold(*cam);
        std::string detail;
        // Computed under the Hold and kept as a copy, so the comparison and the edit below work on
        // the variant the camera ran as when the request came in.
        const WebVariant variant = variantOf(cam->documents(), cam->firstDetail());
        if (c.ok()) c = variantDetail(body, variant, detail);
        if (!c.ok()) return refuse(res, c);
        std::vector<WebFinding> findings;
        std::string error;
        // When the edit leaves the detail text as it was, the camera is not restarted and the
        // request still succeeds.
        if (detail == variant.detail) {
            json reply = variantJson(*cam);
            reply["message"] = "the camera runs as this variant already";
            return answer(res, 200, reply);
        }
        if (!cam->restartAsVariant(detail, &findings, &error)) {
            json list = json::array();
            // The findings that stopped the restart are listed without a channel filter, since
            // this route concerns the whole device.
            for (const WebFinding& f : findings) list.push_back(findingJson(*cam, f));
            return answer(res, 409, {{"error", error}, {"findings", list}});
        }
        // Built anew after the restart; the variant read above describes the camera before it.
        json reply = variantJson(*cam);
        reply["message"] = "restarted as " + detail;
        answer(res, 200, reply);
    });

    server.Get("/api/why", channelGet(camera, [cam](int id, httplib::Response& res) {
        // emuWorld gets the session and no channel id, so the channel is selected in the session
        // first.
        cam->session().selectChannel(id);
        SchemeExplanation e = explainScheme(*cam->channel(id)->controller, emuWorld(cam->session()));
        answer(res, 200, {{"channel", id},
                          {"started", e.started},
                          {"scheme", e.schemeInForce},
                          {"rule", e.rule},
                          {"schemeDue", e.schemeDue},
                          {"switchDue", e.switchDue},
                          {"facts", e.facts}});
    }));

    server.Get("/api/world", [cam](const httplib::Request& req, httplib::Response& res) {
        Check c = onlyParams(req, {});
        if (!c.ok()) return refuse(res, c);
        WebCamera::Hold hold(*cam);
        answer(res, 200, worldState(*cam));
    });

    server.Post("/api/world", [cam](const httplib::Request& req, httplib::Response& res) {
        json body;
        std::vector<std::string> lines;
        Check c = readBody(req, body);
        if (c.ok()) c = onlyParams(req, {});
        if (c.ok()) c = worldCommands(body, lines);
        if (!c.ok()) return refuse(res, c);
        WebCamera::Hold hold(*cam);
        json messages = json::array();
        // With no controller running, the commands get channel 0 instead of a 503, as in
        // worldState.
        int id = cam->session().channels().empty() ? 0 : cam->session().channels()[0].id;
        for (const std::string& line : lines) {
            std::string text;
            cam->command(id, line, text);
            // One message per command, in worldCommands' order, which can differ from the order of
            // the body's fields.
            messages.push_back(plain(text));
        }
        cam->changed();
        json reply = worldState(*cam);
        reply["messages"] = messages;
        answer(res, 200, reply);
    });

    server.Get("/api/logs", [cam](const httplib::Request& req, httplib::Response& res) {
        // Stands when the request gives no count. A given one must be 1 to 1000, so 0 and 1001 are
        // refused; it limits the ISP call log only, as the other two commands take no count.
        int count = 20;
        Check c = onlyParams(req, {"channel", "count"});
        if (c.ok() && req.has_param("count") &&
            (!parseInt32(req.get_param_value("count"), count) || count < 1 || count > kMaxLogCount))
            c = bad("count \"" + req.get_param_value("count") + "\" is not 1.." + std::to_string(kMaxLogCount));
        WebCamera::Hold hold(*cam);
        int id = 0;
        if (c.ok()) c = readChannel(*cam, req, NULL, id);
        if (!c.ok()) return refuse(res, c);
        std::string isp, video, errlog;
        cam->command(id, "isplog " + std::to_string(count), isp);
        cam->command(id, "video", video);
        cam->command(id, "errlog", errlog);
        answer(res, 200, {{"channel", id}, {"isp", plain(isp)}, {"video", plain(video)}, {"errlog", plain(errlog)}});
    });
}
