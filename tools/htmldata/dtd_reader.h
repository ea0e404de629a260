// A reader of the element and attribute declarations of SGML and XML DTDs: parameter entities, marked
// sections, comments, ELEMENT and ATTLIST with their attribute types.
#pragma once
#include <map>
#include <string>
#include <vector>

struct TDtdAttribute {
    std::string Name;                 // lower case
    std::string Type;                 // CDATA, NAME, ... or "" for an enumeration
    std::string TypeEntity;           // the parameter entity the type came from ("URI", "Color"), if any
    std::vector<std::string> Values;  // an enumeration's values, lower case
    std::string ValuesEntity;         // the entity that is the whole enumeration ("Shape"), if any
};

struct TDtdElement {
    std::string Name; // lower case
    std::vector<TDtdAttribute> Attributes;
};

class TDtdReader {
public:
    // External parameter entities are found by their public identifier; unknown ones (entity sets) are skipped.
    void MapPublicId(const std::string& publicId, const std::string& path) { publicFiles_[publicId] = path; }
    // Reads a DTD file; raises std::runtime_error when it cannot be read.
    void ReadFile(const std::string& path);
    // Elements in the order of their first declaration, each with its attributes in declaration order.
    const std::vector<TDtdElement>& Elements() const { return elements_; }

private:
    struct TToken {
        std::string Text;
        std::string Origin;    // the innermost entity it came from
        bool First = false;    // the first token of that entity's text
        bool Quoted = false;
    };
    void Parse(const std::string& text, int depth);
    size_t MarkedSection(const std::string& text, size_t pos, int depth);
    void Declaration(const std::string& body, int depth);
    void Tokenize(const std::string& text, const std::string& origin, std::vector<TToken>& out, int depth) const;
    void Entity(const std::vector<TToken>& raw);
    void ElementDecl(const std::vector<TToken>& tokens);
    void AttlistDecl(const std::vector<TToken>& tokens);
    std::vector<std::string> Names(const std::vector<TToken>& tokens, size_t& i) const;
    TDtdElement& ElementNamed(const std::string& name);

    std::map<std::string, std::string> entities_;
    std::map<std::string, std::string> externalEntities_; // name -> public id
    std::map<std::string, std::string> publicFiles_;
    std::vector<TDtdElement> elements_;
};
