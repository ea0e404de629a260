// The placement of a top-level window as a window placement record keeps it, and a restored window kept
// on a screen.
#pragma once
#include "settings/window_placement.h"
#include <QMargins>
#include <QRect>
#include <vector>

class QWidget;

// The normal rectangle and the show state of the window (1 normal, 2 minimised, 3 maximised).
void GetWindowPlacementRec(const QWidget& window, TWindowPlacementRec& rec);
// Applies a record only when its Left is greater than 0 and its rectangle is not empty; the window then
// lies on a screen (KeepOnAScreen).
void SetWindowPlacementRec(QWidget& window, const TWindowPlacementRec& rec);

// Where a window goes so that the whole of it, its frame too, lies on one of the work areas: the one that
// shows the most of it, else the nearest; moved in, and shrunk where it is larger. inside is the window
// without its frame, and so is the result. Without areas inside is kept.
QRect FitOntoScreens(const QRect& inside, const QMargins& frame, const std::vector<QRect>& areas);

// Moves and shrinks a restored top-level window onto this display's work areas with the frame it has
// now, and once more with the window manager's frame when it first shows (a frame is known only then).
// A maximised or full-screen window keeps its place.
void KeepOnAScreen(QWidget& window);

// A small dialog at least as wide as its frame needs to show its title whole beside the frame's buttons
// (a window manager cuts a long title in the middle).
void WidenForTitle(QWidget& window);
