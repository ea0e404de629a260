/*
 * Keeps a view attached to its store, its own or a shared one, from construction to destruction,
 * and loads raw text.
 */
#include "editor/core/text/plain_store_view.h"

TPlainStoreView::TPlainStoreView() : own_(std::make_unique<TTextStore>()), store_(own_.get())
{
    store_->AttachView(this);
}

TPlainStoreView::TPlainStoreView(TTextStore& shared) : store_(&shared)
{
    store_->AttachView(this);
}

TPlainStoreView::~TPlainStoreView()
{
    store_->DetachView(this);
}

void TPlainStoreView::SetRawText(std::string_view text)
{
    store_->LoadRawText(text);
}
