// A seeded generator of realistic HTML, PHP, CSS, JavaScript and SQL files for the scheme tests
// and the scheme benchmark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace schemecorpus {

// Deterministic on every platform (the standard distributions are not).
class TRng {
public:
    // The arithmetic wraps at 64 bits. The multiplier is odd, so different seeds give different
    // states, and seed 0 starts from the added constant. That matters because the shifts and xors
    // in Next can never leave a state of zero.
    explicit TRng(uint64_t seed) : s_(seed * 2862933555777941757ULL + 3037000493ULL) {}
    uint32_t Next()
    {
        // A xorshift step. The three shifts and their order define the sequence, so changing one
        // changes every generated file. The result is taken from bits 16 to 47 of the new state.
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return uint32_t(s_ >> 16);
    }
    // Gives 0 to n - 1. For n of zero or less it returns 0 without drawing, so the sequence does
    // not advance.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }
    // Chance(30) is true for the draws 0 to 29; 0 is never true and 100 always is.
    bool Chance(int percent) { return Below(100) < percent; }
    // The array size is deduced, which also allows a braced list in the call. The reference then
    // points into a temporary array that lives until the end of the full expression, so callers
    // copy the element or use it at once.
    template <class T, size_t N> const T& Pick(const T (&a)[N]) { return a[Below(int(N))]; }

private:
    uint64_t s_;
};

struct TCorpusFile {
    std::string Name; // with the extension that says its kind: .html .php .css .js .sql
    std::string Text; // LF line ends
};

namespace detail {

// Every word must start with a lowercase ASCII letter, because Ident computes the capital from it.
// The words also serve as names in all the languages, so they hold letters only.
inline const char* const kWords[] = {"item", "user", "order", "price", "total", "name", "list",
    "count", "value", "index", "page", "title", "data", "result", "amount", "label", "config",
    "cache", "entry", "node", "parent", "child", "status", "message", "error", "form", "field",
    "row", "column", "table", "image", "link", "menu", "header", "footer", "content", "size"};
// These go unescaped into quoted strings and comments of every language here. An entry must
// therefore hold no quote mark, backslash, line break or comment end.
inline const char* const kText[] = {"Lorem ipsum dolor sit amet", "consectetur adipiscing elit",
    "Welcome to our shop", "Please log in first", "Prices include VAT", "Read more",
    "All rights reserved", "Contact us", "Your basket is empty", "Search the site",
    "Opening hours: Mon - Fri", "New products this week", "We ship within 24 hours",
    "Terms & conditions", "Thank you for your order"};
// Used for CSS selectors and for HtmlBody, which always writes a closing tag; an element without
// one, such as br, does not belong here.
inline const char* const kTags[] = {"div", "span", "p", "section", "article", "ul", "li", "em",
    "strong", "h2", "h3", "nav", "aside", "small", "label", "td", "th"};
inline const char* const kColors[] = {"#fff", "#333366", "#A0B0C0", "red", "navy", "#e8e8e8",
    "rgb(12, 34, 56)", "rgba(0,0,0,.5)", "transparent", "#C00"};
// Names containing "color" get a colour from CssValue; the others get a value of any kind.
inline const char* const kProps[] = {"color", "background-color", "margin", "padding",
    "font-size", "line-height", "border", "width", "height", "display", "float", "text-align",
    "font-weight", "position", "top", "left", "z-index", "overflow", "max-width", "cursor"};
inline const char* const kPhpFuncs[] = {"strlen", "count", "htmlspecialchars", "array_map",
    "implode", "explode", "sprintf", "str_replace", "in_array", "array_keys", "trim", "intval",
    "json_encode", "date", "isset", "empty", "preg_match", "strtolower", "number_format"};

inline std::string Word(TRng& r) { return r.Pick(kWords); }
// In 40 of 100 cases two words are joined in camel case: "user" and "price" give "userPrice".
inline std::string Ident(TRng& r)
{
    std::string w = Word(r);
    if (r.Chance(40)) {
        std::string b = Word(r);
        b[0] = char(b[0] - 'a' + 'A');
        w += b;
    }
    return w;
}
inline std::string Num(TRng& r) { return std::to_string(r.Below(1000)); }
// Four spaces for each level.
inline std::string Ind(int n) { return std::string(size_t(n) * 4, ' '); }

// ---- CSS --------------------------------------------------------------------------------------

inline std::string CssSelector(TRng& r)
{
    std::string s;
    // One to three simple selectors, with a combinator or a comma before each but the first, as in
    // "div > .item, #menu".
    const int parts = 1 + r.Below(3);
    for (int i = 0; i < parts; ++i) {
        if (i)
            s += r.Pick({" ", " > ", " + ", " ~ ", ", "});
        switch (r.Below(7)) {
        case 0: s += r.Pick(kTags); break;
        case 1: s += "." + Word(r) + (r.Chance(30) ? "-" + Word(r) : ""); break;
        case 2: s += "#" + Word(r); break;
        case 3: s += std::string(r.Pick(kTags)) + ":" + r.Pick({"hover", "first-child", "focus", "nth-child(2n+1)", "not(.active)"}); break;
        case 4: s += r.Pick({"a[href$=\".pdf\"]", "a[href^='http']", "input[type=text]", "a[href]"}); break;
        case 5: s += std::string(r.Pick(kTags)) + "::" + r.Pick({"before", "after"}); break;
        default: s += "*"; break;
        }
    }
    return s;
}

// The value fits the property only for colours. Otherwise something like "z-index: 1.5em" can come
// out, which is well formed even though it means nothing.
inline std::string CssValue(TRng& r, const std::string& prop)
{
    if (prop.find("color") != std::string::npos)
        return r.Pick(kColors);
    switch (r.Below(9)) {
    case 0: return Num(r) + "px";
    case 1: return "0 " + std::to_string(r.Below(20)) + "px " + std::to_string(r.Below(9)) + "em";
    case 2: return "1.5em";
    // Adding 1 gives .1rem to .9rem, numbers that start with the point.
    case 3: return std::string(".") + std::to_string(1 + r.Below(9)) + "rem";
    case 4: return std::to_string(r.Below(100)) + "%";
    case 5: return std::string("1px solid ") + r.Pick(kColors);
    case 6: return r.Pick({"none", "block", "inline-block", "auto", "inherit", "bold", "left"});
    case 7: return std::string("url(") + r.Pick({"\"img/bg.png\"", "'../img/logo.gif'", "data/icon.svg"}) + ")";
    default: return std::string("\"") + r.Pick({"Verdana", "Helvetica Neue", "Courier New"}) + "\", sans-serif";
    }
}

// With oneLine the indent is ignored and each declaration ends in a space instead of a line break,
// so the closing brace can follow directly.
inline std::string CssDeclarations(TRng& r, int indent, bool oneLine)
{
    std::string s;
    const int n = 1 + r.Below(5);
    for (int i = 0; i < n; ++i) {
        // Drawn once and kept, because CssValue chooses the value by the same name that is
        // written.
        const std::string p = r.Pick(kProps);
        if (!oneLine)
            s += Ind(indent);
        s += p + ": " + CssValue(r, p);
        if (r.Chance(5))
            s += " !important";
        s += ";";
        if (r.Chance(8))
            s += " /* " + std::string(r.Pick(kText)) + " */";
        s += oneLine ? " " : "\n";
    }
    return s;
}

inline std::string CssRule(TRng& r, int indent)
{
    std::string s = Ind(indent) + CssSelector(r);
    if (r.Chance(25))
        return s + " { " + CssDeclarations(r, 0, true) + "}\n";
    return s + " {\n" + CssDeclarations(r, indent + 1, false) + Ind(indent) + "}\n";
}

// Adds whole constructs until the target is reached. The sheet is therefore never cut inside a
// rule and usually ends somewhat beyond the target.
inline std::string CssSheet(TRng& r, size_t target)
{
    std::string s = "/* " + std::string(r.Pick(kText)) + " */\n";
    if (r.Chance(50))
        s += "@charset \"utf-8\";\n@import url(\"print.css\") print;\n";
    while (s.size() < target) {
        // Cases 0 to 3 have one chance in ten each; the remaining six in ten give plain rules.
        switch (r.Below(10)) {
        case 0:
            s += "@media screen and (max-width: " + std::to_string(400 + r.Below(600)) + "px) {\n";
            s += CssRule(r, 1) + CssRule(r, 1) + "}\n";
            break;
        case 1:
            s += "@font-face {\n    font-family: \"" + Word(r) + "\";\n    src: url(fonts/" + Word(r) + ".woff2) format(\"woff2\");\n}\n";
            break;
        case 2:
            s += "@keyframes " + Word(r) + " {\n    from { opacity: 0; }\n    50% { opacity: .5; }\n    to { opacity: 1; }\n}\n";
            break;
        case 3:
            s += "/*\n * " + std::string(r.Pick(kText)) + "\n * " + r.Pick(kText) + "\n */\n";
            break;
        default:
            s += CssRule(r, 0);
        }
        if (r.Chance(30))
            s += "\n";
    }
    return s;
}

// ---- JavaScript -------------------------------------------------------------------------------

inline std::string JsExpr(TRng& r, int depth = 0)
{
    // From depth 2 on only cases 0 to 5 can be drawn, and none of them calls JsExpr, which ends
    // the recursion. A new case that recurses must go after them, and both limits must follow the
    // number of cases.
    switch (r.Below(depth > 1 ? 6 : 13)) {
    case 0: return Ident(r);
    case 1: return r.Chance(20) ? std::to_string(r.Below(10)) + ".5e-" + std::to_string(r.Below(10)) : Num(r);
    case 2: return "'" + std::string(r.Pick(kText)) + "'";
    case 3: return "\"" + Word(r) + "-\" + " + Ident(r);
    case 4: return Ident(r) + "." + Word(r);
    case 5: return std::to_string(r.Below(10)) + "." + std::to_string(r.Below(100));
    // The slash is a division here and opens a regular expression in cases 9 and 10. A scheme can
    // only tell them apart by what stands before it.
    case 6: return JsExpr(r, depth + 1) + " / " + JsExpr(r, depth + 1);
    case 7: return "(" + JsExpr(r, depth + 1) + " + " + JsExpr(r, depth + 1) + ") * 2";
    case 8:
        // Templates nest inside their "${...}".
        return "`" + Word(r) + ": ${" +
               (r.Chance(40) ? Ident(r) + " ? `<b>${" + JsExpr(r, depth + 1) + "}</b>` : ''" : Ident(r)) + "} of ${" +
               Ident(r) + ".length}`";
    // The samples include quote marks inside a character class, which must not open a string, and
    // a slash inside a class, which must not end the expression.
    case 9: return std::string(r.Pick({"/^\\d+$/", "/[a-z]+/gi", "/\\s*,\\s*/", "/['\"]/g", "/^\\/[^/]+\\//"})) + ".test(" + Ident(r) + ")";
    case 10: return Ident(r) + ".replace(/" + Word(r) + "/g, '" + Word(r) + "')";
    // The object literal puts a pair of braces inside the substitution, so its first closing brace
    // does not end the "${". The map call then nests another template.
    case 11: return "`${ {" + Word(r) + ": " + Num(r) + "}." + Word(r) + " } ${" + Ident(r) + ".map(x => `${x}`).join('')}`";
    default: return "document.getElementById('" + Word(r) + "')";
    }
}

// Declared ahead because JsBlock and JsStatement call each other.
inline std::string JsStatement(TRng& r, int indent, int depth);

// One to four statements, one depth further down. The indent is used as given, so the caller has
// already raised it.
inline std::string JsBlock(TRng& r, int indent, int depth)
{
    std::string s;
    const int n = 1 + r.Below(4);
    for (int i = 0; i < n; ++i)
        s += JsStatement(r, indent, depth + 1);
    return s;
}

inline std::string JsStatement(TRng& r, int indent, int depth)
{
    const std::string in = Ind(indent);
    // Above depth 2 only the five statements without a block remain, which bounds the nesting. A
    // statement started at depth 0 can hold blocks at depths 0, 1 and 2; at depth 3 it is a simple
    // one.
    switch (r.Below(depth > 2 ? 5 : 11)) {
    case 0: return in + r.Pick({"var ", "let ", "const "}) + Ident(r) + " = " + JsExpr(r) + ";\n";
    case 1: return in + Ident(r) + " += " + JsExpr(r) + ";\n";
    case 2: return in + "// " + r.Pick(kText) + "\n";
    case 3: return in + "console.log(" + JsExpr(r) + ", " + JsExpr(r) + ");\n";
    case 4: return in + "return " + JsExpr(r) + ";\n";
    case 5: return in + "if (" + Ident(r) + " > " + Num(r) + " && !" + Ident(r) + ") {\n" + JsBlock(r, indent + 1, depth) + in + "} else {\n" + JsBlock(r, indent + 1, depth) + in + "}\n";
    case 6: return in + "for (let i = 0; i < " + Ident(r) + ".length; i++) {\n" + JsBlock(r, indent + 1, depth) + in + "}\n";
    // The comment runs over two lines, so the comment state has to be carried from one line to the
    // next.
    case 7: return in + "/* " + r.Pick(kText) + "\n" + in + "   " + r.Pick(kText) + " */\n";
    case 8: return in + Ident(r) + ".forEach((" + Word(r) + ") => {\n" + JsBlock(r, indent + 1, depth) + in + "});\n";
    case 9: return in + "const " + Word(r) + " = {\n" + in + "    " + Word(r) + ": " + JsExpr(r) + ",\n" + in + "    '" + Word(r) + "': [1, 2, 3]\n" + in + "};\n";
    default: return in + "while (" + Ident(r) + "--) {\n" + JsBlock(r, indent + 1, depth) + in + "}\n";
    }
}

// The body starts through JsBlock at depth 0, so its own statements are at depth 1 and can nest
// two levels of blocks.
inline std::string JsFunction(TRng& r, int indent)
{
    std::string s;
    if (r.Chance(40))
        s += Ind(indent) + "/**\n" + Ind(indent) + " * " + r.Pick(kText) + "\n" + Ind(indent) + " */\n";
    s += Ind(indent) + "function " + Ident(r) + "(" + Word(r) + ", " + Word(r) + ") {\n";
    s += JsBlock(r, indent + 1, 0) + Ind(indent) + "}\n";
    return s;
}

inline std::string JsScript(TRng& r, size_t target, int indent = 0)
{
    std::string s;
    while (s.size() < target) {
        // One piece in six is a class, one a bare statement, and the other four are functions.
        switch (r.Below(6)) {
        case 0:
            s += Ind(indent) + "class " + Ident(r) + " extends " + Ident(r) + " {\n" + Ind(indent + 1) + "constructor(" + Word(r) + ") {\n" + Ind(indent + 2) + "super(" + Word(r) + ");\n" + Ind(indent + 2) + "this." + Word(r) + " = null;\n" + Ind(indent + 1) + "}\n" + Ind(indent) + "}\n";
            break;
        case 1: s += JsStatement(r, indent, 0); break;
        default: s += JsFunction(r, indent); break;
        }
        if (r.Chance(40))
            s += "\n";
    }
    return s;
}

// ---- PHP --------------------------------------------------------------------------------------

inline std::string PhpVar(TRng& r) { return "$" + Ident(r); }

// Covers the ways a variable can or cannot stand in a string: plain, in braces, with an index or
// an arrow, and in the default case behind an escaped dollar sign, where it is ordinary text.
inline std::string PhpString(TRng& r)
{
    switch (r.Below(9)) {
    case 0: return "'" + std::string(r.Pick(kText)) + "'";
    case 1: return "'it\\'s " + Word(r) + "'";
    case 2: return "\"" + Word(r) + " " + PhpVar(r) + "\"";
    case 3: return "\"{$" + Ident(r) + "->" + Word(r) + "} and {$" + Word(r) + "['" + Word(r) + "']}\"";
    case 4: return "\"" + std::string(r.Pick(kText)) + "\\n\"";
    case 5: return "\"<a href=\\\"" + Word(r) + ".php?id=$" + Word(r) + "\\\">\"";
    case 6: return "\"$" + Word(r) + "[1] costs $" + Word(r) + "->" + Word(r) + "\"";
    case 7: return "''";
    default: return "\"100% \\$" + Word(r) + "\"";
    }
}

inline std::string PhpExpr(TRng& r, int depth = 0)
{
    // The same limit as in JsExpr: from depth 2 on only cases 0 to 4 are left, and these do not
    // recurse.
    switch (r.Below(depth > 1 ? 5 : 12)) {
    case 0: return PhpVar(r);
    case 1: return Num(r);
    case 2: return PhpString(r);
    case 3: return PhpVar(r) + "->" + Word(r);
    // Number forms with a prefix, with separators, with a leading point, and with exponents of
    // either case and sign.
    case 4: return std::string(r.Pick({"0x1F", "1_000_000", "3.14", "0b1010", "017", "2.5e3", ".5", "1E10", "1e-5", "1.5E+3"}));
    case 5: return std::string(r.Pick(kPhpFuncs)) + "(" + PhpExpr(r, depth + 1) + ")";
    case 6: return PhpExpr(r, depth + 1) + " . " + PhpExpr(r, depth + 1);
    case 7: return "[" + PhpExpr(r, depth + 1) + ", '" + Word(r) + "' => " + PhpExpr(r, depth + 1) + "]";
    case 8: return PhpVar(r) + "['" + Word(r) + "'] ?? " + std::string(r.Pick({"null", "NULL", "false", "TRUE", "PHP_EOL"}));
    case 9: return "self::" + std::string(r.Pick({"MAX", "DEFAULT_SIZE", "NAME"}));
    case 10: return "new " + Ident(r) + "(" + PhpExpr(r, depth + 1) + ")";
    default: return "(" + PhpExpr(r, depth + 1) + " + " + PhpExpr(r, depth + 1) + ") / 2";
    }
}

// Declared ahead because PhpBlock and PhpStatement call each other.
inline std::string PhpStatement(TRng& r, int indent, int depth);

inline std::string PhpBlock(TRng& r, int indent, int depth)
{
    std::string s;
    const int n = 1 + r.Below(4);
    for (int i = 0; i < n; ++i)
        s += PhpStatement(r, indent, depth + 1);
    return s;
}

inline std::string PhpStatement(TRng& r, int indent, int depth)
{
    const std::string in = Ind(indent);
    // Above depth 2 only cases 0 to 5 can come, none of which opens a block, so the recursion
    // through PhpBlock ends.
    switch (r.Below(depth > 2 ? 6 : 14)) {
    case 0: return in + PhpVar(r) + " = " + PhpExpr(r) + ";\n";
    case 1: return in + "// " + r.Pick(kText) + "\n";
    case 2: return in + "# " + r.Pick(kText) + "\n";
    case 3: return in + "echo " + PhpExpr(r) + ", " + PhpString(r) + ";\n";
    case 4: return in + "return " + PhpExpr(r) + ";\n";
    case 5: return in + PhpVar(r) + "[] = " + PhpExpr(r) + "; /* " + r.Pick(kText) + " */\n";
    case 6: return in + "if (" + PhpVar(r) + " > " + Num(r) + " && !empty(" + PhpVar(r) + ")) {\n" + PhpBlock(r, indent + 1, depth) + in + "} elseif (" + PhpVar(r) + " === null) {\n" + PhpBlock(r, indent + 1, depth) + in + "}\n";
    case 7: return in + "foreach (" + PhpVar(r) + " as $key => $" + Word(r) + ") {\n" + PhpBlock(r, indent + 1, depth) + in + "}\n";
    case 8: {
        // Lines that look like an end inside; the end is the label alone, whatever follows it.
        const std::string label = r.Pick({"EOT", "HTML", "SQL_1"});
        // Every body line has the same indent as the closing label, because PHP rejects a heredoc
        // line indented less than its label. With EOT a body line can read "user; EOTX", which is
        // no end, since the label neither starts the line nor stands alone. After the real end
        // comes a semicolon, on the same line or the next, or the rest of an expression.
        return in + "$" + Word(r) + " = <<<" + label + "\n" + in + Word(r) + " $" + Word(r) + " {$" + Word(r) +
               "['x']}\n" + in + Word(r) + r.Pick({";", ",", ")", "]"}) + " " + label + "X\n" + in + r.Pick(kText) +
               "\n" + in + label + (r.Chance(30) ? "\n" + in + ";\n" : std::string(r.Pick({";\n", " . 'x';\n"})));
    }
    // The quoted label makes this a nowdoc, in which $id is plain text and no variable. One form
    // has a space before the label.
    case 9: return in + "$" + Word(r) + " = " + r.Pick({"<<<'SQL'", "<<< 'SQL'"}) + "\n" + in + "SELECT * FROM " + Word(r) + " WHERE id = $id;\n" + in + "SQL;\n";
    case 10: return in + "try {\n" + PhpBlock(r, indent + 1, depth) + in + "} catch (\\Exception $e) {\n" + in + "    error_log($e->getMessage());\n" + in + "}\n";
    case 11: return in + "$" + Word(r) + " = match (" + PhpVar(r) + ") {\n" + in + "    1, 2 => 'low',\n" + in + "    default => " + PhpExpr(r) + ",\n" + in + "};\n";
    case 12: return in + "/*\n" + in + " * " + r.Pick(kText) + "\n" + in + " */\n";
    default: return in + "$fn = function ($" + Word(r) + ") use (&$" + Word(r) + ") {\n" + PhpBlock(r, indent + 1, depth) + in + "};\n";
    }
}

inline std::string PhpMethod(TRng& r, int indent)
{
    std::string s;
    const std::string in = Ind(indent);
    if (r.Chance(60)) {
        s += in + "/**\n" + in + " * " + r.Pick(kText) + ".\n" + in + " *\n";
        s += in + " * @param string $" + Word(r) + " " + r.Pick(kText) + "\n";
        s += in + " * @return " + r.Pick({"array", "bool", "int|null", "static"}) + "\n" + in + " */\n";
    }
    // An attribute starts with "#[", while a "#" followed by other text opens a comment, as in
    // case 2 of PhpStatement.
    if (r.Chance(15))
        s += in + "#[Route('/" + Word(r) + "', methods: ['GET'])]\n";
    s += in + r.Pick({"public ", "protected ", "private ", "public static "}) + "function " + Ident(r) + "(" + std::string(r.Pick({"string ", "int ", "array ", "", "?float "})) + "$" + Word(r) + ", $" + Word(r) + " = " + r.Pick({"null", "[]", "0", "'x'"}) + ")" + r.Pick({"", ": void", ": array", ": ?string"}) + "\n";
    s += in + "{\n" + PhpBlock(r, indent + 1, 0) + in + "}\n";
    return s;
}

inline std::string PhpClassFile(TRng& r, size_t target)
{
    std::string s = "<?php\n";
    // The declare line comes directly after the opening tag, because PHP accepts strict_types only
    // as the first statement; the namespace has to follow before other code.
    if (r.Chance(50))
        s += "declare(strict_types=1);\n\n";
    s += "namespace App\\" + Ident(r) + ";\n\nuse App\\Models\\" + Ident(r) + ";\n\n";
    s += "/**\n * " + std::string(r.Pick(kText)) + "\n * @package App\n */\n";
    s += "class " + Ident(r) + " extends " + Ident(r) + " implements \\Countable\n{\n";
    s += "    const MAX = " + Num(r) + ";\n    private array $" + Word(r) + " = [];\n    protected ?string $" + Word(r) + " = null;\n\n";
    // The header counts towards the size, so a very small target gives a class without methods.
    while (s.size() < target) {
        s += PhpMethod(r, 1);
        s += "\n";
    }
    s += "}\n";
    // In most files the closing tag is left out, so the text ends while still in PHP.
    if (r.Chance(30))
        s += "?>\n";
    return s;
}

inline std::string PhpScriptFile(TRng& r, size_t target)
{
    std::string s = "<?php\n// " + std::string(r.Pick(kText)) + "\nrequire_once __DIR__ . '/config.php';\n\n";
    while (s.size() < target) {
        if (r.Chance(25))
            s += "function " + Ident(r) + "($" + Word(r) + ")\n{\n" + PhpBlock(r, 1, 0) + "}\n\n";
        else
            s += PhpStatement(r, 0, 0);
    }
    // Half of the scripts leave PHP at the end and go on with a line of HTML.
    if (r.Chance(50))
        s += "?>\n<p>" + std::string(r.Pick(kText)) + "</p>\n";
    return s;
}

// ---- HTML -------------------------------------------------------------------------------------

inline std::string HtmlAttrs(TRng& r, bool php)
{
    std::string s;
    // None to three attributes. They are drawn independently, so the same name can appear twice in
    // a tag.
    const int n = r.Below(4);
    for (int i = 0; i < n; ++i) {
        // The last two cases put PHP inside a quoted attribute value and can be drawn only with
        // php set, so plain HTML files stay free of it.
        switch (r.Below(php ? 10 : 8)) {
        case 0: s += " class=\"" + Word(r) + " " + Word(r) + "\""; break;
        case 1: s += " id='" + Word(r) + "'"; break;
        case 2: s += " title=\"" + std::string(r.Pick(kText)) + " &amp; more\""; break;
        case 3: s += " width=" + Num(r); break;
        case 4: s += " onclick=\"return " + Ident(r) + "(this, '" + Word(r) + "');\""; break;
        case 5: s += " style=\"color: " + std::string(r.Pick(kColors)) + "; margin: 0 2px\""; break;
        case 6: s += " data-" + Word(r) + "=\"" + Num(r) + "\""; break;
        case 7: s += " disabled"; break;
        case 8: s += " href=\"<?php echo $" + Word(r) + "; ?>\""; break;
        default: s += " value=\"<?= htmlspecialchars($" + Word(r) + ") ?>\""; break;
        }
    }
    return s;
}

inline std::string HtmlInline(TRng& r, bool php)
{
    std::string s = r.Pick(kText);
    if (r.Chance(30)) {
        const std::string t = r.Pick({"b", "em", "a", "span", "code"});
        // The name is kept in t because it is needed again for the closing tag. A link gets an
        // href in place of the random attributes.
        s += " <" + t + (t == "a" ? " href=\"" + Word(r) + ".html\"" : HtmlAttrs(r, php)) + ">" + r.Pick(kText) + "</" + t + ">";
    }
    // Besides real entities this adds a bare less-than sign and a bare ampersand, which start
    // neither a tag nor an entity.
    if (r.Chance(20))
        s += r.Pick({" &copy; 2024", " &nbsp;", " &#8364; 12,50", " &lt;tag&gt;", " a < b", " R&D"});
    if (php && r.Chance(25))
        s += " <?= $" + Word(r) + " ?>";
    return s;
}

inline std::string HtmlBody(TRng& r, int indent, int depth, bool php, size_t target)
{
    std::string s;
    while (s.size() < target) {
        const std::string in = Ind(indent);
        // Only case 5 calls HtmlBody again, and it cannot be drawn above depth 2, so elements nest
        // at most three deep through it.
        switch (r.Below(depth > 2 ? 5 : 11)) {
        case 0: s += in + "<p" + HtmlAttrs(r, php) + ">" + HtmlInline(r, php) + "</p>\n"; break;
        case 1: s += in + "<!-- " + std::string(r.Pick(kText)) + " -->\n"; break;
        case 2: s += in + "<img src=\"img/" + Word(r) + ".png\" alt=\"" + Word(r) + "\" />\n"; break;
        case 3: s += in + "<br>\n"; break;
        case 4: s += in + "<h2>" + HtmlInline(r, php) + "</h2>\n"; break;
        case 5: {
            const std::string t = r.Pick(kTags);
            // The inner body gets a target of its own, 200 to 599 bytes, so one element can carry
            // the outer text well past its target.
            s += in + "<" + t + HtmlAttrs(r, php) + ">\n" + HtmlBody(r, indent + 1, depth + 1, php, 200 + size_t(r.Below(400))) + in + "</" + t + ">\n";
            break;
        }
        case 6:
            s += in + "<ul>\n";
            // The count, 2 to 5, is drawn once in the loop head; drawing it in the condition would
            // change the limit on each pass.
            for (int i = 0, n = 2 + r.Below(4); i < n; ++i)
                s += in + "    <li><a href=\"" + Word(r) + ".html\"" + (r.Chance(30) ? " onmouseover=\"highlight(this)\"" : "") + ">" + r.Pick(kText) + "</a></li>\n";
            s += in + "</ul>\n";
            break;
        case 7:
            s += in + "<table border=1 cellpadding=\"2\">\n" + in + "<tr><th>" + Word(r) + "</th><td align=right>" + Num(r) + "</td></tr>\n" + in + "</table>\n";
            break;
        case 8:
            s += in + "<form action=\"" + Word(r) + ".php\" method=\"post\" onsubmit=\"return check(this)\">\n" + in + "    <input type=\"text\" name=\"" + Word(r) + "\" value=\"\">\n" + in + "    <input type='submit' value='Send'>\n" + in + "</form>\n";
            break;
        case 9:
            if (php) {
                // The if and the foreach use PHP's colon form, so their bodies are HTML between
                // separate PHP blocks. The class attribute below also has a question mark inside
                // PHP that does not end it.
                s += in + "<?php if (!empty($" + Word(r) + ")): ?>\n" + in + "    <p>" + HtmlInline(r, php) + "</p>\n" + in + "<?php endif; ?>\n";
                s += in + "<?php foreach ($" + Word(r) + "s as $" + Word(r) + "): ?>\n" + in + "    <li class=\"<?= $i % 2 ? 'odd' : 'even' ?>\"><?= $" + Word(r) + "['name'] ?></li>\n" + in + "<?php endforeach; ?>\n";
            } else {
                // The closing b tag stands in a JavaScript string and must not end the script.
                s += in + "<script>document.write('<b>' + " + Ident(r) + " + '</b>');</script>\n";
            }
            break;
        default:
            if (php)
                s += in + "<?php\n" + PhpBlock(r, indent, 0) + in + "?>\n";
            else
                s += in + "<div style='float: left; width: " + Num(r) + "px'>" + HtmlInline(r, php) + "</div>\n";
        }
    }
    return s;
}

// Puts the generators together into one page: CSS in the head, then JavaScript, then the body.
// With php set, PHP blocks are also placed inside the title, the style sheet and the script, so
// that each language is interrupted by another.
inline std::string HtmlPage(TRng& r, size_t target, bool php)
{
    std::string s;
    // Sets the $title that the title element prints further down.
    if (php)
        s += "<?php\nrequire 'header.php';\n$title = " + PhpString(r) + ";\n?>\n";
    s += r.Chance(50) ? "<!DOCTYPE html>\n" : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n";
    s += "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    s += php ? "<title><?php echo htmlspecialchars($title); ?></title>\n" : "<title>" + std::string(r.Pick(kText)) + "</title>\n";
    s += "<link rel=\"stylesheet\" href=\"css/site.css\" type=\"text/css\">\n";
    // The style sheet is wrapped in HTML comment marks, which inside a style element do not make
    // its content a comment. Its target is 600 to 1499 bytes.
    s += "<style type=\"text/css\">\n<!--\n" + CssSheet(r, 600 + size_t(r.Below(900)));
    if (php)
        s += ".banner { background: url(<?= $banner ?>) no-repeat; color: <?php echo $color; ?>; }\n";
    s += "-->\n</style>\n";
    s += "<script type=\"text/javascript\">\n";
    // One PHP block sits inside a JavaScript string, the other stands as a bare value.
    if (php)
        s += "var base = '<?= $baseUrl ?>';\nvar ids = <?php echo json_encode($ids); ?>;\n";
    s += JsScript(r, 700 + size_t(r.Below(1200))) + "</script>\n";
    s += "<script src=\"js/" + Word(r) + ".js\"></script>\n</head>\n";
    s += "<body onload=\"init(); " + Ident(r) + "('x')\" class=\"" + Word(r) + "\">\n";
    // The body gets what the head has left of the target. The test guards the unsigned
    // subtraction: with a target of 4000 and a head of 5000 bytes it would wrap to a huge number,
    // and HtmlBody would go on until memory ran out.
    const size_t body = s.size() < target ? target - s.size() : 0;
    s += HtmlBody(r, 0, 0, php, body);
    // The same on every page: comparison signs and a closing div tag within a string, none of
    // which is markup inside a script.
    s += "<script>\n// <![CDATA[\nif (a < b && c > d) { show(\"</div>\"); }\n// ]]>\n</script>\n";
    s += "</body>\n</html>\n";
    return s;
}

// ---- SQL --------------------------------------------------------------------------------------

inline std::string SqlScript(TRng& r, size_t target)
{
    std::string s = "-- " + std::string(r.Pick(kText)) + "\n";
    while (s.size() < target) {
        // Drawn once per pass, so a statement that needs the table name uses a single one; "user"
        // becomes "users".
        const std::string t = Word(r) + "s";
        switch (r.Below(6)) {
        case 0:
            s += "CREATE TABLE IF NOT EXISTS `" + t + "` (\n    id INT UNSIGNED NOT NULL AUTO_INCREMENT,\n    " + Word(r) + " VARCHAR(" + std::to_string(20 + r.Below(200)) + ") NOT NULL DEFAULT '',\n    " + Word(r) + " DECIMAL(10, 2) DEFAULT 0.00,\n    created DATETIME,\n    PRIMARY KEY (id)\n) ENGINE=InnoDB;\n\n";
            break;
        case 1:
            // The doubled quote in 'it''s' is SQL's way to write a quote inside a string and does
            // not end it.
            s += "INSERT INTO " + t + " (" + Word(r) + ", " + Word(r) + ") VALUES ('" + r.Pick(kText) + "', " + Num(r) + "), ('it''s " + Word(r) + "', -" + Num(r) + ".5);\n";
            break;
        case 2:
            s += "SELECT a." + Word(r) + ", COUNT(*) AS \"total\", SUM(b." + Word(r) + ") * 1.19\n  FROM " + t + " a\n  LEFT JOIN " + Word(r) + " b ON b.id = a." + Word(r) + "_id\n WHERE a.name LIKE '%" + Word(r) + "%' AND a.id > :minimum\n GROUP BY a." + Word(r) + "\n ORDER BY 2 DESC\n LIMIT " + Num(r) + ";\n";
            break;
        case 3:
            s += "/* " + std::string(r.Pick(kText)) + "\n   " + r.Pick(kText) + " */\n";
            break;
        case 4:
            // In the generated text the path has two backslashes at each place, an escaped one in
            // MySQL. The line ends in a "#" comment, while the other statements use "--".
            s += "UPDATE " + t + " SET " + Word(r) + " = 'C:\\\\temp\\\\" + Word(r) + "', " + Word(r) + " = NOW() WHERE id = ?; # MySQL comment\n";
            break;
        default:
            s += "DELETE FROM " + t + " WHERE " + Word(r) + " IN (SELECT id FROM " + Word(r) + " WHERE status = 'old'); -- cleanup\n";
        }
    }
    return s;
}

} // namespace detail

// About 200 KB of files of every kind.
inline std::vector<TCorpusFile> GenerateCorpus(uint64_t seed = 1)
{
    using namespace detail;
    // One generator feeds all files in turn, so an extra draw in any function above changes the
    // rest of its file and every file after it.
    TRng r(seed);
    std::vector<TCorpusFile> files;
    // Eight rounds of six files give 48. The sizes drawn are lower targets, since each generator
    // finishes what it has begun.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        files.push_back({"page" + n + ".html", HtmlPage(r, 4000 + size_t(r.Below(4000)), false)});
        files.push_back({"template" + n + ".php", HtmlPage(r, 4000 + size_t(r.Below(4000)), true)});
        // Even rounds give procedural scripts and odd ones classes: script0.php, class1.php,
        // script2.php and so on.
        files.push_back({(i % 2 ? "class" : "script") + n + ".php",
                         i % 2 ? PhpClassFile(r, 4000 + size_t(r.Below(4000))) : PhpScriptFile(r, 4000 + size_t(r.Below(4000)))});
        files.push_back({"style" + n + ".css", CssSheet(r, 3000 + size_t(r.Below(3000)))});
        files.push_back({"code" + n + ".js", JsScript(r, 3000 + size_t(r.Below(3000)))});
        files.push_back({"query" + n + ".sql", SqlScript(r, 2000 + size_t(r.Below(3000)))});
    }
    return files;
}

// One large HTML page with CSS, JavaScript and PHP throughout, of at least the given size.
inline std::string MixedDocument(size_t bytes, uint64_t seed = 7)
{
    using namespace detail;
    TRng r(seed);
    std::string s;
    // Appends whole pages of at least 20000 bytes, so 50000 bytes take at most three, and a size
    // of 0 gives an empty text. About six pages in ten contain PHP.
    while (s.size() < bytes)
        s += HtmlPage(r, 20000, r.Chance(60));
    return s;
}

} // namespace schemecorpus
