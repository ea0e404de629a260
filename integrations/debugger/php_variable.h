// The PHP variables of a debug session: locals and superglobals as trees of named values.
#pragma once
#include "first_name_index.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Type numbers; 0 means that no known type was found in the reply.
enum : uint8_t {
    ptUndefined = 0, ptArray, ptBool, ptDouble, ptFloat, ptInt, ptNull, ptObject, ptReal, ptResource, ptString
};
constexpr int kPHPVariableTypeCount = 11;
// "undefined", "array", ... "string"; "undefined" for a number out of range.
const char* PHPVariableTypeName(uint8_t type);

// "_COOKIE", "_ENV", "_GET", "_FILES", "_POST", "_REQUEST", "_SERVER", "_SESSION".
const std::vector<std::string>& PHPSuperglobalNames();
bool IsPHPSuperglobalName(std::string_view name);

class TPHPVariable {
public:
    explicit TPHPVariable(TPHPVariable* parent = nullptr);
    TPHPVariable(const TPHPVariable&) = delete;
    TPHPVariable& operator=(const TPHPVariable&) = delete;

    TPHPVariable* Parent() const { return parent_; }
    // Its index among the parent's children.
    int Position() const { return int(position_); }
    // A new last child with this variable's local flag.
    TPHPVariable* Add();
    int Count() const { return int(children_.size()); }
    TPHPVariable* Items(int index) const { return children_[size_t(index)].get(); }
    // The first child of exactly this name, or none.
    TPHPVariable* FindChild(std::string_view name) const;
    void Clear();

    const std::string& Name() const { return name_; }
    void SetName(std::string name);

    uint8_t Type = ptUndefined;
    std::string Value;
    bool Local = false;

private:
    TPHPVariable* parent_;
    size_t position_ = 0; // in the parent's children
    std::string name_;
    std::vector<std::unique_ptr<TPHPVariable>> children_;
    mutable std::unique_ptr<TFirstNameIndex> index_; // for long lists
};

// A top-level list: the children of a root variable without a name.
class TPHPVariables {
public:
    explicit TPHPVariables(bool local);
    TPHPVariable* Add();
    void Clear() { root_.Clear(); }
    int Count() const { return root_.Count(); }
    TPHPVariable* Items(int index) const { return root_.Items(index); }
    TPHPVariable* Find(std::string_view name) const { return root_.FindChild(name); }
    TPHPVariable& Root() { return root_; }

    bool Local;

private:
    TPHPVariable root_;
};
