/*
 * Checks the helpers for paths, links, image tags, host and user lookup and wildcard masks, mostly
 * with tables of inputs and exact results. Links are tested in both directions: one made from a
 * base must resolve back to its target. The wildcard matcher gets three kinds of test: a table, a
 * comparison with fnmatch on random pairs, and a long name that would expose runaway backtracking.
 */
#include "assist/webutil/web_func.h"
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <random>
#include <unistd.h>

TEST(WebFunc, StripLastSegment)
{
    // A delimiter at the end belongs to the last segment, so "a/b/c/" and "a/b/c" both give
    // "a/b/". With a single segment nothing is left.
    struct { const char* in; const char* out; } cases[] = {
        {"a/b/c/", "a/b/"}, {"a/b/c", "a/b/"}, {"abc", ""}, {"/", ""}, {"", ""}, {"//", "/"}, {"a/", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(StripLastSegment('/', c.in), c.out) << c.in;
}

TEST(WebFunc, RelativeLinksAndBack)
{
    struct { const char* base; const char* target; const char* link; } cases[] = {
        {"c:/web/site/", "c:/web/site/a.html", "a.html"},
        {"c:/web/site/", "c:/web/site/sub/a.html", "sub/a.html"},
        {"c:/web/site/", "c:/web/img/a.gif", "../img/a.gif"},
        {"c:/web/site/deep/", "c:/web/img/a.gif", "../../img/a.gif"},
        {"c:/web/", "d:/x.gif", ""},
        {"/home/ann/site/", "/home/ann/img/a.gif", "../img/a.gif"},
        {"/home/ann/site/", "/etc/x", "../../../etc/x"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(MakeRelativeUrl(c.base, c.target), c.link) << c.base << " " << c.target;
        // An empty link means that no relative way exists, as between two drives. Resolving it
        // would only give the base back, so the return trip is left out.
        if (*c.link) {
            EXPECT_EQ(ResolveRelativeUrl(c.base, c.link), c.target) << c.base << " " << c.link;
        }
    }
}

TEST(WebFunc, ResolveRelativeUrl)
{
    struct { const char* base; const char* link; const char* path; } cases[] = {
        {"c:/web/site/", "../img/a.gif", "c:/web/img/a.gif"},
        {"c:/web/site/", "/img/a.gif", "c:/img/a.gif"},    // the root of the drive
        {"/home/ann/site/", "/img/a.gif", "/img/a.gif"},   // the root of the file system
        {"/srv/a:b/site/", "/img/a.gif", "/img/a.gif"},    // a colon inside a folder name is no drive
        {"/srv/site/", "./a.gif", "/srv/site/a.gif"},
        {"/srv/site/", "../../../../a.gif", "a.gif"},       // more steps up than folders
        {"/srv/site/", "./../a.gif", "/srv/site/../a.gif"}, // "../" counts only before any "./"
        {"/srv/site/", "", "/srv/site/"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ResolveRelativeUrl(c.base, c.link), c.path) << c.base << " " << c.link;
}

TEST(WebFunc, SlashesAndDelimiter)
{
    EXPECT_EQ(BackslashToSlash("a\\b\\c/"), "a/b/c/");
    EXPECT_EQ(SlashToBackslash("a/b\\c"), "a\\b\\c");
    // An empty path stays empty, because a lone "/" would turn "no folder" into the root.
    EXPECT_EQ(AddTrailingDelimiter(""), "");
    EXPECT_EQ(AddTrailingDelimiter("/srv"), "/srv/");
    EXPECT_EQ(AddTrailingDelimiter("/srv/"), "/srv/");
}

TEST(WebFunc, BuildImgTag)
{
    // Width and height are written together or not at all: a zero or 5000 in one of them drops
    // both, while 4999 still passes. The alt flag decides whether there is an alt text; of the
    // modes tried, 1 fills it with the file name, and 0 and 2 leave it empty.
    struct { int w, h, altMode; bool alt, border, xhtml; const char* tag; } cases[] = {
        {10, 20, 0, false, false, false, "<img src=\"p.gif\" width=\"10\" height=\"20\">"},
        {10, 20, 0, false, false, true, "<img src=\"p.gif\" width=\"10\" height=\"20\" />"},
        {0, 20, 0, false, false, false, "<img src=\"p.gif\">"},
        {10, 5000, 0, false, false, false, "<img src=\"p.gif\">"},
        {4999, 1, 0, false, true, false, "<img src=\"p.gif\" width=\"4999\" height=\"1\" border=\"0\">"},
        {0, 0, 1, true, false, false, "<img src=\"p.gif\" alt=\"p.gif\">"},
        {0, 0, 0, true, true, true, "<img src=\"p.gif\" border=\"0\" alt=\"\" />"},
        {0, 0, 2, true, false, false, "<img src=\"p.gif\" alt=\"\">"},
    };
    for (auto& c : cases)
        EXPECT_EQ(BuildImgTag("p.gif", c.w, c.h, c.altMode, c.alt, c.border, c.xhtml), c.tag);
}

TEST(WebFunc, HostToIP)
{
    EXPECT_EQ(HostToIP("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(HostToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(HostToIP(""), "");
    EXPECT_EQ(HostToIP("300.1.1.1"), HostToIP("300.1.1.1")); // never throws, whatever the resolver says
}

TEST(WebFunc, UserNameIsTheEffectiveUser)
{
    passwd* pw = ::getpwuid(::geteuid());
    // getpwuid returns null for a user id without an account entry, so the test stops here before
    // pw is read.
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(GetWindowsUserName(), pw->pw_name);
}

TEST(WildcardMatch, Cases)
{
    // Matching respects case. A mask ending in "**" wants at least one character there: "a**"
    // takes "ab" but not "a", and "**" refuses the empty name.
    struct { const char* name; const char* mask; bool match; } cases[] = {
        {"index.html", "*.html", true}, {"index.html", "*.HTML", false}, {"a", "a**", false},
        {"ab", "a**", true}, {"", "*", true}, {"", "**", false}, {"", "", true}, {"a", "", false},
        {"", "?", false}, {"abc", "a?c", true}, {"abc", "a*c*", true}, {"abc", "*b", false},
        {"a.b.c", "*.*", true}, {"abc", "abc", true}, {"abcd", "abc", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(WildcardMatch, AgreesWithFnmatch)
{
    std::mt19937 rng(20240305);
    // Few different characters and short strings, names up to 8 and masks up to 7 long, make real
    // matches common enough to compare both answers.
    const char maskChars[] = "ab*?.";
    const char nameChars[] = "ab.";
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string name, mask;
        for (int i = int(rng() % 9); i > 0; --i)
            name += nameChars[rng() % 3];
        for (int i = int(rng() % 8); i > 0; --i)
            mask += maskChars[rng() % 5];
        if (mask.size() >= 2 && mask.ends_with("**"))
            continue; // the program pins its own answer there
        // Without FNM_PERIOD a leading dot is matched by "*" and "?" like any other character, as
        // the matcher is expected to do.
        const bool expected = ::fnmatch(mask.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
        ASSERT_EQ(MatchWildcard(name, mask), expected) << "'" << name << "' ~ '" << mask << "'";
        ++compared;
    }
    // Ensures that the skipped masks leave a meaningful number of comparisons.
    EXPECT_GT(compared, 10000);
}

TEST(WildcardMatch, ManyStarsOnALongNameStayCheap)
{
    const std::string name(5000, 'a');
    // The name has no "b", so every way of sharing the letters among the stars fails. A matcher
    // that tried them all would practically never return; no time is measured, the test would just
    // hang.
    EXPECT_FALSE(MatchWildcard(name, "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchWildcard(name + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
}
