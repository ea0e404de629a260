<?php
// Prints one letter per byte of the file named on the command line, saying what PHP's own
// tokenizer makes of it: c comment, s string, v variable, n number, t open or close tag,
// . anything else; with --inline first, h for text outside PHP.
//
// The open tag's trailing blank or line end and the close tag's line end are not part of the
// tag as a reader sees it, so they count as ".". Inside a string with variables, which PHP hands
// out in several tokens, the variables count as "v" and everything else as "s"; a "${...}" counts
// as "v" whole.

$inline = $argc === 3 && $argv[1] === '--inline';
if ($argc !== 2 && !$inline) {
    fwrite(STDERR, "usage: php php_categories.php [--inline] FILE\n");
    exit(2);
}
$file = $argv[$argc - 1];
$text = file_get_contents($file);
if ($text === false) {
    fwrite(STDERR, "cannot read $file\n");
    exit(2);
}

$out = '';
$inString = false;
$inVarName = false; // inside "${...}"
foreach (token_get_all($text) as $token) {
    if (is_string($token)) {
        if ($inVarName) {
            $out .= str_repeat('v', strlen($token));
            $inVarName = $token !== '}';
        } elseif ($token === '"' || $token === '`') {
            $inString = !$inString;
            $out .= 's';
        } else {
            $out .= str_repeat($inString ? 's' : '.', strlen($token));
        }
        continue;
    }
    [$id, $lexeme] = $token;
    $n = strlen($lexeme);
    if ($inVarName || $id === T_DOLLAR_OPEN_CURLY_BRACES) {
        $inVarName = true;
        $out .= str_repeat('v', $n);
        continue;
    }
    switch ($id) {
        case T_OPEN_TAG:
        case T_CLOSE_TAG:
            $tag = rtrim($lexeme, " \t\r\n");
            $out .= str_repeat('t', strlen($tag)) . str_repeat('.', $n - strlen($tag));
            break;
        case T_OPEN_TAG_WITH_ECHO:
            $out .= str_repeat('t', $n);
            break;
        case T_INLINE_HTML:
            $out .= str_repeat($inline ? 'h' : '.', $n);
            break;
        case T_COMMENT:
        case T_DOC_COMMENT:
            $out .= str_repeat('c', $n);
            break;
        case T_START_HEREDOC:
            $inString = true;
            $out .= str_repeat('s', $n);
            break;
        case T_END_HEREDOC:
            $inString = false;
            $out .= str_repeat('s', $n);
            break;
        case T_CONSTANT_ENCAPSED_STRING:
        case T_ENCAPSED_AND_WHITESPACE:
            $out .= str_repeat('s', $n);
            break;
        case T_VARIABLE:
        case T_STRING_VARNAME:
            $out .= str_repeat('v', $n);
            break;
        case T_LNUMBER:
        case T_DNUMBER:
            $out .= str_repeat($inString ? 's' : 'n', $n);
            break;
        default:
            $out .= str_repeat($inString ? 's' : '.', $n);
    }
}
echo $out;
