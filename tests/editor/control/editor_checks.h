// Checks shared by the editor control's tests: the store's row-chain invariants and text helpers.
#pragma once
#include "editor/control/quillopane.h"
#include "editor/core/text/text_store.h"
#include "platform/streams.h"
#include <QImage>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace edtest {

// Every row links back, holds 1..2047 characters and a NUL after them, has no CR before its last
// character, and carries the continuation mark exactly when the row before lacks a CR; the counts agree.
inline void CheckChain(TTextStore& store)
{
    int32_t rows = 0, length = 0;
    TLineNode* prev = nullptr;
    for (TLineNode* p = store.FirstLine(); p; p = p->Next) {
        ASSERT_EQ(p->Prev, prev);
        ASSERT_GT(p->Length, 0);
        ASSERT_LE(p->Length, kMaxRowLength);
        ASSERT_EQ(p->Text[p->Length], '\0');
        for (int32_t i = 0; i + 1 < p->Length; ++i)
            ASSERT_NE(p->Text[i], '\r') << "CR inside a row";
        ASSERT_EQ(bool(p->Marks & lmContinuation), prev && !prev->EndsInCR());
        ++rows;
        length += p->Length;
        prev = p;
    }
    ASSERT_EQ(rows, store.LineCount());
    ASSERT_EQ(length, store.TextLength());
}

// The text with "^" at the caret, or the selection between "[" and "]" ("]" ... "[" when the caret leads).
inline std::string Marked(TCustomQuillopane& e)
{
    std::string t = e.Store().GetText();
    const TQP_SelectionPair s = e.GetSel();
    if (s.Anchor == s.Caret)
        return t.insert(size_t(s.Caret), "^");
    const int32_t a = std::min(s.Anchor, s.Caret), b = std::max(s.Anchor, s.Caret);
    const bool caretFirst = s.Caret < s.Anchor;
    t.insert(size_t(b), caretFirst ? "]" : "]^");
    return t.insert(size_t(a), caretFirst ? "^[" : "[");
}

// Replaces the text without touching the undo log (as a load does).
inline void SetStoreText(TCustomQuillopane& e, const std::string& text)
{
    TMemoryStream stream(text);
    e.LoadFromStream(stream);
}

// A shown editor with a fixed-pitch font and a known size, active with the focus, so that rows, columns and
// pixels are countable and keys and clicks reach it.
struct ShownEditor {
    TQuillopane e;
    explicit ShownEditor(int width = 400, int height = 200)
    {
        e.setFont(QFont("DejaVu Sans Mono", 10));
        e.SetWordWrap(false);
        e.resize(width, height);
        e.show();
        e.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        e.setFocus();
    }
};

// A horizontal line of an image: the pixel row and the first and last pixel of its longest run.
struct TInkLine {
    int Y = 0, Left = 0, Right = 0;
};

// Every pixel row of area where `ink` holds for a run of at least `length` neighbouring pixels.
inline std::vector<TInkLine> LinesOf(const QImage& image, const QRect& area, int length,
                                     const std::function<bool(QColor)>& ink)
{
    std::vector<TInkLine> lines;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        TInkLine longest{y, 0, -1};
        int from = -1;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            if (x <= area.right() && ink(image.pixelColor(x, y))) {
                if (from < 0)
                    from = x;
                continue;
            }
            if (from >= 0 && x - from > longest.Right - longest.Left + 1)
                longest = {y, from, x - 1};
            from = -1;
        }
        if (longest.Right - longest.Left + 1 >= length)
            lines.push_back(longest);
    }
    return lines;
}

} // namespace edtest
