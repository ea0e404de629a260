// Reading the debugger's reply elements into backtraces and variables.
#pragma once
#include "php_variable.h"
#include "xdebug_trace.h"
#include "xml_tree.h"
#include <functional>

// Raised for every variable whose typed value was read, members of an array before the array.
using TVariableReadEvent = std::function<void(TPHPVariable&)>;

// The trace is emptied and refilled from the "stackframe" children of element.
void ReadXdebugBacktrace(const TXmlNode& element, TXdebugTrace& trace);

// Type and value of variable from the typed child of a "var" element; false when it has none.
bool ReadXdebugVariableValue(TPHPVariable& variable, const TXmlNode& var, const TVariableReadEvent& onRead);

// A "show" reply: the locals are cleared and filled, a repeated name keeping the first.
void ReadXdebugLocals(const TXmlNode& show, TPHPVariables& locals, const TVariableReadEvent& onRead);

// The "var" children of element into the members of parent.
void ReadXdebugMembers(const TXmlNode& element, TPHPVariable& parent, const TVariableReadEvent& onRead);

// A "print" reply: each "var" child updates the superglobal or local of its name; others are skipped.
void ReadXdebugPrinted(const TXmlNode& print, TPHPVariables& locals, TPHPVariables& superglobals,
                       const TVariableReadEvent& onRead);
