// FileWatch: torvane web --watch's eye on the device files: inotify on the
// folders that hold them, so a file an editor replaces (written aside and
// renamed over it) is seen as well as one written in place. A change is
// acted on once the files have been quiet for a moment, so a burst of
// writes (an editor's save writes more than once) gives one call of the
// handler, on the watch's own thread; the handler returns the files to
// watch from then on (their names can change with the machine information).
#ifndef TORVANE_TOOLS_WEB_FILEWATCH_H
#define TORVANE_TOOLS_WEB_FILEWATCH_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FileWatch {
public:
    typedef std::function<std::vector<std::string>()> Handler;

    FileWatch();
    ~FileWatch();

    // Watches files (adding to those watched already) and calls handler
    // after each burst of changes, until stop(). False with the reason.
    bool start(const std::vector<std::string>& files, Handler handler, std::string* error);
    // Ends the watch and joins its thread; safe to call twice.
    void stop();

private:
    FileWatch(const FileWatch&);
    FileWatch& operator=(const FileWatch&);

    bool watch(const std::vector<std::string>& files, std::string* error);
    bool relevant(int wd, const std::string& name) const;
    void run();

    int m_nInotify;
    int m_nWake[2];                                 // a pipe that ends the thread
    std::map<int, std::set<std::string>> m_names;   // watch descriptor -> file names in its folder
    Handler m_handler;
    std::thread m_thread;
};

#endif
