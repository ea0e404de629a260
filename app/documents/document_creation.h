// Creating document windows by kind and file name, and finding an open document by its file.
#pragma once
#include "app/documents/base/document_files.h"
#include <map>
#include <string>

class QMdiArea;
class TAutoOptions;
class TFileProfileCollection;
class TIconSelForm;
class TImageList;
class TMDIChildForm;
class TManualOptions;
class TSyntaxCollection;
class TTBTaskbar;

// What the main window lends its document windows; everything outlives the windows.
struct TDocumentWorkspace {
    TDocumentWorkspace(QMdiArea& area, const TManualOptions& options, TAutoOptions& autoOptions,
                       TSyntaxCollection& schemes, TFileProfileCollection& profiles)
        : Area(area), Options(options), AutoOptions(autoOptions), Schemes(schemes), Profiles(profiles)
    {
    }
    QMdiArea& Area;
    const TManualOptions& Options;
    TAutoOptions& AutoOptions;
    TSyntaxCollection& Schemes;
    TFileProfileCollection& Profiles;
    TTBTaskbar* Taskbar = nullptr;
    const TImageList* FileImages = nullptr; // the file-type icons of the profiles (after kBuiltInFileImages)
    TIconSelForm* IconPicker = nullptr;     // the program's picker of profiles and documents
    std::string ProgramDir;                 // with a trailing "/"
    // The image windows' bands by name: expanded or not, kept from one window to the next ([MaxBands]).
    std::map<std::string, bool> BandStates;
};

// The built-in pictures at the start of the workspace's FileImages; the profiles' own icons follow them.
constexpr int kTextWindowImage = 1, kImageWindowImage = 3, kBuiltInFileImages = 4;

// A new window of the kind (dkText .. dkPng) on the MDI area, captioned; none for any other kind. The
// first window is maximised when [Window] MaximizeFirstDoc is on.
TMDIChildForm* CreateDocumentWindow(TDocumentWorkspace& workspace, int kind, const std::string& caption);
// A new window of the kind that loads the file; a window whose load failed stays open, unnamed.
TMDIChildForm* OpenDocumentWindow(TDocumentWorkspace& workspace, int kind, const std::string& fileName);
// The window the extension asks for, with the file loaded; none when a text window could not be made.
TMDIChildForm* OpenDocumentFile(TDocumentWorkspace& workspace, const std::string& fileName);
// The window that shows the file: the same path once symbolic links are followed, or the same device and
// inode (a hard link); the first made when there are several. None for "".
TMDIChildForm* DocumentWindowOf(QMdiArea& area, const std::string& fileName);
// True when a window shows the file (DocumentWindowOf); that window comes to the front when asked.
bool IsDocumentOpen(TDocumentWorkspace& workspace, const std::string& fileName, bool bringToFront);
