// Dynamic-parameter style: the element searches over a style subtree and the
// adjustment of the style to the ISP's run-time value lists.
#include "config/DnaStyle.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/XmlDocument.h"
#include "controller/SensorKeys.h"
#include "diag/SensorDebug.h"
#include "diag/Trace.h"
#include "keyval/IspCmdList.h"
#include "storage/SensorFile.h"

namespace {

// A style value of 100 for the keys whose style value may stay the default
// never does.
const int kStyleValueNotKept = 100;

// The id is read as TinyXML's QueryIntAttribute reads it ("%d", which
// converts with strtol and keeps an int), without its sscanf.
bool readId(const TiXmlElement* element, int* id) {
    const char* szId = element->Attribute("id");
    if (NULL == szId) return false;
    char* pEnd = NULL;
    long nId = strtol(szId, &pEnd, 10);
    *id = static_cast<int>(nId);
    return pEnd != szId;
}

// The elements of a subtree in walk order (an element before its children),
// each with its id and the end of its own subtree. Every search of the
// adjustment looks at every element once per listed command; with the ids
// read once, a search is a pass over numbers. Elements removed from the tree
// are forgotten with their subtrees.
class StyleElements {
public:
    explicit StyleElements(TiXmlElement* root) {
        if (root) add(root);
    }
    static const size_t npos = static_cast<size_t>(-1);
    // The position of the first match of cmd from position `from` on, in
    // walk order, or npos; the next match is looked for from after(match),
    // as a match's subtree is not searched.
    size_t nextMatch(int cmd, size_t from) const {
        size_t i = from;
        while (i < m_entries.size()) {
            const Entry& entry = m_entries[i];
            if (entry.alive && entry.hasId && entry.id == cmd) return i;
            i = entry.alive ? i + 1 : entry.end;
        }
        return npos;
    }
    size_t after(size_t i) const { return m_entries[i].end; }
    // The position of the last match of cmd, or npos.
    size_t lastMatch(int cmd) const {
        size_t last = npos;
        for (size_t m = nextMatch(cmd, 0); m != npos; m = nextMatch(cmd, after(m))) last = m;
        return last;
    }
    TiXmlElement* element(size_t i) const { return m_entries[i].element; }
    // Forgets child, an element of the subtree at position `within`, which
    // is about to leave the tree.
    void forget(size_t within, const TiXmlElement* child) {
        for (size_t i = within; i < m_entries[within].end; ++i) {
            if (m_entries[i].element == child) {
                m_entries[i].alive = false;
                return;
            }
        }
    }

private:
    struct Entry {
        TiXmlElement* element;
        int id;
        bool hasId;
        bool alive;
        size_t end;  // one past the last position of its subtree
    };

    void add(TiXmlElement* element) {
        size_t i = m_entries.size();
        Entry entry = {element, 0, false, true, 0};
        entry.hasId = readId(element, &entry.id);
        m_entries.push_back(entry);
        for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            add(child);
        m_entries[i].end = m_entries.size();
    }

    std::vector<Entry> m_entries;
};

// Number of valid entries of a record's list, bounded by its capacity.
u32 itemCount(const ia_dynamic_params_attr_st* attr) {
    const u32 nMax = IA_DYNAMIC_ITEMS_MAX;
    return attr->items_cnt < nMax ? attr->items_cnt : nMax;
}

bool isPermitted(const ia_dynamic_params_attr_st* attr, int value) {
    for (u32 i = 0; i < itemCount(attr); ++i) {
        if (attr->item[i] == value) return true;
    }
    return false;
}

// Detail argument of an assertion: evaluated only when the assertion fails,
// so it records the failure for the code after it. The detail line stays
// empty, as for an assertion without detail.
const char* noteFailure(bool& ok) {
    ok = false;
    return "";
}

// The operations below, on an element list: the public ones make the list
// of their subtree, getDnaStyle one list for all its commands.

int getDnaValbyCmdId(const StyleElements& elements, int cmd, int& value) {
    for (size_t m = elements.nextMatch(cmd, 0); m != StyleElements::npos; m = elements.nextMatch(cmd, elements.after(m))) {
        const char* szValue = elements.element(m)->Attribute("value");
        if (szValue) value = atoi(szValue);
    }
    return 0;
}

int doDnaStyle(StyleElements& elements, int cmd, const ia_dynamic_params_attr_st* attr) {
    if (NULL == attr) return -1;
    for (size_t m = elements.nextMatch(cmd, 0); m != StyleElements::npos; m = elements.nextMatch(cmd, elements.after(m))) {
        TiXmlElement* match = elements.element(m);
        SNS_DBG("_________________cmd(%d) default(%d)__________________\n", cmd, attr->def_val);
        match->SetAttribute("value", attr->def_val);
        // Only a record of type 0 lists the permitted values; filtering by
        // any other record would remove every choice.
        if (0 != attr->type) continue;
        TiXmlElement* item = match->FirstChildElement();
        while (item) {
            TiXmlElement* next = item->NextSiblingElement();
            const char* index = item->Attribute("index");
            if (NULL == index) return -1;
            if (!isPermitted(attr, atoi(index))) {
                SNS_DBG("_________________delete comboitem(%s)__________________\n", index);
                elements.forget(m, item);
                match->RemoveChild(item);
            }
            item = next;
        }
    }
    return 0;
}

// For the shutter and near-limit keys, a style value that the ISP permits
// stays the default.
void keepStyleValue(const StyleElements& elements, int i, int cmd, ia_dynamic_params_attr_st& dnaParamList) {
    if (KEY_MAX_SHUTTER != cmd && KEY_FIX_SHUTTER != cmd && KEY_AUTO_FOCUS_NEAR_LIMIT != cmd) return;
    if (0 != dnaParamList.type) return;  // no list to look the value up in
    int nVal = 0;
    getDnaValbyCmdId(elements, cmd, nVal);
    if (kStyleValueNotKept == nVal) return;
    printf("dnaCmdList.cmd_list[%d] = dnaParamList.items_cnt(%d)\n", i,
           static_cast<int>(dnaParamList.items_cnt));
    for (u32 j = 0; j < itemCount(&dnaParamList); ++j) {
        printf(" dnaParamList.item[%d] = %d nVal = %d \n", static_cast<int>(j),
               dnaParamList.item[j], nVal);
        if (dnaParamList.item[j] == nVal) {
            dnaParamList.def_val = nVal;
            break;
        }
    }
}

void deletePlaceholder(StyleElements& elements, TiXmlElement* root, int cmd) {
    size_t last = elements.lastMatch(cmd);
    if (last == StyleElements::npos) return;
    TiXmlElement* node = elements.element(last);
    if (node->Parent() && node->Parent()->ToElement()) elements.forget(last, node);
    DeleteNode(root, node);
}

}  // namespace

int getDnaValbyCmdId(TiXmlElement* element, int cmd, int& value) {
    return getDnaValbyCmdId(StyleElements(element), cmd, value);
}

int getNodebyCmdId(TiXmlElement* element, int cmd, TiXmlElement*& node) {
    StyleElements elements(element);
    size_t last = elements.lastMatch(cmd);
    if (last != StyleElements::npos) node = elements.element(last);
    return 0;
}

int DeleteNode(TiXmlElement* root, TiXmlElement* node) {
    if (NULL == root || NULL == node) return -1;
    TiXmlNode* parent = node->Parent();
    if (parent && parent->ToElement()) parent->RemoveChild(node);
    return 0;
}

// Highlight and backlight compensation exclude each other: the control of
// each names the other's key as its enable list.
int ModifyNodebyCmdId(TiXmlElement* element, int cmd) {
    int nOther = 0;
    if (KEY_HLC_SWITCH == cmd) nOther = KEY_BLC_SWITCH;
    else if (KEY_BLC_SWITCH == cmd) nOther = KEY_HLC_SWITCH;
    else return 0;
    StyleElements elements(element);
    for (size_t m = elements.nextMatch(cmd, 0); m != StyleElements::npos; m = elements.nextMatch(cmd, elements.after(m)))
        elements.element(m)->SetAttribute("enable_list", nOther);
    return 0;
}

int doDnaStyle(TiXmlElement* element, int cmd, const ia_dynamic_params_attr_st* attr) {
    StyleElements elements(element);
    return doDnaStyle(elements, cmd, attr);
}

int getDnaStyle(int p_channelID, const char* p_szStyle, std::string& strDnaStyle,
                bool p_bShowWDRFalg) {
    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, (void*)(&dnaCmdList)),
                   "%s", clearUndeliveredCmdList(dnaCmdList));

    const char* szStyle = p_szStyle ? p_szStyle : "";
    XmlDocument objStyleXmlDoc;
    SNS_ASSERT(objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8));

    SNS_DBG("dnaCmdList.cmd_cnt(%d)\n", static_cast<int>(dnaCmdList.cmd_cnt));
    // The document's elements, read once for every search below.
    StyleElements elements(objStyleXmlDoc.RootElement());
    u32 nCmdCnt = cmdListCount(dnaCmdList);
    for (int i = 0; i < static_cast<int>(nCmdCnt); ++i) {
        int cmd = static_cast<int>(dnaCmdList.cmd_list[i]);
        SNS_DBG("dnaCmdList.cmd_list[%d] = cmd(%d)\n", i, cmd);
        ia_dynamic_params_attr_st dnaParamList;
        memset(&dnaParamList, 0, sizeof(dnaParamList));
        bool bRecordRead = true;
        SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, (ia_cmd_e)dnaCmdList.cmd_list[i], IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&dnaParamList)),
                       "%s", noteFailure(bRecordRead));
        // Without its record the command keeps what the style says.
        if (!bRecordRead) continue;
        keepStyleValue(elements, i, cmd, dnaParamList);
        {
            // The report names the call as it reads on the document; the
            // call itself searches the element list read from it.
            struct {
                StyleElements& elements;
                StyleElements& RootElement() { return elements; }
            } objStyleXmlDoc = {elements};
            SNS_ASSERT(SNS_SUCCESS == doDnaStyle(objStyleXmlDoc.RootElement(), dnaCmdList.cmd_list[i], &dnaParamList));
        }
    }

    // The placeholder controls of WDR and beaway go when those are shown.
    if (p_bShowWDRFalg) deletePlaceholder(elements, objStyleXmlDoc.RootElement(), KEY_EMPTY1);
    if (getshowBeawayFalg()) deletePlaceholder(elements, objStyleXmlDoc.RootElement(), KEY_EMPTY2);

    objStyleXmlDoc.getXmlString(strDnaStyle);
    return SNS_SUCCESS;
}
