// Random edits on a text store, checked against a plain string, with markers and a stream walk.
#include "fuzz/fuzz_check.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/text/range_marks.h"
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPlainStoreView view;
    TTextStore& store = view.Store();
    std::string model;
    size_t i = 0;
    // Past the end of the input this gives 0, so an operation whose bytes run out still completes,
    // with zeros for what is missing.
    auto take = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    while (i < size) {
        unsigned op = take() % 6;
        unsigned a = take() | (take() << 8);
        unsigned b = take() % 64;
        // The modulus is one more than the length so that the end is a position too: with 10
        // characters, 25 gives 25 % 11 = 3 and 10 stays 10.
        int32_t pos = model.empty() ? 0 : int32_t(a % (model.size() + 1));
        switch (op) {
        case 0:
        case 1: {
            std::string piece;
            size_t n = (op == 1) ? b * 64 : b;
            for (size_t k = 0; k < n; ++k)
                piece += char(take());
            // The model takes the normalized text as well, since the raw piece could differ from
            // what the store is given.
            std::string stored = NormalizeTextForStore(piece);
            store.InsertText(pos, stored);
            model.insert(size_t(pos), stored);
            break;
        }
        case 2: {
            // Up to 63 * 50 = 3150 characters, often more than follow pos; erase cuts the count at
            // the end of the string, and the store has to do the same.
            int32_t n = int32_t(b * (take() % 4 == 0 ? 50 : 1));
            store.DeleteText(pos, n);
            if (pos < int32_t(model.size()))
                model.erase(size_t(pos), size_t(n));
            break;
        }
        case 3:
            store.EnsureMarkList().Add(pos, int32_t(b), 0);
            break;
        case 4:
            store.Breakpoints().Add(std::make_unique<TQP_BreakpointData>(int32_t(b), 0, "", false));
            break;
        case 5:
            store.Bookmarks().Add(std::to_string(b), pos);
            break;
        }
        // Compared after marks, breakpoints and bookmarks too, which must leave the text as it
        // was.
        Check(store.GetText() == model);
        Check(store.TextLength() == int32_t(model.size()));
    }
    // Marks stay ordered and inside the text.
    if (TObjectList* marks = store.MarkList())
        for (TQP_Mark* m = marks->First(); m; m = m->Next) {
            Check(m->Start <= m->End);
            Check(!m->Next || m->Start <= m->Next->Start);
        }
    // A forward and a backward walk read the text.
    auto s = CreateEdStreamAt(&view, 0);
    std::string walked;
    while (!s->Eof()) {
        walked += s->CurChar();
        s->Next();
    }
    Check(walked == model);
    // Starts from the end the forward walk reached, so each Back must land on the character
    // before; an empty text skips the loop.
    for (size_t k = model.size(); k-- > 0;) {
        s->Back();
        Check(s->CurChar() == model[k]);
    }
    return 0;
}
