// A small scheme for the tool's tests: words, a number class and a bracket pair.
%%words 'if' '[^a-z]' 1
%%tokens 2 __STD_NUMBER
%%words '(' '' 3 ')' '' 4 [1]
%%states 3 push (+[1]) 4 () pop
%%map 1 1 2 2
%%effects 1 [fsBold] clRed clWhite 2 [] clBlue * clWhite
