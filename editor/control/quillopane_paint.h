// What painting offers outside the editor: the row given to OnDrawLine, and the printer printing uses.
#pragma once
#include "editor/control/quillopane.h"
#include "editor/core/lang/qp_settings.h"
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

// A row offered to OnDrawLine before it is drawn; a handler that sets Handled draws the row itself.
struct TQP_LineDrawData {
    int32_t Version = 1;
    std::string Text;      // the row laid out, TABs spread over blanks
    int32_t One = 1;
    QPainter* DC = nullptr;
    QRect Rect;            // the row's rectangle
    int32_t RowStart = 0;  // character offset of the row's start
    int32_t LeftColumn = 0;
    int32_t Length = 0;    // of Text, one more when it does not end in CR or blank
    int32_t Handled = 0;
};

// The printer Print and PrintSelection use: the program's current printer.
QPrinter& QuillopanePrinter();
// A new printer with every setting of printer, for one job. A QPrinter whose job could not begin stays
// "active" and refuses every later setting and job, so the printer that keeps the settings never begins one.
std::unique_ptr<QPrinter> PrinterForJob(const QPrinter& printer);
