/*
 * Drives an image document through loading, turning, mirroring, resizing and undoing, and checks
 * its picture, size, undo state and modified flag after the steps. The fixture writes a 6 x 4 PNG
 * to a temporary folder and loads it, so a test starts from an unmodified, editable picture. Edits
 * keep the state before them as a single undo picture, which RestoreUndo uses up. Within a test
 * the order of calls matters, since the steps act on the same document.
 */
#include "app/documents/imaging/image_document.h"
#include "picture_fixtures.h"
#include "test_support.h"
#include <gtest/gtest.h>

namespace {

class ImageDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bmtest::WriteFileBytes(dir.file("p.png"), imgtest::WritePng(imgtest::Pattern(6, 4)));
        doc.LoadFromFile(dir.file("p.png"));
    }
    bmtest::TempDir dir;
    TImageDocument doc;
};

// Two left turns make a half turn, which brings the width back to 6 but not the pixels. The two
// mirrors together are also a half turn, so they cancel it.
TEST_F(ImageDocumentTest, TurnsAndMirrorsComeBackToTheFirstState)
{
    const TBitmap24 first = doc.Picture();
    doc.TurnLeft();
    doc.TurnLeft();
    EXPECT_EQ(doc.Width(), 6);
    EXPECT_NE(doc.Picture(), first);
    doc.MirrorHorizontally();
    doc.MirrorVertically();
    EXPECT_EQ(doc.Picture(), first);
    doc.TurnRight();
    EXPECT_EQ(doc.Width(), 4);
    EXPECT_EQ(doc.Height(), 6);
    doc.TurnLeft();
    EXPECT_EQ(doc.Picture(), first);
}

TEST_F(ImageDocumentTest, OneUndoRestoresOnlyTheStateBeforeTheLastStep)
{
    EXPECT_FALSE(doc.CanUndo());
    const TBitmap24 first = doc.Picture();
    doc.TurnRight();
    const TBitmap24 turned = doc.Picture();
    doc.MirrorVertically();
    EXPECT_TRUE(doc.CanUndo());
    doc.RestoreUndo();
    EXPECT_EQ(doc.Picture(), turned);
    EXPECT_FALSE(doc.CanUndo());
    // With nothing held, a second undo does nothing; it does not step back to the picture before
    // the first turn.
    doc.RestoreUndo();
    EXPECT_EQ(doc.Picture(), turned);
    doc.ResizePicture(12, 8, 0);
    EXPECT_EQ(doc.Width(), 12);
    doc.RestoreUndo();
    EXPECT_EQ(doc.Picture(), turned);
    EXPECT_NE(doc.Picture(), first);
}

TEST_F(ImageDocumentTest, ResizeIgnoresABadSizeAndAFailureKeepsThePicture)
{
    const TBitmap24 first = doc.Picture();
    // A zero side is turned down before an undo picture is kept. A side over the limit fails later
    // and may leave one behind, so CanUndo is checked only for the first call.
    doc.ResizePicture(0, 10, 1);
    EXPECT_EQ(doc.Picture(), first);
    EXPECT_FALSE(doc.CanUndo());
    doc.ResizePicture(kMaxPictureSide + 1, 10, 1);
    EXPECT_EQ(doc.Picture(), first);
}

TEST_F(ImageDocumentTest, AGIFIsNeverEditedAndAFailedLoadKeepsTheDocument)
{
    bmtest::WriteFileBytes(dir.file("a.gif"), imgtest::WriteGif(3, 1, {{0, 0, 3, 1, {1, 2, 3}, 5, 0, -1},
                                                                        {0, 0, 3, 1, {3, 2, 1}, 5, 0, -1}}));
    bmtest::WriteFileBytes(dir.file("bad.gif"), "GIF89a and nothing more");
    // The load throws, yet the PNG from SetUp must still be the open document.
    EXPECT_THROW(doc.LoadFromFile(dir.file("bad.gif")), EPictureError);
    EXPECT_EQ(doc.ImageKind(), ikPNG);
    doc.LoadFromFile(dir.file("a.gif"));
    EXPECT_EQ(doc.ImageKind(), ikGIF);
    EXPECT_FALSE(doc.Editable());
    EXPECT_EQ(doc.Gif().Frames.size(), 2u);
    EXPECT_EQ(doc.Width(), 3);
    // On a GIF the turn is ignored without an error: the width stays 3 instead of becoming 1, and
    // no undo picture is kept.
    doc.TurnLeft();
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Width(), 3);
}

// Modified: set by every edit that changed the picture, cleared only by an undo that brings back the loaded
// picture or by a new load. An edit that failed after its undo picture was kept changes nothing.
TEST_F(ImageDocumentTest, ModifiedUntilAnUndoBringsBackTheLoadedPicture)
{
    struct Step {
        const char* what;
        void (*run)(TImageDocument&);
        bool modified;
    };
    const auto undo = [](TImageDocument& d) { d.RestoreUndo(); };
    // The steps run on one document, each starting from the state the last one left, so they
    // cannot be reordered. After two mirrors the undo brings back the once mirrored picture, which
    // still differs from the loaded one, so the flag stays set.
    const Step steps[] = {
        {"loaded", [](TImageDocument&) {}, false},
        {"an undo with none held", undo, false},
        {"a resize to no size", [](TImageDocument& d) { d.ResizePicture(0, 3, 0); }, false},
        {"a failed resize", [](TImageDocument& d) { d.ResizePicture(kMaxPictureSide + 1, 3, 0); }, false},
        {"undone", undo, false},
        {"turned", [](TImageDocument& d) { d.TurnLeft(); }, true},
        {"undone to the loaded one", undo, false},
        {"mirrored", [](TImageDocument& d) { d.MirrorHorizontally(); }, true},
        {"and mirrored again", [](TImageDocument& d) { d.MirrorVertically(); }, true},
        {"undone to the first mirror", undo, true},
        {"a failed resize after it", [](TImageDocument& d) { d.ResizePicture(kMaxPictureSide + 1, 3, 0); }, true},
        {"undone to the same picture", undo, true},
    };
    for (const Step& step : steps) {
        step.run(doc);
        EXPECT_EQ(doc.Modified(), step.modified) << step.what;
    }
    doc.ResizePicture(3, 2, 0);
    EXPECT_TRUE(doc.Modified()) << "resized";
    doc.LoadFromFile(dir.file("p.png"));
    EXPECT_FALSE(doc.Modified()) << "loaded again";
    EXPECT_FALSE(doc.CanUndo()) << "the undo picture was of the picture before";
    // The copy goes back with its pixels unchanged, so the flag shows that a replacement counts as
    // an edit without the pixels being compared.
    TBitmap24 filtered = doc.Picture();
    doc.ReplacePicture(std::move(filtered));
    EXPECT_TRUE(doc.Modified()) << "filtered";
}

} // namespace
