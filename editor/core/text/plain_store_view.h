// An editor view without a window: a store of its own (or a shared one) and a caret. Tools and tests use it.
#pragma once
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include <memory>
#include <string_view>

class TPlainStoreView : public TQuillopaneView {
public:
    TPlainStoreView();
    explicit TPlainStoreView(TTextStore& shared);
    ~TPlainStoreView() override;

    TTextStore& Store() const override { return *store_; }
    int32_t CaretPosition() const override { return caret_; }
    void SetCaret(int32_t position) { caret_ = position; }
    // Replaces the text with raw text in any line-end form.
    void SetRawText(std::string_view text);

private:
    std::unique_ptr<TTextStore> own_;
    TTextStore* store_;
    int32_t caret_ = 0;
};
