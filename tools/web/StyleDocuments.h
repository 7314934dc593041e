// StyleDocuments: the device files a start-up of the camera reads (the
// machine information, the module configuration, and each channel's style
// and diversity documents), read at one moment, and what style-check's own
// rules find in them. torvane web reads them before every start of the
// camera and at every change --watch sees: a change is used only when the
// files read well and the rules find no error in them.
//
// Each finding is placed on the page: the tab and the control (key) of the
// element at its line, in the style document or in a diversity rule's new
// tab; an operation's finding is about the tab it names.
#ifndef TORVANE_TOOLS_WEB_STYLEDOCUMENTS_H
#define TORVANE_TOOLS_WEB_STYLEDOCUMENTS_H

#include <string>
#include <vector>

#include "files/StyleCheckRules.h"

struct WebFinding {
    int channel = 0;       // the channel whose documents hold it; 0 every channel
    Finding finding;
    std::string tab;       // key of the tab it is about; "" none
    std::string key;       // id of the control it is about; "" none
};

// A channel of the camera and the camera id its controller runs as.
struct StyleChannel {
    int id;
    int camera;
    bool operator==(const StyleChannel& o) const { return id == o.id && camera == o.camera; }
};

struct StyleDocuments {
    std::vector<std::string> files;      // every file read (the watch's list)
    std::string contents;                // all of them as read, to tell a change
    bool readable = false;               // every file read and parsed well
    std::vector<StyleChannel> channels;
    std::vector<StyleInputs> inputs;     // per channel, when readable
    std::vector<WebFinding> findings;    // the read fault, or the rules' findings

    // Read well and no error among the findings.
    bool usable() const;
};

// Reads the files for the channels below root (a state folder; "" the
// device paths). A fault of one of them is the one finding, an error.
StyleDocuments readStyleDocuments(const std::string& root, const std::vector<StyleChannel>& channels);

// Runs style-check's rules on documents read well: inside the sandbox, with
// the ISP stand-in configured (the camera's own ISP: the rules only read it).
void checkStyleDocuments(StyleDocuments& documents);

#endif
