// Small fixtures of every language and the styles the shipped schemes give each character.
#include "syntax_test_support.h"
#include <gtest/gtest.h>

using namespace syntaxtest;

namespace {

// A text and one letter per character (its line ends included) for the style of that character.
struct TGolden {
    const char* Text;
    const char* Styles;
};

void ExpectStyles(const char* file, const std::string& legend, const std::vector<TGolden>& cases)
{
    auto scheme = LoadScheme(file, SchemeInfo(file).Php);
    for (const TGolden& c : cases)
        EXPECT_EQ(StyleLetters(*scheme, c.Text, legend), c.Styles) << c.Text;
}

} // namespace

// . code  T tag  K keyword  F function  G function of another version or module  Z constant
// Y type  $ variable  s string  9 number  x comment  D doc comment  g doc tag  + symbol
// i text outside PHP
TEST(SchemeStyles, Php)
{
    ExpectStyles("php.syn", ".TKFGZY$s9xDg+i", {
    {"<?php echo strlen($name) . 'x\\'y' . \"a $b {$c->d}\\n\"; ?>\n"
     "Text outside <?= $x ?> and <?php\n"
     ,
     "TTTTT.KKKK.FFFFFF+$$$$$+.+.ssssss.+.sss$$ss$$sssssss+.TT."
     "iiiiiiiiiiiiiTTT.$$.TTiiiiiTTTTT."},
    {"<?php $n = 0x1F + 1_000 + 2.5 + .5; // note ?> after\n"
     "<?php # hash ?> #[Attr(1)] /* block ?> */\n"
     ,
     "TTTTT.$$.+.9999.+.99999.+.999.+.99+.xxxxxxxxTTiiiiiii"
     "TTTTT.xxxxxxxTTiiiiiiiiiiiiiiiiiiiiiiiiiii"},
    {"<?php /** Sums.\n"
     " * @param int $x the @foo value\n"
     " */\n"
     "function f(int $a = NULL): void { return mysql_query(E_ALL); }\n"
     ,
     "TTTTT.DDDDDDDDDD"
     "DDDggggggDDDDDDDDDDDDDDDDDDDDDDD"
     "DDD."
     "KKKKKKKK..+YYY.$$.+.ZZZZ++.YYYY.+.KKKKKK.GGGGGGGGGGG+ZZZZZ++.+."},
    {"<?php $h = <<<EOT\n"
     "  text $v and {$w['k']} EOT x\n"
     "  EOT;\n"
     "$n = <<<'N'\n"
     "  raw $v\n"
     "  N;\n"
     ,
     "TTTTT.$$.+.sssssss"
     "sssssss$$ssssss$$sssssssssssss"
     "sssss+."
     "$$.+.sssssss"
     "sssssssss"
     "sss+."},
    // Short tags: "<?" before a blank; an XML declaration is text.
    {"<?xml version=\"1.0\"?>\n"
     "<? echo 1 ?><?\techo 2 ?>\n"
     ,
     "iiiiiiiiiiiiiiiiiiiiii"
     "TT.KKKK.9.TTTT.KKKK.9.TT."},
    {"<?php $s = \"${name} and $$var\" . `ls $dir` . 'multi\n"
     "line';\n"
     "\n"
     ,
     "TTTTT.$$.+.s$$$$$$$ssssss$$$$s.+.ssss$$$$s.+.sssssss"
     "sssss+."
     "."},
    });
}

// . text  < tag  a attribute  v attribute value  & entity  c comment  d declaration
// CSS: S selector  C class, id or pseudo-class  P property  V value  N number  Q string  M comment
//      @ at-rule  ; symbol  # colour  ! !important
// JavaScript: j code  k keyword  q string  n number  m comment  r regular expression  o symbol
// PHP: T tag  p code  K keyword  F function  G other function  Z constant  Y type  $ variable
//      s string  9 number  x comment  D doc comment  g doc tag  + symbol
TEST(SchemeStyles, Html)
{
    ExpectStyles("html.syn", ".<av&cdSCPVNQM@;#!jkqnmroTpKFGZY$s9xDg+", {
    {"<!DOCTYPE html>\n"
     "<p class=\"a &amp; b\" id=x title='t' disabled>Text &copy; a < b</p>\n"
     "<!-- comment <b> -->\n"
     ,
     "ddddddddddddddd."
     "<<<aaaaavvvv&&&&&vvv<aa<v<aaaaavvvv<aaaaaaaa<.....&&&&&&......<<<<."
     "cccccccccccccccccccc."},
    {"<a href=\"<?php echo $url; ?>\" onclick=\"go('x', 1/2); return false\">l</a>\n"
     "<img style='color: red; margin: 0 .5em' src=<?= $src ?>>\n"
     ,
     "<<<aaaavvTTTTTpKKKKp$$$$+pTTv<aaaaaaaavjjoqqqojnonoojkkkkkkjkkkkkv<.<<<<."
     "<<<<<aaaaaavPPPPP;;VVV;;PPPPPP;;N;NNNNv<aaa<TTTp$$$$pTT<."},
    {"<script type=\"text/javascript\">\n"
     "var re = /[/]+/g, half = a / 2; // c </b>\n"
     "s = \"</div>\" + `t ${x}` + '<?= $y ?>';\n"
     "</script><p>\n"
     ,
     "<<<<<<<<aaaavvvvvvvvvvvvvvvvvv<j"
     "kkkjjjjojrrrrrrrojjjjjjojjjojnojmmmmmmmmmj"
     "jjojqqqqqqqqjojqqqoojoqjojqTTTp$$pTTqoj"
     "<<<<<<<<<<<<."},
    // A string typed into url() of a style attribute ends with the attribute.
    {"<p style=\"background: url('x.png\">text</p>\n"
     "<i style='b: url(\"y z'>i</i><b>b</b>\n"
     ,
     "<<<aaaaaavPPPPPPPPPP;;VVVVQQQQQQv<....<<<<."
     "<<<aaaaaavP;;VVVVQQQQv<.<<<<<<<.<<<<."},
    {"<style>\n"
     "a:hover, #m .n { color: #fff; background: url(<?= $u ?>) !important; }\n"
     "@media print { p { margin: -2px } } /* c */\n"
     "</style>\n"
     ,
     "<<<<<<<;"
     "SCCCCCC;;CC;CC;;;PPPPP;;####;;PPPPPPPPPP;;VVVVTTTp$$pTTV;!!!!!!!!!!;;;;"
     "@@@@@@;VVVVV;;;S;;;PPPPPP;;NNNN;;;;;MMMMMMM;"
     "<<<<<<<<."},
    {"<?php\n"
     "/** @param x */\n"
     "function f() { return \"<b>$x</b>\"; } // c ?>\n"
     "<![CDATA[ x < y ]]><?xml version=\"1.0\"?>\n"
     "\n"
     ,
     "TTTTTp"
     "DDDDggggggDDDDDp"
     "KKKKKKKKpp++p+pKKKKKKpssss$$sssss+p+pxxxxxTT."
     "dddddddddddddddddddddddddddddddddddddddd."
     "."},
    });
}

// . symbol  S selector  C class, id or pseudo-class  P property  V value  N number  # colour
// Q string  M comment  @ at-rule  ! !important
TEST(SchemeStyles, Css)
{
    ExpectStyles("css.syn", ".SCPVN#QM@!", {
    {"@import url(\"print.css\") print;\n"
     "body, #main > p.intro:first-child, a[href$=\".pdf\"] {\n"
     "    font: 12px/1.5 \"Verdana\", sans-serif;\n"
     "    color: #333366; margin: 0 .5em -2px !important;\n"
     "    background: url(img/bg.png) no-repeat; /* note */\n"
     "}\n"
     ,
     "@@@@@@@.VVVVQQQQQQQQQQQV.VVVVV.."
     "SSSS..CCCCC...SCCCCCCCCCCCCCCCCCC..SSSSSSSSQQQQQQS..."
     "....PPPP..NNNN.NNN.QQQQQQQQQ..VVVVVVVVVV.."
     "....PPPPP..#######..PPPPPP..N.NNNN.NNNN.!!!!!!!!!!.."
     "....PPPPPPPPPP..VVVVQQQQQQQQQQV.VVVVVVVVV..MMMMMMMMMM."
     ".."},
    {"@media screen and (max-width: 600px) { .nav { display: none } }\n"
     "@font-face { font-family: 'Sample'; src: url('s.woff') }\n"
     "/* multi\n"
     "   line */ @keyframes spin { 50% { opacity: .5 } }\n"
     "\n"
     ,
     "@@@@@@.VVVVVV.VVV..VVVVVVVVV..NNNNN....CCCC...PPPPPPP..VVVV....."
     "@@@@@@@@@@...PPPPPPPPPPP..QQQQQQQQ..PPP..VVVVQQQQQQQQV..."
     "MMMMMMMMM"
     "MMMMMMMMMM.@@@@@@@@@@.VVVV...NNN...PPPPPPP..NN....."
     "."},
    });
}

// . code  k keyword  q string  n number  m comment  r regular expression  o symbol
TEST(SchemeStyles, JavaScript)
{
    ExpectStyles("js.syn", ".kqnmro", {
    {"var re = /[/]+\\d/g, half = a / 2 / b; // note\n"
     "if (x) y = (z) / 2; else re = /x/;\n"
     "s = 'it\\'s' + \"q \\\"x\\\"\" + `t ${a + 'b'} u`;\n"
     ,
     "kkk....o.rrrrrrrrro......o...o.n.o..o.mmmmmmm."
     "kk.o.o...o.o.o.o.no.kkkk....o.rrro."
     "..o.qqqqqqq.o.qqqqqqqqq.o.qqqoo..o.qqqoqqqo."},
    {"/* block\n"
     "   comment */ return typeof x === \"function\" && this !== null;\n"
     "const n = 0x1F + 1.5e3 + .5; // <!-- --> <b>\n"
     "\n"
     ,
     "mmmmmmmmm"
     "mmmmmmmmmmmmm.kkkkkk.kkkkkk...ooo.qqqqqqqqqq.oo.kkkk.ooo.kkkko."
     "kkkkk...o.nnnn.o.nnnnn.o.nno.mmmmmmmmmmmmmmm."
     "."},
    });
}

// . text  K keyword  F function  Y type  9 number  s string  N quoted name  x comment  + symbol
// ? parameter
TEST(SchemeStyles, Sql)
{
    ExpectStyles("sql.syn", ".KFY9sNx+?", {
    {"-- line comment\n"
     "SELECT o.id, COUNT(*) AS \"total\", `order` FROM orders o # mysql\n"
     " WHERE o.name LIKE 'it''s %' AND o.id > :min AND x = ? /* block\n"
     " comment */ LIMIT 10;\n"
     "CREATE TABLE t (id INT UNSIGNED NOT NULL, price DECIMAL(10, 2) DEFAULT 0.00);\n"
     "UPDATE t SET path = 'C:\\\\temp\\\\x', n = @n + 1.5;\n"
     "\n"
     ,
     "xxxxxxxxxxxxxxx."
     "KKKKKK..+..+.FFFFF+++.KK.NNNNNNN+.NNNNNNN.KKKK..........xxxxxxx."
     ".KKKKK..+.....KKKK.sssssssss.KKK..+...+.????.KKK...+.?.xxxxxxxxx"
     "xxxxxxxxxxx.KKKKK.99+."
     "KKKKKK.KKKKK...+...YYY.KKKKKKKK.KKK.KKKK+.......YYYYYYY+99+.9+.KKKKKKK.9999++."
     "KKKKKK...KKK......+.sssssssssssss+...+.??.+.999+."
     "."},
    });
}

// . text  u web address
TEST(SchemeStyles, Text)
{
    ExpectStyles("text.syn", ".u", {
    {"See http://www.example.com/a?b=1&c=2. or www.example.org, mailto:x@y.z\n"
     "and ftp://host/file http:// nothing; httpd www. x\n"
     "\n"
     ,
     "....uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu.....uuuuuuuuuuuuuuu..uuuuuuuuuuuu."
     "....uuuuuuuuuuuuuuu..............................."
     "."},
    });
}
