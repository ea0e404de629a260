/*
 * Checks three helpers that prepare page text for the preview: finding a server address in an ESI
 * comment, turning a folder into a file URL, and putting a base element into the head. They are
 * called with plain strings and compared with the exact text they return, so no files or windows
 * are needed.
 */
#include "app/documents/base/preview_text.h"
#include <gtest/gtest.h>

TEST(PreviewText, TheFirstEsiCommentNamingAServerGivesTheAddress)
{
    // An unquoted address ends at a space or at the end of the comment; a quoted one without its
    // closing quote runs to the end of the text.
    struct {
        const char* Text;
        const char* Address;
    } cases[] = {
        {"<!--esi localhost=\"http://127.0.0.1:8080/a.php\"-->", "http://127.0.0.1:8080/a.php"},
        {"x <!--esi localhost=http://h/p.php rest--> y", "http://h/p.php"},
        {"<!--esi localhost=http://h/p.php-->", "http://h/p.php"},
        {"<!--esi date=\"d\"-->now<!--/esi date--><!--esi localhost=\"http://second/\"-->", "http://second/"},
        {"<!--esi localhost=\"http://first/\"--><!--esi localhost=\"http://second/\"-->", "http://first/"},
        // localhost= counts only inside the comment, up to its ">".
        {"<!--esi date=\"d\"--> localhost=\"http://outside/\"", ""},
        {"<!--esi localhost=\"unclosed", "unclosed"},
        {"<!-- localhost=\"http://plain-comment/\" -->", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EsiLocalhostAddress(c.Text), c.Address) << c.Text;
}

TEST(PreviewText, FolderURLsAreFileURLsEndingInASlash)
{
    EXPECT_EQ(FolderFileURL("/home/u/site/"), "file:///home/u/site/");
    EXPECT_EQ(FolderFileURL("/home/u/site"), "file:///home/u/site/");
    // A bare # would start a fragment and cut the path short, so it is encoded as well as the
    // space.
    EXPECT_EQ(FolderFileURL("/home/u/my site/#1/"), "file:///home/u/my%20site/%231/");
    EXPECT_EQ(FolderFileURL("/w/\xC3\xA4/"), "file:///w/%C3%A4/");
    EXPECT_EQ(FolderFileURL(""), "");
}

TEST(PreviewText, TheBaseElementGoesAfterTheHeadOrReplacesTheFirstOne)
{
    const std::string b = "<base href=\"file:///s/a&amp;b/\" />";
    // Only a bare head tag, in either case, takes the element. An old base element without its ">"
    // ends at the next "<", so the title after it survives; with neither to end it, the text is
    // left alone.
    struct {
        const char* Text;
        std::string Result;
    } cases[] = {
        {"<html><head><title>t</title></head>", "<html><head>" + b + "<title>t</title></head>"},
        {"<HTML><HEAD></HEAD><head>", "<HTML><HEAD>" + b + "</HEAD><head>"},
        {"<head profile=\"p\"><title>t</title>", "<head profile=\"p\"><title>t</title>"},
        {"no head at all", "no head at all"},
        {"<head><BASE href=\"http://old/\"><title>", "<head>" + b + "<title>"},
        {"<head><base target=_top <title>", "<head>" + b + "<title>"},
        {"<head><base href=x/></head><base href=y>", "<head>" + b + "</head><base href=y>"},
        {"<head><base href=\"unended", "<head><base href=\"unended"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithBaseElement(c.Text, "file:///s/a&b/"), c.Result) << c.Text;
    // Quotes and angle brackets are escaped, or the address could close the attribute or the tag.
    EXPECT_EQ(WithBaseElement("<head>", "x\"<y>"), "<head><base href=\"x&quot;&lt;y&gt;\" />");
}
