// Nested brackets kept on the state stack. Inside brackets every character has a value of its own, so
// the value 0, the only anchor, stands only where the stack is empty.
%%language
  anchor = [0]
%%words
  '(' '' 1 [0, 1]
  ')' '' 2 [1]
  'if' '[^a-z]' 4
%%states
  1 push (+[1] -[0])
  2 () pop
%%tokens
  5 __STD_NUMBER
  InState 1 (
    3 '[^()]' '' ? '' 0
  )
