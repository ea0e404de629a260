// The pictures of icon files, such as those the file profiles name.
#pragma once
#include <QImage>
#include <string>

// The picture of an icon file (".ico" or any picture Qt reads) nearest in size to size pixels; a null image
// when the file holds none.
QImage NearestIcon(const std::string& file, int size);
