// Style merge: detail field look-up, the application of the diversity rules
// to the style document, and the merged style's scratch file.
#include "config/StyleMerge.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/XmlDocument.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "platform/StringHandler.h"

namespace {

const char kScratchFile[] = "/tmp/merge_style.xml";
// mkstemp's template suffix for the scratch file's private temporary.
const char kScratchTempSuffix[] = ".XXXXXX";
const mode_t kScratchFileMode = 0644;

// Condition values and detail values agree on this many leading characters.
const size_t kConditionMatchLen = 5;

const char kAttrTrace[] = "modi_attr->Name()(%s), modi_attr->Value()(%s)\n";

const char kOpModify[] = "Modify";
const char kOpAddAfter[] = "AddAfter";
const char kOpDelete[] = "Delete";

// The value of detail field name: the text between the first "=" after the
// name's first occurrence and the next ")", cut to fit a detail value buffer.
bool findDetailValue(const char* detail, const char* name, const char** begin, size_t* len) {
    if (NULL == detail || NULL == name) return false;
    const char* found = strstr(detail, name);
    if (NULL == found) return false;
    const char* equals = strchr(found, '=');
    if (NULL == equals) return false;
    const char* close = strchr(equals, ')');
    if (NULL == close) return false;
    *begin = equals + 1;
    *len = static_cast<size_t>(close - *begin);
    if (*len > DETAIL_VALUE_LEN - 1) *len = DETAIL_VALUE_LEN - 1;
    return true;
}

// A condition holds when one of its accepted values, or failing that the
// whole list, agrees with the detail value on their first five characters.
bool conditionHolds(const char* accepted, const char* value) {
    std::vector<std::string> pieces;
    StringHandler::split(accepted, pieces, ",");
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (0 == strncmp(pieces[i].c_str(), value, kConditionMatchLen)) return true;
    }
    return 0 == strncmp(accepted, value, kConditionMatchLen);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && EINTR == errno) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The scratch file lives in a folder every process can write: the text goes
// to a private temporary file (created exclusively) that is then renamed onto
// the name, so nothing is ever written through a link planted there.
bool saveScratchFile(const std::string& text) {
    std::string strTemplate = std::string(kScratchFile) + kScratchTempSuffix;
    std::vector<char> tempName(strTemplate.begin(), strTemplate.end());
    tempName.push_back('\0');
    int fd = mkstemp(&tempName[0]);
    if (fd < 0) return false;
    bool bWritten = 0 == fchmod(fd, kScratchFileMode) && writeAll(fd, text.data(), text.size());
    if (0 != close(fd)) bWritten = false;
    if (bWritten && 0 == rename(&tempName[0], kScratchFile)) return true;
    unlink(&tempName[0]);
    return false;
}

}  // namespace

int getDetailFieldToStr(const char* detail, const char* name, char* value) {
    const char* begin = NULL;
    size_t len = 0;
    if (!findDetailValue(detail, name, &begin, &len)) return -1;
    memcpy(value, begin, len);
    return 0;
}

int getDetailFieldTou32(const char* detail, const char* name, u32* value) {
    char szVal[DETAIL_VALUE_LEN];
    memset(szVal, 0, sizeof(szVal));
    if (0 != getDetailFieldToStr(detail, name, szVal)) return -1;
    *value = static_cast<u32>(atoi(szVal));
    return 0;
}

int updateStyleTab(TiXmlDocument* doc_style, const char* operation, const char* tab_key,
                   const TiXmlElement* new_tab) {
    if (NULL == doc_style) return 0;
    TiXmlElement* root = doc_style->RootElement();
    SNS_ASSERT(NULL != root);
    if (NULL == root) return 0;
    TiXmlElement* tab_node = NULL;
    SNS_ASSERT(NULL != (tab_node = doc_style->RootElement()->FirstChildElement()));
    if (NULL == operation || NULL == tab_key) return 0;

    for (; tab_node; tab_node = tab_node->NextSiblingElement()) {
        const char* key = tab_node->Attribute("key");
        if (key && 0 == strcmp(key, tab_key)) break;
    }
    if (NULL == tab_node) return 0;

    if (0 == strcmp(operation, kOpModify)) {
        if (new_tab) {
            root->InsertAfterChild(tab_node, *new_tab);
            root->RemoveChild(tab_node);
        }
    } else if (0 == strcmp(operation, kOpAddAfter)) {
        if (new_tab) root->InsertAfterChild(tab_node, *new_tab);
    } else if (0 == strcmp(operation, kOpDelete)) {
        root->RemoveChild(tab_node);
    }
    return 0;
}

int mergeStyle(ModuleConfig* config, char** ui_style, char* ui_styleDiversity) {
    // One scratch file for the whole process: one merge at a time.
    static KyMutex objMergeMutex;
    SNS_LOCK(objMergeMutex);
    if (NULL == ui_style) return SNS_SUCCESS;
    const char* detail = config ? config->szDetail : "";

    XmlDocument doc_style;
    XmlDocument doc_style_div;
    SNS_ASSERT(doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8));
    SNS_ASSERT(doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8));

    const TiXmlElement* node_first = NULL;
    SNS_ASSERT(NULL != (node_first = doc_style_div.RootElement()));
    // Each rule's operations apply when one of its conditions holds for the
    // detail text; a rule is applied at most once.
    for (; node_first; node_first = node_first->NextSiblingElement()) {
        for (const TiXmlAttribute* modi_attr = node_first->FirstAttribute(); modi_attr;
             modi_attr = modi_attr->Next()) {
            SNS_DBG(kAttrTrace, modi_attr->Name(), modi_attr->Value());
            char nVal[DETAIL_VALUE_LEN];
            memset(nVal, 0, sizeof(nVal));
            if (0 != getDetailFieldToStr(detail, modi_attr->Name(), nVal)) continue;
            if (!conditionHolds(modi_attr->Value(), nVal)) {
                SNS_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n", modi_attr->Name(),
                        modi_attr->Value(), nVal);
                continue;
            }
            const TiXmlElement* node_second = NULL;
            SNS_ASSERT(NULL != (node_second = node_first->FirstChildElement()));
            for (; node_second; node_second = node_second->NextSiblingElement()) {
                SNS_DBG(kAttrTrace, modi_attr->Name(), modi_attr->Value());
                updateStyleTab(&doc_style, node_second->Value(), node_second->Attribute("tab_key"),
                               node_second->FirstChildElement());
                SNS_DBG(kAttrTrace, modi_attr->Name(), modi_attr->Value());
            }
            break;
        }
    }

    std::string strMergeStyle;
    doc_style.getXmlString(strMergeStyle);
    SNS_INFO_C(0, 35, "%s\n", strMergeStyle.c_str());
    SNS_ASSERT_MSG(saveScratchFile(strMergeStyle), "file_name(%s)\n", kScratchFile);

    // The merged text is taken from the document itself, not read back from
    // the shared folder, so a failed or tampered scratch file cannot change it.
    char* szMerged = static_cast<char*>(malloc(strMergeStyle.size() + 1));
    SNS_ASSERT(NULL != szMerged);
    if (szMerged) {
        memcpy(szMerged, strMergeStyle.c_str(), strMergeStyle.size() + 1);
        free(*ui_style);
        *ui_style = szMerged;
    }
    return SNS_SUCCESS;
}
