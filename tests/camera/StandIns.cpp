// libtorvane-standins.so: the ISP and host framework stand-ins as one
// self-contained library, preloaded by the kit test in place of a camera's
// own libraries. Its code is all in the stand-ins' archives, linked in whole.
