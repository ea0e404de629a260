// A scheme with every kind of compiled table, for the stored-tables tests.
%%language
  name = 'Tables fixture'
  case = __sensitive
  anchor = [0, 9]
  boundstates = [3]
  contextstates = (9 [0, 2]), (8 [0])
  editablestyles = ('Text', 0), ('Word', 1)
  tabcolumns = '5 9'
  seltextcolor = [*] clRed
  GutterFontName = 'Sans' GutterFontStyle = [fsItalic]

%%words
  'begin' '[^a-zA-Z]' 1
  'End' '[^a-zA-Z]' 2 [0, 2]
  '--' '' 3

%%kwTables
  forstate [4] endswith '[^a-z]' (10 is 'abs', 'cos')

%%handlers
  3 '[^\n]' ? '\n' 0

%%tokens
  6 __STD_NUMBER
  7 '"' '[^"]' ? '"' 1
  9 '[;,]' '' ? '' 0
  11 '$' '[a-z]' '->[a-c]' 1
  InState 2 (
    8 '[a-z]' '[a-z]' ? '[^a-z]' 0
    12 '[^a-z]' '' ? '' 0
  )

%%states
  1 push (+[2] -[0])
  2 () pop
  11 (+[6])

%%containers
  7 (+[5])

%%map
  1 1 2 1 3 2 7 2 8 1

%%effects
  0 [] clBlack clWhite
  1 [fsBold, Uppercase] clNavy * clWhite 'hotspot'
  2 [fsItalic] clGreen clWhite *

%%keys
  ExtendsDefault
  caUNDO ([ctrl] 'u') 'Take back'

%%autoreplace
  'teh' = 'the'

%%templates
  'for' ('for loop') = 'for (|;;)'

%%TriggerContexts
  on 2 seekto (1 9 [2])
