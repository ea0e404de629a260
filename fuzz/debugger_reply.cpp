// Parses arbitrary bytes as a debugger reply and reads every child of the root as locals, printed
// variables and a backtrace.
#include "integrations/debugger/xdebug_reply.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TXmlTree tree;
    tree.Parse(text);
    const TXmlNode* root = tree.Root();
    if (!root)
        return 0;
    TPHPVariables locals(true), superglobals(false);
    for (const std::string& name : PHPSuperglobalNames())
        superglobals.Add()->SetName(name);
    TXdebugTrace trace;
    int64_t reported = 0;
    const TVariableReadEvent onRead = [&](TPHPVariable& v) {
        ++reported;
        if (v.Type >= kPHPVariableTypeCount)
            __builtin_trap();
    };
    for (int i = 0; i < root->ChildCount(); ++i) {
        const TXmlNode& child = *root->Children(i);
        if (child.Depth() != 1 || child.Parent() != root)
            __builtin_trap();
        ReadXdebugLocals(child, locals, onRead);
        ReadXdebugPrinted(child, locals, superglobals, onRead);
        ReadXdebugBacktrace(child, trace);
    }
    // A repeated name keeps the first: no two locals share one.
    for (int i = 0; i < locals.Count(); ++i)
        if (locals.Find(locals.Items(i)->Name()) != locals.Items(i))
            __builtin_trap();
    return 0;
}
