// The one way the program hands an address to the desktop: web addresses and folders only, never a
// program to start.
#pragma once
#include <functional>
#include <string>

class QUrl;

// True when the address (blanks around it ignored) is an http or https address and was handed on.
bool OpenUrl(const std::string& address);

// True when folder is an existing folder and its file URL was handed to the desktop's file manager. The
// folder goes as a URL, never as command text, whatever its name holds.
bool OpenFolder(const std::string& folder);

// Replaces what receives the accepted addresses (the desktop's browser); nullptr restores it. Returns
// the previous receiver.
using TUrlReceiver = std::function<bool(const QUrl& url)>;
TUrlReceiver SetUrlReceiver(TUrlReceiver receiver);
