# Prints one letter per character of the file named on the command line, saying what a standard SQL
# tokenizer (sqlparse, as Debian's python3-sqlparse installs it) makes of it: k keyword or built-in type,
# n number, s string, q quoted name, c comment (without the line end that ends it), p placeholder,
# . anything else.
import sys

import sqlparse
from sqlparse import tokens as T

if len(sys.argv) != 2:
    sys.stderr.write('usage: sql_classes.py FILE\n')
    sys.exit(2)
# One character per byte, so that the offsets are the scheme's.
with open(sys.argv[1], encoding='latin-1', newline='') as f:
    text = f.read()


def letter(ttype, value):
    if ttype in T.Keyword or ttype in T.Name.Builtin:
        return 'k'
    if ttype in T.Number:
        return 'n'
    if ttype in T.String.Single:
        return 's'
    if ttype in T.String.Symbol or (ttype in T.Name and value.startswith('`')):
        return 'q'
    if ttype in T.Comment:
        return 'c'
    if ttype in T.Name.Placeholder:
        return 'p'
    return '.'


out = []
for ttype, value in sqlparse.lexer.tokenize(text):
    out.extend('.' if c == '\n' else letter(ttype, value) for c in value)
if len(out) != len(text):
    sys.stderr.write('sql_classes.py: the tokens do not cover the text\n')
    sys.exit(1)
sys.stdout.write(''.join(out))
