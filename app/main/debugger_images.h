// The debugger's pictures of the main image list: session states (125-131) and variable types (132-139).
#pragma once

class TImageList;

constexpr int kFirstDebuggerImage = 125;
constexpr int kDebuggerImageCount = 15;

// Appends them at their indexes; the list must not hold more than kFirstDebuggerImage pictures yet (the
// places before are kept empty).
void AddDebuggerImages(TImageList& images);
