%%keys ExtendsDefault caUNDO ([ctrl] 'u' | [shift, alt] F2) 'Undo it'
%%autoreplace actionkeys = '\{Space};' 'teh' = 'the'
%%templates hotkey = ([ctrl] 'J') 'for' ('loop') = 'for (|;;)'
%%kwTables forstate [1..2] endswith '[^a-z]' (5 is 'abs', 'cos')
%%effects 2 [fsBold, Uppercase] clRed * clWhite 'hotspot'
%%map 1 2
