<?php
// Prints what this PHP knows of its internal functions, one line per function, sorted by name:
//   php  VERSION  VERSION_ID
//   ext  NAME                                  (each loaded extension)
//   fn   NAME  EXTENSION  RETURN  FLAGS  PARAMETER...
// Fields are separated by TAB; FLAGS is "deprecated" or "-"; a parameter reads as in a prototype
// ("array &$array", "string ...$values", "int $flags = 0", "[int $max]" for one that is optional without a
// default). Values never hold a TAB or a line end: the defaults are written escaped.

function text_of_value($value): string
{
    if (is_string($value)) {
        $out = '"';
        foreach (str_split($value) as $c) {
            $o = ord($c);
            if ($c === '"' || $c === '\\' || $c === '$') $out .= '\\' . $c;
            elseif ($c === "\n") $out .= '\n';
            elseif ($c === "\r") $out .= '\r';
            elseif ($c === "\t") $out .= '\t';
            elseif ($c === "\v") $out .= '\v';
            elseif ($o === 0) $out .= '\0';
            elseif ($o < 32 || $o >= 127) $out .= sprintf('\x%02X', $o);
            else $out .= $c;
        }
        return $out . '"';
    }
    if (is_bool($value)) return $value ? 'true' : 'false';
    if ($value === null) return 'null';
    if (is_array($value)) return $value === [] ? '[]' : '[...]';
    if (is_float($value)) {
        $t = var_export($value, true);
        return $t;
    }
    return (string)$value;
}

function text_of_parameter(ReflectionParameter $p): string
{
    $t = '';
    if ($p->hasType()) $t .= (string)$p->getType() . ' ';
    if ($p->isPassedByReference()) $t .= '&';
    if ($p->isVariadic()) $t .= '...';
    $t .= '$' . $p->getName();
    if ($p->isVariadic()) return $t;
    if ($p->isDefaultValueAvailable()) {
        if ($p->isDefaultValueConstant()) return $t . ' = ' . $p->getDefaultValueConstantName();
        return $t . ' = ' . text_of_value($p->getDefaultValue());
    }
    return $p->isOptional() ? '[' . $t . ']' : $t;
}

$lines = [];
foreach (get_defined_functions()['internal'] as $name) {
    $f = new ReflectionFunction($name);
    $ext = $f->getExtensionName();
    $ret = $f->hasReturnType() ? (string)$f->getReturnType()
         : ($f->hasTentativeReturnType() ? (string)$f->getTentativeReturnType() : '');
    $fields = ['fn', $f->getName(), $ext === false ? '' : $ext, $ret, $f->isDeprecated() ? 'deprecated' : '-'];
    foreach ($f->getParameters() as $p) $fields[] = text_of_parameter($p);
    $lines[] = implode("\t", $fields);
}
sort($lines, SORT_STRING);
$exts = get_loaded_extensions();
sort($exts, SORT_STRING);

echo "php\t", PHP_VERSION, "\t", PHP_VERSION_ID, "\n";
foreach ($exts as $e) echo "ext\t", $e, "\n";
foreach ($lines as $l) echo $l, "\n";
