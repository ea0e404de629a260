// The one entry of the web engine library, which the previews open when their first page is shown: the
// program starts without the web engine and the OpenGL stack it brings.
#pragma once
#include "app/documents/preview/browser_view.h"
#include <QString>
#include <string>
#include <string_view>

class QWidget;

// What the library borrows of the program: it links nothing of the program's own, only Qt.
struct TWebEngineLoan {
    QString (*ToQString)(std::string_view bytes) = nullptr;
    std::string (*ToBytes)(const QString& text) = nullptr;
    bool (*ReachAllows)(const TLocalReach& reach, const std::string& fileName) = nullptr;
};

// A browser inside parent; the loan outlives it.
using TWebEngineBrowserMaker = TBrowserView* (*)(QWidget* parent, const TWebEngineLoan* loan);

inline constexpr char kWebEngineLibrary[] = "brindlemark-webengine.so";
inline constexpr char kWebEngineMakerName[] = "BmMakeWebEngineBrowser";
