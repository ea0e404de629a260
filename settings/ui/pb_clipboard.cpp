/*
 * Passes the application clipboard's change signal on to the OnChange callback; repeated calls of
 * Loaded connect no second time.
 */
#include "pb_clipboard.h"
#include <QClipboard>
#include <QGuiApplication>

TPBClipBoard::TPBClipBoard(QObject* owner) : QObject(owner) {}

void TPBClipBoard::Loaded()
{
    if (listening_)
        return;
    listening_ = true;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TPBClipBoard::Changed);
    Changed();
}

void TPBClipBoard::Changed()
{
    if (OnChange)
        OnChange(this);
}
