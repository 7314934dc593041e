// The style work of the floors, with TinyXML.
#include "StyleFloor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "MandatedWork.h"
#include "platform/KyFile.h"

namespace {

const int kDefaultFromStyle[] = {49, 50, 1537};  // the current value may stay the default
const int kWdrPlaceholder = 10;
const int kBeawayPlaceholder = 11;
// A current value of 100 never replaces the ISP's default, even when the ISP lists it.
const int kKeepDefault = 100;
// Size of the look-up buffer with its closing zero, so at most 9 characters of a value count.
const size_t kDetailValueLen = 10;
const size_t kConditionChars = 5;

bool hasId(const TiXmlElement* element, int cmd) {
    const char* id = element->Attribute("id");
    return id != NULL && atoi(id) == cmd;
}

// Depth first, the element before its children; a match's children are not
// searched, the walk goes on after it.
template <typename F>
void forEachMatch(TiXmlElement* element, int cmd, F& f) {
    // The step to the next sibling reads e after f(e) has run, so a callback must not remove the
    // element it is given.
    for (TiXmlElement* e = element; e; e = e->NextSiblingElement()) {
        if (hasId(e, cmd)) f(e);
        else if (e->FirstChildElement()) forEachMatch(e->FirstChildElement(), cmd, f);
    }
}

// The root is tested on its own because forEachMatch would also walk the root's siblings. If the
// root matches, nothing below it is visited.
template <typename F>
void forEachMatchFrom(TiXmlElement* root, int cmd, F f) {
    if (root == NULL) return;
    if (hasId(root, cmd)) {
        f(root);
        return;
    }
    if (root->FirstChildElement()) forEachMatch(root->FirstChildElement(), cmd, f);
}

// The walk only notes the match, and the removal waits until it is over. With several matches the
// last one noted goes. A matching root stays, since its parent is the document and not an element.
void deleteById(TiXmlElement* root, int cmd) {
    TiXmlElement* node = NULL;
    forEachMatchFrom(root, cmd, [&node](TiXmlElement* e) { node = e; });
    if (node && node->Parent() && node->Parent()->ToElement()) node->Parent()->RemoveChild(node);
}

// Records come out in document order, parents before children, duplicates included. Once max is
// reached the walk goes on but stores nothing more.
void collectKeyVals(const TiXmlElement* element, KeyVal* records, size_t max, size_t& count) {
    for (const TiXmlElement* e = element; e; e = e->NextSiblingElement()) {
        const char* id = e->Attribute("id");
        const char* value = e->Attribute("value");
        if (id && value && count < max) {
            records[count].key = static_cast<u32>(atoi(id));
            records[count].value = atoi(value);
            ++count;
        }
        if (e->FirstChildElement()) collectKeyVals(e->FirstChildElement(), records, max, count);
    }
}

// The detail field's value (the text between the "=" after the name and
// the next ")"), cut to the look-up buffer; false when there is none.
bool detailField(const char* detail, const char* name, char* value) {
    const char* at = strstr(detail, name);
    if (at == NULL) return false;
    const char* eq = strchr(at, '=');
    if (eq == NULL) return false;
    const char* close = strchr(eq, ')');
    if (close == NULL) return false;
    // For "(A=12)" the "=" is at 2 and the ")" at 5, so 2 characters are copied. No closing zero
    // is written: the caller has to pass a zeroed buffer of kDetailValueLen bytes.
    size_t len = std::min(static_cast<size_t>(close - eq - 1), kDetailValueLen - 1);
    memcpy(value, eq + 1, len);
    return true;
}

bool conditionHolds(const std::string& accepted, const char* value) {
    size_t start = 0;
    for (;;) {
        size_t comma = accepted.find(',', start);
        std::string piece = accepted.substr(start, comma == std::string::npos ? std::string::npos
                                                                              : comma - start);
        // At most 5 characters are compared, so "abcde1" accepts "abcde2". Shorter texts must be
        // equal in full, as the closing zero is compared too.
        if (0 == strncmp(piece.c_str(), value, kConditionChars)) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The whole list is tried last, which lets a value with a comma of its own match: "1,2" equals
    // neither "1" nor "2" but does equal the list "1,2".
    return 0 == strncmp(accepted.c_str(), value, kConditionChars);
}

void updateTab(TiXmlDocument& style, const char* operation, const char* tabKey,
               const TiXmlElement* newTab) {
    TiXmlElement* root = style.RootElement();
    if (root == NULL || operation == NULL || tabKey == NULL) return;
    // Only direct children of the root are candidates, and the first with the key is taken.
    TiXmlElement* tab = root->FirstChildElement();
    for (; tab; tab = tab->NextSiblingElement()) {
        const char* key = tab->Attribute("key");
        if (key && 0 == strcmp(key, tabKey)) break;
    }
    if (tab == NULL) return;
    if (0 == strcmp(operation, "Modify")) {
        if (newTab) {
            // The old tab marks the place, so the copy goes in before RemoveChild deletes it.
            // TinyXML inserts a clone, and the rule's own element stays with its document.
            root->InsertAfterChild(tab, *newTab);
            root->RemoveChild(tab);
        }
    } else if (0 == strcmp(operation, "AddAfter")) {
        if (newTab) root->InsertAfterChild(tab, *newTab);
    } else if (0 == strcmp(operation, "Delete")) {
        root->RemoveChild(tab);
    }
}

}  // namespace

// The text is zero-terminated by the extra calloc byte and belongs to the caller, who frees it. A
// negative length gives NULL.
char* readBack(const char* path) {
    INT64 length = 0;
    {
        KyFile file;
        file.open(path);
        length = file.getLength();
    }
    if (length < 0) return NULL;
    char* text = static_cast<char*>(calloc(static_cast<size_t>(length) + 1, 1));
    KyFile file;
    if (file.open(path)) keepValue(static_cast<size_t>(file.read(text, static_cast<u32>(length))));
    file.close();
    return text;
}

// The result comes from readBack, so the caller frees it and must expect NULL.
char* mergeFloor(const std::string& style, const std::string& diversity, const char* detail) {
    TiXmlDocument styleDoc;
    TiXmlDocument diversityDoc;
    styleDoc.Parse(style.c_str(), NULL, TIXML_ENCODING_UTF8);
    diversityDoc.Parse(diversity.c_str(), NULL, TIXML_ENCODING_UTF8);
    applyDiversityRules(styleDoc, diversityDoc, detail);
    styleDoc.SaveFile(kFloorScratchFile);
    checkSwitchFile();  // the read-back's open trace
    return readBack(kFloorScratchFile);
}

DynamicParams readDynamicParams(int channel) {
    DynamicParams params;
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    if (0 != ia_ioctrl_v2(channel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list)) return params;
    // The reported count is also held to the array's size.
    for (u32 i = 0; i < list.cmd_cnt && i < IA_DYNAMIC_CMDS_MAX; ++i) {
        ia_dynamic_params_attr_st attr;
        memset(&attr, 0, sizeof(attr));
        ia_ioctrl_v2(channel, static_cast<ia_cmd_e>(list.cmd_list[i]), IA_CMD_OPT_GET_PARAM_RNAGE, &attr);
        // Both vectors grow together, because adjustStyle pairs them by index.
        params.cmds.push_back(static_cast<int>(list.cmd_list[i]));
        params.attrs.push_back(attr);
    }
    return params;
}

void applyDiversityRules(TiXmlDocument& style, const TiXmlDocument& diversity, const char* detail) {
    // Each top-level element is one rule.
    for (const TiXmlElement* rule = diversity.RootElement(); rule; rule = rule->NextSiblingElement()) {
        for (const TiXmlAttribute* attr = rule->FirstAttribute(); attr; attr = attr->Next()) {
            char value[kDetailValueLen];
            memset(value, 0, sizeof(value));
            if (!detailField(detail, attr->Name(), value)) continue;
            if (!conditionHolds(attr->ValueStr(), value)) continue;
            for (const TiXmlElement* op = rule->FirstChildElement(); op; op = op->NextSiblingElement())
                updateTab(style, op->Value(), op->Attribute("tab_key"), op->FirstChildElement());
            // A rule's attributes are alternatives: the first that holds runs the operations, and
            // leaving here keeps them from running twice.
            break;
        }
    }
}

void adjustStyle(TiXmlDocument& style, const DynamicParams& params, bool showWdr, bool showBeaway) {
    TiXmlElement* root = style.RootElement();
    for (size_t i = 0; i < params.cmds.size(); ++i) {
        const int cmd = params.cmds[i];
        // A copy, so that a default replaced below does not reach params, which the caller may use
        // again.
        ia_dynamic_params_attr_st attr = params.attrs[i];
        const u32 items = std::min<u32>(attr.items_cnt, IA_DYNAMIC_ITEMS_MAX);
        if (std::find(std::begin(kDefaultFromStyle), std::end(kDefaultFromStyle), cmd) !=
            std::end(kDefaultFromStyle)) {
            int current = 0;
            forEachMatchFrom(root, cmd, [&current](TiXmlElement* e) {
                if (e->Attribute("value")) current = atoi(e->Attribute("value"));
            });
            // With items 0, 1, 2 and default 0, a current value of 2 becomes the default, while 5
            // leaves it at 0.
            if (current != kKeepDefault && std::find(attr.item, attr.item + items, current) != attr.item + items)
                attr.def_val = current;
        }
        forEachMatchFrom(root, cmd, [&attr, items](TiXmlElement* e) {
            e->SetAttribute("value", attr.def_val);
            TiXmlElement* next = NULL;
            for (TiXmlElement* item = e->FirstChildElement(); item; item = next) {
                // Taken before the removal, which deletes the item.
                next = item->NextSiblingElement();
                const char* index = item->Attribute("index");
                // Leaves the callback for this element only; children from here on are kept.
                if (index == NULL) return;
                if (std::find(attr.item, attr.item + items, atoi(index)) == attr.item + items)
                    e->RemoveChild(item);
            }
        });
    }
    // A true flag removes the placeholder element, a false one leaves it in place.
    if (showWdr) deleteById(root, kWdrPlaceholder);
    if (showBeaway) deleteById(root, kBeawayPlaceholder);
}

// The caller provides room for max records; the return value is the number filled.
size_t styleKeyVals(const TiXmlDocument& style, KeyVal* records, size_t max) {
    size_t count = 0;
    collectKeyVals(style.RootElement(), records, max, count);
    return count;
}

std::string printXml(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}
