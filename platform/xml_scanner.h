// A tolerant pull scanner of XML text and the entity coding it shares with its users.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TXmlPartType {
    xpNone,                  // no part: the text is used up
    xpDeclaration,           // <?xml ...?>
    xpComment,               // <!-- ... -->
    xpProcessingInstruction, // <?target ...?>
    xpDocType,               // <!DOCTYPE ...> and every other <!WORD ...> part
    xpStartTag,              // <name ...>
    xpEmptyTag,              // <name .../>
    xpEndTag,                // </name>
    xpContent,               // character content between markup
    xpCData                  // <![CDATA[ ... ]]>
};

// Peers and damaged files send what strict parsers refuse, so the scanner never fails: a tag that is
// not closed ends where the next "<" or the text ends, a "<" or "&" that starts no markup or known
// reference is plain text, attribute values may go unquoted or missing, end tags are not matched
// against the open elements. Character content and attribute values stay exactly as written apart
// from entity decoding: no whitespace is normalised.
class TXmlScanner {
public:
    // Elements nested deeper than this are skipped with everything inside them.
    static constexpr int kDefaultMaxDepth = 512;

    struct TOptions {
        bool DecodeEntities = true; // in content and attribute values
        int MaxDepth = kDefaultMaxDepth; // 0: no limit
    };

    // The text must outlive the scanner; the views a part hands out last until the next Scan.
    explicit TXmlScanner(std::string_view text) : TXmlScanner(text, TOptions{}) {}
    TXmlScanner(std::string_view text, TOptions options);

    // Moves to the next part; false (and xpNone) when the text is used up.
    bool Scan();

    TXmlPartType PartType() const { return type_; }
    // Tag name, processing-instruction target, or the word after "<!" of a document-type part.
    std::string_view Name() const { return name_; }
    // Content and CDATA text (content decoded), comment text, the rest of a processing instruction or
    // document-type part after its name.
    std::string_view Content() const { return content_; }
    // The part as it stands in the text, and where it starts.
    std::string_view Raw() const { return text_.substr(partStart_, partEnd_ - partStart_); }
    size_t Offset() const { return partStart_; }

    // Attributes of a start tag, an empty-element tag or the declaration, in document order.
    size_t AttributeCount() const { return attributes_.size(); }
    std::string_view AttributeName(size_t index) const { return attributes_[index].name; }
    std::string_view AttributeValue(size_t index) const;

    // Elements open after the current part, skipped ones not counted.
    int Depth() const { return depth_; }

private:
    struct Attribute {
        std::string_view name;
        size_t valueStart, valueLength; // in the text, or in decoded_ when decodedValue is set
        bool decodedValue;
    };

    void ScanPart();
    void ScanContent();
    void ScanMarkup();
    void ScanStartTag();
    void ScanEndTag();
    void ScanDelimited(TXmlPartType type, size_t bodyStart, std::string_view terminator);
    void ScanQuestion();
    void ScanBang();
    void ScanAttributes(size_t from, size_t to, size_t& end, bool& empty);
    void AddAttribute(std::string_view name, std::string_view value);
    bool StartsMarkup(size_t pos) const;
    size_t NameEnd(size_t from) const;

    std::string_view text_;
    TOptions options_;
    size_t pos_ = 0;
    size_t partStart_ = 0, partEnd_ = 0;
    TXmlPartType type_ = xpNone;
    std::string_view name_, content_;
    std::vector<Attribute> attributes_;
    std::string decoded_;        // decoded attribute values of the current part
    std::string decodedContent_; // decoded content of the current part
    int depth_ = 0;
};

// Decodes the five predefined entities and numeric references (a code above 255 as UTF-8); an unknown
// or malformed reference stays as written.
std::string DecodeXmlEntities(std::string_view text);
void AppendDecodedXml(std::string& out, std::string_view text);
// "&", "<", ">", '"' and "'" written as entities, so that any bytes decode back unchanged.
std::string EscapeXmlText(std::string_view text);
