// The one way the program hands an address to the desktop: web addresses, plain local files and folders,
// never a program to start.
#pragma once
#include <functional>
#include <string>

class QUrl;

// True when the address (blanks around it ignored) was handed on: an http or https address, or a file link
// to a regular file that is not executable and no ".desktop" launcher.
bool OpenUrl(const std::string& address);

// Whether OpenUrl hands on this file link: a local regular file, not executable, no ".desktop" launcher.
bool IsOpenableFile(const QUrl& url);

// True when folder is an existing folder and its file URL was handed to the desktop's file manager. The
// folder goes as a URL, never as command text, whatever its name holds.
bool OpenFolder(const std::string& folder);

// Replaces what receives the accepted addresses (the desktop's browser); nullptr restores it. Returns
// the previous receiver.
using TUrlReceiver = std::function<bool(const QUrl& url)>;
TUrlReceiver SetUrlReceiver(TUrlReceiver receiver);
