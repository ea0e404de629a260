%%language anchor = [0, 7]
%%tokens 4 '"' '' ? '' 0
  InState 1 ( 5 '"' '' ? '' 0  6 '[^"{]' '' ? '' 0 )
%%words '{' '' 7 [0, 1] '}' '' 8 [2]
%%states 7 push (+[2] -[0, 1]) 8 () pop
%%TriggerContexts 7 (6 [1])
%%containers 4 ()
