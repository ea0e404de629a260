/*
 * Keeps variables as a tree in which each one owns its children and knows its place among them.
 * Look-up by name scans up to 8 children directly and goes through a table of positions for longer
 * lists, so renaming and clearing must keep that table in step. The top-level lists pass their
 * work to a nameless root of array type.
 */
#include "php_variable.h"
#include <algorithm>

const char* PHPVariableTypeName(uint8_t type)
{
    static const char* const names[kPHPVariableTypeCount] = {
        "undefined", "array", "bool", "double", "float", "int", "null", "object", "real", "resource", "string"};
    return type < kPHPVariableTypeCount ? names[type] : names[0];
}

const std::vector<std::string>& PHPSuperglobalNames()
{
    static const std::vector<std::string> names = {"_COOKIE", "_ENV", "_GET", "_FILES",
                                                   "_POST", "_REQUEST", "_SERVER", "_SESSION"};
    return names;
}

bool IsPHPSuperglobalName(std::string_view name)
{
    const auto& names = PHPSuperglobalNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TPHPVariable::TPHPVariable(TPHPVariable* parent) : parent_(parent) {}

TPHPVariable* TPHPVariable::Add()
{
    auto child = std::make_unique<TPHPVariable>(this);
    child->Local = Local;
    // Taken before the push, so it equals the index the child is about to get.
    child->position_ = children_.size();
    children_.push_back(std::move(child));
    return children_.back().get();
}

TPHPVariable* TPHPVariable::FindChild(std::string_view name) const
{
    if (children_.size() <= TFirstNameIndex::kDirectSearchLimit) {
        for (const auto& child : children_)
            if (child->name_ == name)
                return child.get();
        return nullptr;
    }
    if (!index_)
        index_ = std::make_unique<TFirstNameIndex>();
    const auto i = index_->Find(name, children_.size(),
                                [this](size_t k) -> std::string_view { return children_[k]->name_; });
    return i ? children_[*i].get() : nullptr;
}

void TPHPVariable::Clear()
{
    children_.clear();
    index_.reset();
}

void TPHPVariable::SetName(std::string name)
{
    name_ = std::move(name);
    // A name already in the table would stay under its old hash, so the parent drops the table. A
    // child named right after Add is not in it yet and costs no rebuild.
    if (parent_ && parent_->index_)
        parent_->index_->Renamed(position_);
}

TPHPVariables::TPHPVariables(bool local) : Local(local)
{
    root_.Type = ptArray;
}

TPHPVariable* TPHPVariables::Add()
{
    // Local can be changed from outside, so the root takes it over before each child copies it.
    root_.Local = Local;
    return root_.Add();
}
