// The replay runs the monitor core and the translator plug-in of one libmdmi.so: the tool is linked with it,
// and the plug-in is reached through dlopen of the same file, which gives back the library already loaded.
// Another file of the library would be a second copy in the process, whose plug-in and monitor halves bind
// to the globals of the first; it is refused.
#pragma once

#include <string>

// The path the linked libmdmi.so was loaded from; "" with a reason when it cannot be told.
std::string LinkedPluginPath(std::string& error);

// True when path names the linked libmdmi.so (the same file, whatever the name); false with a reason.
bool IsLinkedPlugin(const std::string& path, std::string& error);
