# Prints one letter per character of the file named on the command line, saying what a standard CSS
# tokenizer (tinycss2, as Debian's python3-tinycss2 installs it) makes of it: s string, and the address
# of a url(...) without "url(" and ")", c comment, n number (with its unit or "%"), a at-keyword,
# . anything else.
import sys

import tinycss2

if len(sys.argv) != 2:
    sys.stderr.write('usage: css_classes.py FILE\n')
    sys.exit(2)
# One character per byte, so that the offsets are the scheme's.
with open(sys.argv[1], encoding='latin-1', newline='') as f:
    text = f.read()
if '\r' in text or '\f' in text:
    sys.stderr.write('css_classes.py: line ends must be LF alone\n')
    sys.exit(2)
line_starts = [0]
for i, c in enumerate(text):
    if c == '\n':
        line_starts.append(i + 1)
out = ['.'] * len(text)
LETTERS = {'StringToken': 's', 'Comment': 'c', 'NumberToken': 'n', 'PercentageToken': 'n',
           'DimensionToken': 'n', 'AtKeywordToken': 'a'}


def start_of(node):
    return line_starts[node.source_line - 1] + node.source_column - 1


def mark(start, end, letter):
    for i in range(start, end):
        out[i] = letter


def walk(nodes, end):
    """Marks nodes, the last of which ends at end; a node runs to the next one's start."""
    starts = [start_of(n) for n in nodes] + [end]
    for k, node in enumerate(nodes):
        name = type(node).__name__
        a, b = starts[k], starts[k + 1]
        if name == 'URLToken':
            mark(a + 4, b - 1 if text[b - 1] == ')' else b, 's')
        elif name in LETTERS:
            mark(a, b, LETTERS[name])
        content = node.arguments if name == 'FunctionBlock' else getattr(node, 'content', None)
        if content is not None and name != 'Comment':
            closing = {'FunctionBlock': ')', 'ParenthesesBlock': ')', 'SquareBracketsBlock': ']',
                       'CurlyBracketsBlock': '}'}.get(name)
            if closing and content:
                walk(content, b - 1 if text[b - 1] == closing else b)


walk(tinycss2.parse_component_value_list(text, skip_comments=False), len(text))
sys.stdout.write(''.join(out))
