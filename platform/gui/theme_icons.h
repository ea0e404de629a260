// The pictures of the standard commands: the desktop theme's, by their freedesktop names, else our own.
#pragma once
#include <QIcon>

// The theme's icon of that name ("edit-cut", "document-open", ...); where the theme has none, a picture
// the program draws or the widget style's own, so that every command still shows what it does.
QIcon StandardIcon(const char* freedesktopName);
// The picture used where the theme has none.
QIcon FallbackIcon(const char* freedesktopName);
