// Dynamic-parameter style: not built yet.
#include "config/DnaStyle.h"

int getDnaStyle(int, const char*, std::string&, bool) { return 0; }
int doDnaStyle(TiXmlElement*, int, const ia_dynamic_params_attr_st*) { return 0; }
int getDnaValbyCmdId(TiXmlElement*, int, int&) { return 0; }
int getNodebyCmdId(TiXmlElement*, int, TiXmlElement*&) { return 0; }
int DeleteNode(TiXmlElement*, TiXmlElement*) { return -1; }
int ModifyNodebyCmdId(TiXmlElement*, int) { return 0; }
