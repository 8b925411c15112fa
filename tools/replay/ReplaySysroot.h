// Puts a chosen layout description file where the monitor core looks for it on a device, under a private
// folder that MDMI_SYSROOT points at until Remove() (or the end of the object): then the folder goes away
// and MDMI_SYSROOT is given back its earlier value. The monitor's decoder keeps its tables once loaded, so
// the folder is removed as soon as the layout is in: a replay killed later leaves nothing behind.
#pragma once

#include <string>
#include <vector>

class ReplaySysroot {
public:
    ReplaySysroot() = default;
    ~ReplaySysroot();
    ReplaySysroot(const ReplaySysroot&) = delete;
    ReplaySysroot& operator=(const ReplaySysroot&) = delete;

    // False with a reason when the folder or the link cannot be made.
    bool Install(const std::string& layoutPath, std::string& error);
    // Removes the links and folders made and restores MDMI_SYSROOT; nothing happens a second time.
    void Remove();

private:
    std::vector<std::string> m_made;  // links and folders, in the order made
    bool m_installed = false;
    bool m_hadSysroot = false;
    std::string m_previousSysroot;
};

// The layout the monitor core finds by itself (MDMI_SYSROOT and the modem property honoured); "" when none.
std::string FindDeviceLayout();
