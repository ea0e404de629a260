// Prints one letter per character of the file named on the command line, saying what a standard
// JavaScript tokenizer (acorn, as Debian's node-acorn installs it) makes of it: s string or template
// text with its quotes, c comment, n number, r regular expression with its flags, . anything else
// ("${" and "}" of a template included).
'use strict';
const fs = require('fs');
const acorn = require('/usr/share/nodejs/acorn');

if (process.argv.length !== 3) {
    process.stderr.write('usage: node js_classes.js FILE\n');
    process.exit(2);
}
// One character per byte, so that the offsets are the scheme's.
const text = fs.readFileSync(process.argv[2], 'latin1');
const out = new Array(text.length).fill('.');
const mark = (start, end, letter) => {
    for (let i = start; i < end; ++i)
        out[i] = letter;
};
const classOf = { string: 's', template: 's', '`': 's', num: 'n', regexp: 'r' };
const tokens = acorn.tokenizer(text, {
    ecmaVersion: 'latest',
    onComment: (block, body, start, end) => mark(start, end, 'c'),
});
for (const token of tokens)
    if (classOf[token.type.label])
        mark(token.start, token.end, classOf[token.type.label]);
process.stdout.write(out.join(''));
