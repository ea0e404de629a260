// The eight sheets of the assistant panels, and the check that each is alive in a window that stays: what a
// damaged sheet list must never break.
#pragma once
#include "app/main/assist_windows.h"
#include "app/main/main_form.h"
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace mainwin {

inline const char* const kAllSheets[] = {"TabAssist_Sizer",        "TabAssist_TagList", "TabAssist_TagButtons",
                                         "TabAssist_PHPFunc",      "TabAssist_Search",  "TabAssist_Colors",
                                         "TabAssist_TagInspector", "TabEntities"};

// Damaged [AssistTabs] sections.
struct TDamagedSheetList {
    const char* what;
    const char* tabs;
};
inline const TDamagedSheetList kDamagedSheetLists[] = {
    // The second line empties assistwindow1, which the third names again.
    {"a sheet twice", "TabAssist_Colors=0~assistwindow1~1~1\nTABASSIST_COLORS=0~assistwindow2~1~1\n"
                      "TabAssist_Search=1~assistwindow1~1~0\n"},
    {"a sheet twice in one window", "TabAssist_TagList=0~assistwindow1~1~1\ntabassist_taglist=0~assistwindow1~0~0\n"},
    {"an unknown sheet", "TabAssist_Gone=0~assistwindow1~1~1\nTabAssist_Search=1~assistwindow1~1~0\n"},
    {"a window number out of range",
     "TabAssist_Colors=0~assistwindow99999999999999999999~1~1\nTabAssist_Search=0~assistwindow-1~1~1\n"},
    {"every sheet away from the main panel",
     "TabAssist_Sizer=0~assistwindow1~1~1\nTabAssist_TagList=1~assistwindow1~1~0\n"
     "TabAssist_TagButtons=2~assistwindow1~1~0\nTabAssist_PHPFunc=3~assistwindow1~1~0\n"
     "TabAssist_Search=4~assistwindow2~1~0\nTabAssist_Colors=5~assistwindow2~1~0\n"
     "TabAssist_TagInspector=6~assistwindow2~1~0\nTabEntities=7~assistwindow1~1~0\n"},
};

// Every sheet is alive and stands in a tab widget of a dock.
inline void ExpectAllSheets(TMainForm& form)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* name : kAllSheets) {
        QWidget* sheet = form.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(sheet, nullptr) << name << " was freed";
        TAssistPages* pages = form.AssistWindows->PageControlOf(sheet);
        ASSERT_NE(pages, nullptr) << name;
        EXPECT_NE(form.AssistWindows->DockOf(pages), nullptr) << name;
    }
}

} // namespace mainwin
