// Whether a browser may start in this process, and the slot that stands in for one that may not.
#pragma once
#include "app/documents/preview/browser_view.h"
#include <memory>
#include <string>

// Why no browser may start here, "" when one may. As root the browser's sandbox cannot run and a browser
// that cannot start ends the whole process: only the user's own switch (QTWEBENGINE_DISABLE_SANDBOX, or
// "--no-sandbox" in QTWEBENGINE_CHROMIUM_FLAGS) lets it run without one.
std::string BrowserStartProblem();

// A browser slot that shows why there is no browser where a page would be, and tells it in the status
// text at every navigation.
std::unique_ptr<TBrowserView> MakeRefusedBrowser(const std::string& why, QWidget* parent);
