/*
 * Checks how format strings are filled from typed arguments, which formats are refused, and when a
 * translated format may stand in for the original. The last test sends placed and formatted dialog
 * calls through Dialogs() to a service that implements just the plain ones, to show that the text
 * is filled and passed on to those.
 */
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "platform/format_args.h"
#include <gtest/gtest.h>

namespace {

struct FillCase {
    const char* format;
    TFormatArgs args;
    const char* expected;
};

// An index also sets where the next plain placeholder goes on: after %0:s a %s takes argument 1,
// which is b. For %u and %x a -1 is read as 32 bits, giving 4294967295 and FFFFFFFF, while 1 << 40
// keeps its full value under %d. Precision counts bytes for strings, and for integers it is the
// least number of digits.
const FillCase kFills[] = {
    {"File \"%s\" not Found!", {"a.txt"}, "File \"a.txt\" not Found!"},
    {"%s in file \"%s\" at line %d.", {"Warning", "x.php", 12}, "Warning in file \"x.php\" at line 12."},
    {"%2:s, %1:s before %0:s, then %s", {"a", "b", "c"}, "c, b before a, then b"},
    {"100%% %d", {5}, "100% 5"},
    {"[%5d|%-5d|%.3d|%x|%.4x]", {42, 42, 7, 255, 255}, "[   42|42   |007|FF|00FF]"},
    {"%d %u %x", {-1, -1, -1}, "-1 4294967295 FFFFFFFF"},
    {"%d", {int64_t(1) << 40}, "1099511627776"},
    {"[%6s|%-6s|%.2s]", {"ab", "ab", "abc"}, "[    ab|ab    |ab]"},
    {"%.1s", {"\xC3\xA4x"}, ""},               // never half a UTF-8 character
    {"%.2s", {"\xC3\xA4x"}, "\xC3\xA4"},
    {"%f %.1f %.0f", {1.5, 2.71, 3}, "1.50 2.7 3"}, // an integer is a number too
    {"%n", {1234567.891}, "1,234,567.89"},
    {"%e", {1500.0}, "1.50000000000000E+003"},
    {"%*d|%-*.*f", {4, 7, 6, 1, 2.5}, "   7|2.5   "},
    {"no placeholders", {}, "no placeholders"},
    {"%S %D", {"up", 3}, "up 3"},
};

} // namespace

TEST(FormatArgs, FillsPlaceholdersWithTheirArguments)
{
    for (const FillCase& c : kFills)
        EXPECT_EQ(FormatArgs(c.format, c.args), c.expected) << c.format;
}

TEST(FormatArgs, RefusesBadFormatsAndWrongArguments)
{
    // The message quotes the whole format, not just the placeholder that failed. Running out of
    // arguments has a message of its own.
    const struct {
        const char* format;
        TFormatArgs args;
        const char* message;
    } cases[] = {
        {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {3}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {"1.5"}, "Format '%f' invalid or incompatible with argument"},
        {"%s %s", {"one"}, "No argument for format '%s %s'"},
        {"%5:s", {"a"}, "No argument for format '%5:s'"},
        {"50%", {}, "Format '50%' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"%99999s", {"a"}, "Format '%99999s' invalid or incompatible with argument"},
    };
    for (const auto& c : cases) {
        try {
            FormatArgs(c.format, c.args);
            // Reached only if nothing was thrown. It records the failure and lets the other cases
            // run.
            ADD_FAILURE() << c.format << " was filled";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(FormatArgs, StarWidthsAreCappedAtRunTime)
{
    // A width written in the format is refused when it is too large, like %99999s above, but one
    // that comes from an argument is cut to kMaxFormatWidth. A negative one gives no padding,
    // unlike printf, which would align to the left.
    EXPECT_EQ(FormatArgs("%*d", {1 << 30, 1}).size(), size_t(kMaxFormatWidth));
    EXPECT_EQ(FormatArgs("%*d", {-5, 1}), "1");
}

TEST(FormatArgs, ACandidateFitsWhenItTakesOnlyWhatTheOriginalTakes)
{
    // A candidate may take fewer arguments than the original, but each one it takes must exist
    // there and be of the same kind. Kinds count, not letters, so %n, %g and %e all fit %f. In the
    // reordered case %1:s is the second argument of the original, a string there too. An invalid
    // original is fitted by nothing.
    const struct {
        const char* candidate;
        const char* original;
        bool fits;
    } cases[] = {
        {"Datei \"%s\" nicht gefunden!", "File \"%s\" not Found!", true},
        {"Datei nicht gefunden!", "File \"%s\" not Found!", true},          // leaving one out is safe
        {"%1:s vor %0:d", "%d then %s", true},                              // reordered with indexes
        {"%-20.3s", "%s", true},                                            // width and precision are free
        {"%s %s", "%s", false},                                             // one argument too many
        {"%d", "%s", false},                                                // another kind
        {"%f", "%d", false},
        {"%*s", "%s", false},                                               // "*" takes an integer first
        {"%0:n %0:g %0:e", "%f", true},                                         // all numbers
        {"50%", "%s", false},                                               // not a valid format
        {"%s", "%q", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFitsOriginal(c.candidate, c.original), c.fits) << c.candidate << " for " << c.original;
}

namespace {

// A scripted service that overrides only the three calls every service must have.
class TPlainService : public TDialogService {
public:
    int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons, int helpContext) override
    {
        texts.push_back(text);
        lastButtons = buttons;
        lastHelp = helpContext;
        return mrYes;
    }
    void ShowMessage(const std::string& text) override { texts.push_back("show: " + text); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    // Holds the texts of both kinds of call in the order they came, with a prefix on those from
    // ShowMessage.
    std::vector<std::string> texts;
    TMsgDlgButtons lastButtons = 0;
    int lastHelp = -1;
};

} // namespace

TEST(DialogService, PlacedAndFormattedCallsReachAServiceThatOnlyKnowsThePlainOnes)
{
    TPlainService service;
    TDialogService* previous = SetDialogService(&service);
    EXPECT_EQ(Dialogs().MessageDlgPosHelp("placed", mtWarning, Btn(mbYes) | Btn(mbNo), 7, 10, 20, "x.hlp"), mrYes);
    EXPECT_EQ(Dialogs().MessageDlgFmt("File \"%s\" exists.", {"a.txt"}, mtConfirmation, Btn(mbOK), 0), mrYes);
    EXPECT_EQ(Dialogs().MessageDlgPosHelpFmt("%d of %d", {1, 2}, mtInformation, Btn(mbOK), 3, -1, 200), mrYes);
    Dialogs().ShowMessagePos("hello", 5, 5);
    // The service lives on this test's stack, so the previous one has to be back before the test
    // returns.
    SetDialogService(previous);
    EXPECT_EQ(service.texts, (std::vector<std::string>{"placed", "File \"a.txt\" exists.", "1 of 2", "show: hello"}));
    // The 3 comes from the last MessageDlg call, as ShowMessage does not touch it.
    EXPECT_EQ(service.lastHelp, 3);
}
