// The file-type pictures of the main window, small and large: the built-in ones and the file profiles' icons.
#pragma once
#include "platform/gui/image_list.h"
#include <string>

class TFileProfileCollection;

// Indexes of the built-in pictures; the profiles' icons follow them.
enum TFileImage : int { fiFolder = 0, fiTextDocument = 1, fiImageDocument = 2, fiBuiltInCount = 3 };

struct TFileImages {
    TImageList Small{16, 16}; // what menus, the task bar and the windows show
    TImageList Large{32, 32}; // what the icon picker shows

    // Back to the built-in pictures only.
    void Reset();
    // Each profile's icon file (in folder) read as a picture (an .ico gives its own small and large one), added
    // to both lists; the entries' SmallIcon and LargeIcon name them. A profile without a readable icon gets
    // the text picture.
    void ExtractProfileIcons(TFileProfileCollection& profiles, const std::string& folder);
};
