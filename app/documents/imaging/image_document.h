// The picture of an image window with its one step of undo: load, turn, mirror, resize, filter.
#pragma once
#include "picture_files.h"
#include <cstdint>

class TImageDocument {
public:
    // Loads the file; on failure raises and leaves the document as it was.
    void LoadFromFile(const std::string& fileName);

    TImageKind ImageKind() const { return kind_; }
    // JPEG and PNG pictures can be edited; a GIF is only shown.
    bool Editable() const { return kind_ == ikJPEG || kind_ == ikPNG; }
    const TBitmap24& Picture() const { return picture_; }
    const TGifPicture& Gif() const { return gif_; }
    int Width() const;
    int Height() const;

    bool CanUndo() const { return canUndo_; }
    // Takes a copy of the picture as the undo picture; every edit replaces the one held before.
    void KeepUndo();
    // Puts the undo picture back; nothing when none is held.
    void RestoreUndo();

    // Each edit keeps the undo picture first; a GIF is never edited.
    void TurnLeft();
    void TurnRight();
    void MirrorHorizontally(); // rows reversed (upside down)
    void MirrorVertically();   // left and right exchanged
    // Nothing for a size below 1; an error leaves the picture as it was.
    void ResizePicture(int width, int height, int filterIndex);
    // The edited picture (the filter dialog's result), after the undo picture is kept.
    void ReplacePicture(TBitmap24 picture);

    // True while the picture is not the one loaded: an edit changed it and no undo brought that one back.
    bool Modified() const { return version_ != 0; }

private:
    void Edited() { version_ = ++lastVersion_; }

    TImageKind kind_ = ikNone;
    TBitmap24 picture_;
    TGifPicture gif_;
    bool canUndo_ = false;
    TBitmap24 undoPicture_;
    // Each picture an edit makes gets a number of its own; the loaded one is 0.
    uint64_t version_ = 0, undoVersion_ = 0, lastVersion_ = 0;
};
