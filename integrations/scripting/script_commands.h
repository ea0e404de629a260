// The member tables of the script objects (number and lower-case name) and the name look-up over them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How a script reaches a member: a property reads with no argument and assigns with one; a method is
// called (assigning to a method of one argument calls it too); an object member reads another object.
enum class TScriptMemberKind { Method, Property, Object };

struct TActiveScriptCommand {
    int32_t No;
    std::string Name; // lower case
    TScriptMemberKind Kind;
};

enum class TScriptLookup { Found, UnknownName, InvalidArg };

class TActiveScriptCommands {
public:
    void Add(int32_t no, const std::string& name, TScriptMemberKind kind = TScriptMemberKind::Method);
    const std::vector<TActiveScriptCommand>& Items() const { return items_; }
    // The member of this number, or nullptr.
    const TActiveScriptCommand* ByNo(int32_t no) const;
    // Exactly one name, compared after lower-casing its ASCII letters. ids gets one entry per name, each
    // -1 unless found.
    TScriptLookup GetIDsOfNames(const std::vector<std::string>& names, std::vector<int32_t>& ids) const;

private:
    std::vector<TActiveScriptCommand> items_;
};

const TActiveScriptCommands& ApplicationCommands();
const TActiveScriptCommands& DocumentCommands();
const TActiveScriptCommands& SearchCommands();
