// Variables written as text for comparisons: "name:type=value{members}" and the dotted path.
#pragma once
#include "integrations/debugger/php_variable.h"
#include <string>

namespace dbgtest {

inline std::string Describe(const TPHPVariable& v)
{
    std::string out = v.Name() + ":" + PHPVariableTypeName(v.Type) + "=" + v.Value;
    if (v.Count() > 0) {
        out += "{";
        for (int i = 0; i < v.Count(); ++i)
            out += (i ? "," : "") + Describe(*v.Items(i));
        out += "}";
    }
    return out;
}

inline std::string Describe(const TPHPVariables& list)
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? " " : "") + Describe(*list.Items(i));
    return out;
}

// Member names from the top-level variable down, joined by ".".
inline std::string Path(const TPHPVariable& v)
{
    std::string path = v.Name();
    for (TPHPVariable* p = v.Parent(); p && p->Parent(); p = p->Parent())
        path = p->Name() + "." + path;
    return path;
}

} // namespace dbgtest
