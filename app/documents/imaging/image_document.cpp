/*
 * Holds the open picture and carries out its edits with one step of undo. An edit first checks
 * Editable, then calls KeepUndo, changes picture_ and calls Edited, in that order, so that the
 * undo copy and its version number belong to the picture before the change.
 */
#include "image_document.h"
#include "effects.h"
#include "resample.h"

void TImageDocument::LoadFromFile(const std::string& fileName)
{
    // Loaded into a local first, so an exception here leaves the members untouched.
    TLoadedPicture loaded = LoadPictureFile(fileName);
    kind_ = loaded.Kind;
    picture_ = std::move(loaded.Bitmap);
    gif_ = std::move(loaded.Gif);
    canUndo_ = false;
    undoPicture_ = TBitmap24();
    version_ = undoVersion_ = lastVersion_ = 0;
}

int TImageDocument::Width() const { return kind_ == ikGIF ? gif_.Width : picture_.Width; }

int TImageDocument::Height() const { return kind_ == ikGIF ? gif_.Height : picture_.Height; }

void TImageDocument::KeepUndo()
{
    undoPicture_ = picture_;
    undoVersion_ = version_;
    canUndo_ = true;
}

void TImageDocument::RestoreUndo()
{
    if (undoPicture_.Empty())
        return;
    picture_ = std::move(undoPicture_);
    // A moved-from TBitmap24 keeps its Width and Height; without this reset Empty() would stay
    // false and a second undo would put back a picture without pixels.
    undoPicture_ = TBitmap24();
    canUndo_ = false;
    // lastVersion_ is not wound back: after edits 1 and 2 and an undo to 1, the next edit becomes
    // 3.
    version_ = undoVersion_;
}

void TImageDocument::TurnLeft()
{
    if (!Editable())
        return;
    KeepUndo();
    // The :: reaches the free function, which this method's name hides.
    picture_ = ::TurnLeft(picture_);
    Edited();
}

void TImageDocument::TurnRight()
{
    if (!Editable())
        return;
    KeepUndo();
    picture_ = ::TurnRight(picture_);
    Edited();
}

void TImageDocument::MirrorHorizontally()
{
    if (!Editable())
        return;
    KeepUndo();
    MirrorRows(picture_);
    Edited();
}

void TImageDocument::MirrorVertically()
{
    if (!Editable())
        return;
    KeepUndo();
    MirrorColumns(picture_);
    Edited();
}

void TImageDocument::ResizePicture(int width, int height, int filterIndex)
{
    if (!Editable() || width < 1 || height < 1)
        return;
    KeepUndo();
    try {
        // If this throws, Edited is not reached and version_ stays.
        picture_ = Resample(picture_, width, height, filterIndex);
        Edited();
    } catch (const std::exception&) {
        // the picture stays as it was
    }
}

void TImageDocument::ReplacePicture(TBitmap24 picture)
{
    if (!Editable() || picture.Empty())
        return;
    KeepUndo();
    picture_ = std::move(picture);
    Edited();
}
