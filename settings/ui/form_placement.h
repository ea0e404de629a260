// The placement of a top-level window as a window placement record keeps it.
#pragma once
#include "settings/window_placement.h"

class QWidget;

// The normal rectangle and the show state of the window (1 normal, 2 minimised, 3 maximised).
void GetWindowPlacementRec(const QWidget& window, TWindowPlacementRec& rec);
// Applies a record only when its Left is greater than 0 and its rectangle is not empty.
void SetWindowPlacementRec(QWidget& window, const TWindowPlacementRec& rec);
