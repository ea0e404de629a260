// The XML data-file layout: element names from class names, property order, value escaping and the
// tolerant element scan that every data file is read with.
#pragma once
#include "platform/exceptions.h"
#include <string>
#include <string_view>

// The header that directly precedes the root element.
inline constexpr std::string_view kXMLHeader = "<?xml version = \"1.0\"?>";
inline constexpr std::string_view kXMLLineEnd = "\r\n";
// Tags of the program's files are short; a longer one marks a damaged file (and keeps tag searches cheap).
inline constexpr size_t kMaxXMLTagLength = 256;

// A data file that does not read: damage, too deep nesting, too many items, an unconvertible value.
class EXMLDataError : public Exception { using Exception::Exception; };

// "TSyntaxCollection" gives "Syntax-list": without the leading "T", cut before "Collection".
std::string ListElementName(std::string_view listClass);
// "TSyntaxCollectionItem" gives "Syntax".
std::string ItemElementName(std::string_view itemClass);
// "TFileProfile" gives "FileProfile".
std::string ObjectElementName(std::string_view objectClass);

// Property names in file order: lower-case ASCII letters folded to upper case, then bytes; a name that
// begins another sorts first.
int ComparePropertyNames(std::string_view a, std::string_view b);

// Every byte outside blank ! , - . / 0-9 : ; = A-Z a-z [ \ ] _ becomes "&#x" + two upper-case hex digits + ";".
std::string EscapeXMLValue(std::string_view value);
// A value beginning with "<![CDATA[" (any case) loses those nine characters and its last three and is
// taken as it is. Otherwise each "&#x" + two hex digits + one character becomes the byte of that code
// (worked from the end towards the start) and the result is trimmed of blanks and control characters.
// EConvertError when the two characters after "&#x" are no hexadecimal digits.
std::string UnescapeXMLValue(std::string_view content);

// One element of a text: the tag between "<" and ">", the content up to the matching "</tag>" (opening
// tags of the same name inside are counted), and the position behind the closing tag.
struct TXMLElement {
    std::string_view Tag;
    std::string_view Content;
    size_t Next = 0;
};

enum class TXMLScan { Found, NoTag, Unclosed };
// The next element at or after pos. NoTag when no "<" ... ">" follows; Unclosed when the tag's closing
// tag is missing (Tag is then set). EXMLDataError for a tag longer than kMaxXMLTagLength.
TXMLScan NextXMLElement(std::string_view text, size_t pos, TXMLElement& element);

// The content of the root element: after a "<!DOCTYPE " ... "]>" block when there is one, tags beginning
// with "?xml" (any case) are passed over and other elements are skipped whole until one whose tag equals
// rootName ignoring case. False when none is found or an element without its closing tag comes first.
bool FindXMLRoot(std::string_view text, std::string_view rootName, std::string_view& content);
