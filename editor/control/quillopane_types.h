// Value types, property enumerations and event signatures of the editor control.
#pragma once
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCustomQuillopane;
class TCustomEdStream;
class TQP_BreakpointData;
struct TQP_Mark;
class QMimeData;
class QPainter;

enum TBorderStyle : uint8_t { bsNone, bsSingle };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TFlatScrollStyle : uint8_t { fssEncarta, fssFLAT, fssREGULAR };
// sfTEXT writes CR LF (or CR alone, as SelLineStyle says), sfUNIX LF, sfCR a lone CR and sfLFCR LF CR.
enum TSaveFormat : uint8_t { sfTEXT, sfRTF, sfHTML, sfUNIX, sfCR, sfLFCR };

// Drop effects of a drag (the OnOLEDragOver value).
constexpr uint32_t deNone = 0, deCopy = 1, deMove = 2, deLink = 4;

// Search flags of the find messages and the find state.
constexpr uint32_t qfNoDialog = 8, qfMatchCase = 0x10, qfRegExpr = 0x20, qfWholeWord = 0x40, qfBackwards = 0x80;

// Formats copy puts on the clipboard.
enum TQP_ClipFormat : uint8_t { qpTEXT = 1, qpRTF = 2 };
using TQP_ClipFormats = uint8_t;

// Pages of the options dialog the stored properties name; the dialog itself does not exist here.
enum TPropEdPage : uint8_t { ppOPTIONS = 1, ppHIGHLIGHTING = 2, ppKEYS = 4, ppAUTOCORRECT = 8, ppTEMPLATES = 16 };
using TPropEdPages = uint8_t;

// The option word: bits as OptionBit (editor/core options) places them.
using TQuillopaneOptions = uint32_t;

// Cursor shapes as the window library numbers them; crDefault is 0, the I-beam -4.
using TCursor = int32_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crHandPoint = -21;
// The margin strip's cursor, numbered as the editor's own cursor resources are.
constexpr TCursor crSelect = 31;

// Change flags gathered between two ends of the edit cycle.
enum : uint32_t {
    cfCaret = 1, cfText = 2, cfRepaintAll = 4, cfColors = 8, cfScrolled = 16, cfInsertMode = 32, cfLayout = 64,
    cfUserEdit = 128
};

// Undo group ids.
enum : int32_t {
    ugDragDrop = 13, ugTyping = 14, ugDelete = 15, ugPaste = 16, ugCut = 17, ugTemplate = 18, ugBlockIndent = 19,
    ugBlockUnindent = 20, ugDeletePrevWord = 21, ugDeleteNextWord = 22, ugReplace = 23, ugReplaceSelection = 24,
    ugDocument = 34
};

// A row handed to OnDrawLine; the painting code fills it.
struct TQP_LineDrawData;

using TNotifyEvent = std::function<void(TCustomQuillopane& sender)>;
using TTextEvent = std::function<void(TCustomQuillopane& sender, int32_t start, int32_t extent)>;
using TTokenSeenEvent = std::function<void(TCustomQuillopane& sender, int32_t& tokenValue, int32_t extentStart,
                                           int32_t extentEnd)>;
using TKeyboardActionEvent = std::function<void(TCustomQuillopane& sender, int32_t& actionCode)>;
using TGutterClick = std::function<void(TCustomQuillopane& sender, int32_t lineNo)>;
using TMultiClickEvent = std::function<void(TCustomQuillopane& sender, QPoint clickPos, int32_t charOffset)>;
using THyperEvent = std::function<void(TCustomQuillopane& sender, const std::string& hyperData, int32_t hyperType)>;
// The handler may change the list: a drop inserts what it leaves there (with source type 1024).
using TFileDropEvent =
    std::function<void(TCustomQuillopane& sender, std::vector<std::string>& fileList, QPoint atPoint)>;
using TDataDropEvent = std::function<void(TCustomQuillopane& sender, uint32_t& sourceTypes)>;
using TQuilpaneOLEDragEvent = std::function<void(TCustomQuillopane& sender, const QMimeData* dataObject,
                                                 QPoint atPoint, uint32_t& dwEffect)>;
using TBookmarkEvent = std::function<void(TCustomQuillopane& sender, int32_t index)>;
using TCustomBookmarkFreeEvent = std::function<void(TCustomQuillopane& sender, const std::string& bmName)>;
using TQP_BreakpointEvent = std::function<void(TCustomQuillopane& sender, TQP_BreakpointData& breakpointData)>;
using TMarkChangeEvent = std::function<void(TCustomQuillopane& sender, TQP_Mark& mark)>;
using TMarkDrawEvent = std::function<void(TCustomQuillopane& sender, QPainter& dc, const QRect& rect, TQP_Mark& mark)>;
using TLineDrawEvent = std::function<void(TCustomQuillopane& sender, TQP_LineDrawData& lineDrawData)>;
// After painting, with the canvas still open on what was painted.
using TAfterPaintEvent = std::function<void(TCustomQuillopane& sender, QPainter& canvas)>;
using THeaderFooterEvent =
    std::function<void(TCustomQuillopane& sender, QPainter& renderCanvas, QRect& renderRect, bool& transparentText)>;
using TSearchFailEvent = std::function<void(TCustomQuillopane& sender, const std::string& searchString)>;
using TAutoReplaceEvent = std::function<void(TCustomQuillopane& sender, TCustomEdStream& stream, bool& allowed,
                                             std::string& text, const std::string& name)>;
using TMacroFireEvent = std::function<void(TCustomQuillopane& sender, const std::string& name, std::string& text)>;
using TQP_WordBreakProc =
    std::function<int32_t(TCustomQuillopane& sender, const char* lpch, int32_t ichCurrent, int32_t cch, int32_t code)>;
using TSpellWordEvent = std::function<void(TCustomQuillopane& sender, const std::string& spellWord, bool& result)>;
using TLineTrackEvent = std::function<void(TCustomQuillopane& sender, int32_t trackID)>;
using TCharTest = std::function<bool(char c)>;

// Pointer arguments of the window messages.
struct TQP_SelectionPair {
    int32_t Anchor = 0;
    int32_t Caret = 0;
};
struct TQP_RowRange {
    int32_t First = 0;
    int32_t Last = 0;
};
struct TQP_Point {
    int32_t X = 0;
    int32_t Y = 0;
};
// A caller's buffer with its size, for the messages that write text or bytes into one.
struct TQP_Buffer {
    char* Data = nullptr;
    int32_t Size = 0;
};
// WM_DROPFILES: the dropped files and the point ((-1, -1) outside the client area).
struct TQP_DroppedFiles {
    std::vector<std::string> Files;
    QPoint At;
};
