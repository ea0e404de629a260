%%tokens
5 '"' '[^"]' ? '"' _use_
6 __STD_NUMBER_OR_FP
%%states 7 push (+[1]) 8 (-1) pop
