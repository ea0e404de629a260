/*
 * Copies parsed reply elements into a trace or a variable tree owned by the caller. Arrays are
 * read by recursion: ReadXdebugMembers finds or adds a member, ReadAgain resets and refills it,
 * and ReadXdebugVariableValue returns to ReadXdebugMembers for a nested array. Locals are rebuilt
 * from an empty list, while members and printed variables are updated in place, so pointers to
 * them stay valid.
 */
#include "xdebug_reply.h"

namespace {

// The name of a variable element, or none for any other child.
const TXmlAttribute* VariableName(const TXmlNode& child)
{
    if (child.Name() != "var")
        return nullptr;
    const TXmlAttribute* name = child.AttributeByName("name");
    return name && !name->Value.empty() ? name : nullptr;
}

// Type and value read anew, members kept: an array read again keeps members the reply no longer lists.
void ReadAgain(TPHPVariable& variable, const TXmlNode& var, const TVariableReadEvent& onRead)
{
    // Reset first, so an element without a typed child leaves the variable undefined and empty,
    // and raises nothing.
    variable.Type = ptUndefined;
    variable.Value.clear();
    if (ReadXdebugVariableValue(variable, var, onRead) && onRead)
        onRead(variable);
}

} // namespace

void ReadXdebugBacktrace(const TXmlNode& element, TXdebugTrace& trace)
{
    trace.Clear();
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXmlNode& frame = *element.Children(i);
        if (frame.Name() != "stackframe")
            continue;
        TXdebugTraceItem& item = trace.Add();
        if (const TXmlNode* level = frame.FindChild("level"))
            item.Level = level->AsInteger();
        if (const TXmlNode* function = frame.FindChild("function")) {
            if (const TXmlNode* name = function->FindChild("name"))
                item.Functionname = name->Text();
            if (const TXmlNode* params = function->FindChild("params"))
                item.Functionparams = params->Text();
        }
        if (const TXmlNode* file = frame.FindChild("file"))
            item.Filename = file->Text();
        if (const TXmlNode* line = frame.FindChild("line"))
            item.LineNo = line->AsInteger();
    }
}

bool ReadXdebugVariableValue(TPHPVariable& variable, const TXmlNode& var, const TVariableReadEvent& onRead)
{
    // The first type of the table that the element holds, whatever the order of its children.
    const TXmlNode* typed = nullptr;
    uint8_t type = ptUndefined;
    // Table order decides: an element holding both "null" and "int" stops at t = 5 and is read as
    // ptInt. The loop ends before type can move past the match.
    for (uint8_t t = ptArray; t < kPHPVariableTypeCount && !typed; ++t) {
        typed = var.FindChild(PHPVariableTypeName(t));
        type = t;
    }
    // After a failed search type stands at 10, the last number, so this return must come before it
    // is stored.
    if (!typed)
        return false;
    variable.Type = type;
    switch (type) {
    case ptArray:
        // An array gets members only; its Value stays as the caller left it.
        ReadXdebugMembers(*typed, variable, onRead);
        break;
    case ptBool:
        variable.Value = typed->AsBoolean() ? "True" : "False";
        break;
    case ptResource:
        // Emptied because the parts are appended: type "stream" with id "3" gives "stream #3", and
        // without a type "#3".
        variable.Value.clear();
        if (const TXmlAttribute* kind = typed->AttributeByName("type"))
            variable.Value = kind->Value + " ";
        if (const TXmlAttribute* id = typed->AttributeByName("id"))
            variable.Value += "#" + id->Value;
        break;
    default:
        // Objects come here too: their text is kept and no children are made.
        variable.Value = typed->Text();
        break;
    }
    return true;
}

void ReadXdebugLocals(const TXmlNode& show, TPHPVariables& locals, const TVariableReadEvent& onRead)
{
    locals.Clear();
    for (int i = 0; i < show.ChildCount(); ++i) {
        const TXmlNode& var = *show.Children(i);
        const TXmlAttribute* name = VariableName(var);
        // The list was emptied above, so a name found here is a repeat within this reply.
        if (!name || locals.Find(name->Value))
            continue;
        TPHPVariable* local = locals.Add();
        local->SetName(name->Value);
        ReadXdebugVariableValue(*local, var, onRead);
    }
}

void ReadXdebugMembers(const TXmlNode& element, TPHPVariable& parent, const TVariableReadEvent& onRead)
{
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXmlNode& var = *element.Children(i);
        const TXmlAttribute* name = VariableName(var);
        if (!name)
            continue;
        // A repeated name finds the member made earlier and is read over it, so unlike in the
        // locals the last value stays.
        TPHPVariable* member = parent.FindChild(name->Value);
        if (!member) {
            member = parent.Add();
            member->SetName(name->Value);
        }
        ReadAgain(*member, var, onRead);
    }
}

void ReadXdebugPrinted(const TXmlNode& print, TPHPVariables& locals, TPHPVariables& superglobals,
                       const TVariableReadEvent& onRead)
{
    for (int i = 0; i < print.ChildCount(); ++i) {
        const TXmlNode& var = *print.Children(i);
        const TXmlAttribute* name = VariableName(var);
        if (!name)
            continue;
        // The name alone chooses the list, so a local is never looked for under a superglobal's
        // name.
        TPHPVariable* variable = IsPHPSuperglobalName(name->Value) ? superglobals.Find(name->Value)
                                                                   : locals.Find(name->Value);
        if (variable)
            ReadAgain(*variable, var, onRead);
    }
}
