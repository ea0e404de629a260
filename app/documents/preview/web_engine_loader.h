// The previews' browsers on Qt WebEngine, from the web engine library: the library is opened, and the
// OpenGL contexts it shares made, when a browser is first sent to a page.
#pragma once
#include "app/documents/preview/browser_preview_page.h"

// The text windows created from now on get WebEngine browsers in the slots their options switch on.
void InstallWebEnginePreviews(TPreviewServices services);
