// The window messages the editor answers: the standard edit-control ones at their usual numbers and the
// editor's private ones from 0xC00. Pointer arguments are the structs of quillopane_types.h.
#pragma once
#include <cstdint>

enum : uint32_t {
    WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014,
    WM_GETDLGCODE = 0x0087, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_LBUTTONDBLCLK = 0x0203,
    WM_DROPFILES = 0x0233, WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_UNDO = 0x0304,

    EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_LINESCROLL = 0x00B6, EM_SCROLLCARET = 0x00B7,
    EM_GETMODIFY = 0x00B8, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1,
    EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
    EM_LINEFROMCHAR = 0x00C9, EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE,
    EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7, EM_CANPASTE = 0x0432,

    QM_SELECTION = 0xC00,     // bits, TQP_SelectionPair*
    QM_OPTIONS = 0xC01,       // bits, option word
    QM_REPLACESEL = 0xC02,    // bits, NUL-terminated text or nil
    QM_UPDATELOCK = 0xC05,    // bits, flag
    QM_INSERTSTREAM = 0xC06,  // bits, TStream*
    QM_WRITESEL = 0xC07,      // mode, TStream*
    QM_MODIFIED = 0xC08,      // bits, flag
    QM_TOPROW = 0xC09,        // bits, row
    QM_LEFTCOLUMN = 0xC0A,    // bits, column
    QM_FIND = 0xC0B,          // flags, text
    QM_REPLACEDIALOG = 0xC0C, // flags
    QM_GETSELTEXT = 0xC0D,    // mode, TQP_Buffer* or nil
    QM_CANREDO = 0xC0E,
    QM_REDO = 0xC0F,
    QM_BLOCKINDENT = 0xC10,   // count, flags
    QM_BLOCKUNINDENT = 0xC11, // count
    QM_SETTINGSCHANGED = 0xC12, // -, nonzero = drop the token bytes
    QM_SETTOKENS = 0xC13,     // TQP_RowRange* or nil, TQP_Buffer*
    QM_GETTOKENS = 0xC14,     // TQP_RowRange* or nil, TQP_Buffer*
    QM_UNDOSTACK = 0xC15,     // bits, std::shared_ptr<TUndoStack>*
    QM_DOCUMENT = 0xC18,      // 0 get / 1 show, std::shared_ptr<TTextStore>*
    QM_DIRTYROW = 0xC21,      // bits, row
    QM_VERSION = 0xC40,
};

// The requests of WM_HSCROLL and WM_VSCROLL (the low word of WParam; the high word is the thumb's place).
enum : int32_t {
    SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
    SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
    SB_LINELEFT = SB_LINEUP, SB_LINERIGHT = SB_LINEDOWN, SB_PAGELEFT = SB_PAGEUP, SB_PAGERIGHT = SB_PAGEDOWN,
    SB_LEFT = SB_TOP, SB_RIGHT = SB_BOTTOM,
};

// WParam bits of the private messages that set and get.
constexpr uintptr_t qmSet = 1;
constexpr uintptr_t qmQuiet = 2; // no repaint, no end of the edit cycle

// The answer of 0xC40.
constexpr const char* kQuillopaneVersionText = "<TQuillopane>:4.00.00.25";
