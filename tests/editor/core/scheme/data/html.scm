// HTML with script and style regions: a fixture scheme of realistic size for the tokenizer's tests and
// benchmark. Tags, script and style regions are containers: their text is scanned again in states of
// their own, so the value 0 is only ever met in plain text, where scanning may restart.

#define T_TEXT       0
#define T_TAG        1
#define T_ATTR       3
#define T_VALUE      4
#define T_ENTITY     5
#define T_COMMENT    6
#define T_ENDTAG     7
#define T_EQUALS     8
#define T_JSKEY      9
#define T_JSSTRING   10
#define T_JSNUMBER   11
#define T_JSCOMMENT  12
#define T_CSSPROP    13
#define T_DOCTYPE    14
#define T_SCRIPT     15
#define T_STYLE      16
#define T_TAGEND     17
#define T_JSIDENT    18
#define T_CSSVALUE   19
#define T_PHP        20
#define T_CSSSEL     21
#define T_JSOP       22
#define T_TAGSPACE   23

#define S_TEXT   0
#define S_TAG    1
#define S_SCRIPT 2
#define S_STYLE  3

%%language
  name = 'HTML fixture'
  case = __insensitive
  options = __DEFAULT_OPTIONS
  exampletext = '<p class="x">Hello &amp; welcome</p>\n'
  exampletext += '<script>var n = 1.5e3; // note\n</script>'
  anchor = [T_TEXT, T_COMMENT, T_ENDTAG, T_ENTITY, T_DOCTYPE]
  editablestyles = ('Text', 0), ('Tag', 1), ('Attribute', 2), ('Value', 3), ('Comment', 4),
                   ('Script keyword', 5), ('Script string', 6), ('Style property', 7)
  tabdefault = 4
  rightmargin = 100

%%words
  '<!--'    ''               T_COMMENT
  '<!'      '[a-zA-Z]'       T_DOCTYPE
  '</'      '[a-zA-Z]'       T_ENDTAG
  '<script' '[ >\t\n]'       T_SCRIPT
  '<style'  '[ >\t\n]'       T_STYLE
  '<?php'   ''               T_PHP

  'var' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'let' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'const' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'function' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'return' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'if' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'else' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'for' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'while' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'do' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'switch' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'case' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'break' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'continue' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'new' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'this' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'null' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'true' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'false' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'typeof' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'document' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]
  'window' '[^a-zA-Z0-9_$]' T_JSKEY [S_SCRIPT]

  'color' '[^a-z-]' T_CSSPROP [S_STYLE]
  'background' '[^a-z-]' T_CSSPROP [S_STYLE]
  'background-color' '[^a-z-]' T_CSSPROP [S_STYLE]
  'margin' '[^a-z-]' T_CSSPROP [S_STYLE]
  'padding' '[^a-z-]' T_CSSPROP [S_STYLE]
  'border' '[^a-z-]' T_CSSPROP [S_STYLE]
  'font-family' '[^a-z-]' T_CSSPROP [S_STYLE]
  'font-size' '[^a-z-]' T_CSSPROP [S_STYLE]
  'width' '[^a-z-]' T_CSSPROP [S_STYLE]
  'height' '[^a-z-]' T_CSSPROP [S_STYLE]
  'display' '[^a-z-]' T_CSSPROP [S_STYLE]

%%handlers
  T_COMMENT  '[^]' ? '-->' _use_
  T_DOCTYPE  '[^>]' ? '>' _use_
  T_ENDTAG   '[^>]' ? '>' _use_
  T_PHP      '[^]' ? '?>' _use_
  // a region runs up to its end tag, which is left for the next token
  T_SCRIPT   '[^]' ? '</sc' _discard_
  T_STYLE    '[^]' ? '</st' _discard_
  T_JSCOMMENT '[^\n]' '\n' _discard_

%%tokens
  T_TAG    '<' '[^>]' '>' _use_
  T_ENTITY '&' '[a-zA-Z0-9#]' ';' _use_

  InState S_TAG (
    T_ATTR     '[a-zA-Z_:]' '[a-zA-Z0-9_:.\-]' ? '[^a-zA-Z0-9_:.\-]' _discard_
    T_VALUE    '"' '[^"]' ? '"' _use_
    T_VALUE    '\'' '[^\']' ? '\'' _use_
    T_EQUALS   '=' '' ? '' _discard_
    T_TAGSPACE '[ \t\n]' '' ? '' _discard_
    T_TAGEND   '[/>]' '' ? '' _discard_
  )

  InState S_SCRIPT (
    T_JSSTRING __STD_C_STRING
    T_JSSTRING __STD_C_CHAR
    T_JSNUMBER __STD_NUMBER_OR_FP
    T_JSIDENT  __STD_IDENTIFIER
    T_JSOP     '[\-+*/=<>!&|;:,(){}\[\]?%]' '' ? '' _discard_
  )

  InState S_STYLE (
    T_CSSSEL   '[a-zA-Z.#]' '[a-zA-Z0-9_.#\-]' ? '[^a-zA-Z0-9_.#\-]' _discard_
    T_CSSVALUE ':' '[^;}]' ? '[;}]' _discard_
  )

%%words
  '//' '' T_JSCOMMENT [S_SCRIPT]

%%containers
  T_TAG    (+[S_TAG] -[S_TEXT])
  T_SCRIPT (+[S_SCRIPT] -[S_TEXT])
  T_STYLE  (+[S_STYLE] -[S_TEXT])

%%map
  T_TAG 1  T_TAGEND 1  T_TAGSPACE 1  T_ENDTAG 1  T_DOCTYPE 1
  T_ATTR 2  T_EQUALS 2  T_VALUE 3  T_COMMENT 4  T_JSCOMMENT 4
  T_JSKEY 5  T_JSSTRING 6  T_JSNUMBER 6  T_CSSPROP 7  T_ENTITY 3

%%effects
  0 [] clBlack clWhite
  1 [fsBold] clNavy clWhite
  2 [] clPurple clWhite
  3 [] clBlue clWhite
  4 [fsItalic] clGray clWhite
  5 [fsBold] clMaroon clWhite
  6 [] clGreen clWhite
  7 [] clTeal clWhite
