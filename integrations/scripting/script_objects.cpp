/*
 * Answers what a script does to its objects: a member number and the call's arguments enter an
 * Invoke, whose switch turns them into calls on the host and the host's answer into a script
 * value. TScriptArgs converts an argument when a member asks for it, and one that makes no number
 * ends the call with EScriptError. Text is bytes on the host's side and UTF-16 on the script's, so
 * selection positions are converted both ways. Dialogs open inside a TOffClock, which keeps the
 * user's thinking time out of the script's running time.
 */
#include "script_objects.h"
#include "assist/webutil/esi_funcs.h"
#include "integrations/scripting/script_text.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "settings/comma_text.h"
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

QJSValue Text(const std::string& bytes) { return QJSValue(ScriptTextFromBytes(bytes)); }
// Flags reach the script as the numbers 1 and 0, not as booleans, so a strict comparison with true
// does not match.
QJSValue Flag(bool on) { return QJSValue(on ? 1 : 0); }
// A script number is a double, exact for whole numbers up to 2^53.
QJSValue Integer(int64_t n) { return QJSValue(double(n)); }

// The slash stays on the result: "/srv/www/a.php" gives "/srv/www/", and a name without a slash
// gives an empty text.
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// Runs a dialog off the script's clock, over the window as the script left it.
class TOffClock {
public:
    TOffClock(TScriptHost& host, TScriptClock& clock) : clock_(clock)
    {
        // This comes before the pause, so the time the host takes to show the edits still counts
        // as the script's.
        host.ShowPending();
        clock_.Pause();
    }
    // Resuming in the destructor restarts the clock even when the dialog throws. A copy would
    // resume it a second time, hence the deleted copies.
    ~TOffClock() { clock_.Resume(); }
    TOffClock(const TOffClock&) = delete;
    TOffClock& operator=(const TOffClock&) = delete;

private:
    TScriptClock& clock_;
};

// Being noreturn, it can end a switch's default without a return value behind it.
[[noreturn]] void UnknownNumber(int32_t no) { throw EScriptError("Unknown member number " + std::to_string(no)); }

} // namespace

// ---- arguments ----

TScriptArgs::TScriptArgs(const std::string& member, const QJSValue& array)
    : member_(member), array_(array), count_(array.isArray() ? array.property(QStringLiteral("length")).toInt() : 0)
{
}

TScriptArgs::TScriptArgs(const std::string& member) : member_(member), count_(0) {}

// With single_ set, At hands out the value itself, so an array assigned to a property stays one
// argument.
TScriptArgs::TScriptArgs(const std::string& member, const QJSValue& value, TOneValue)
    : member_(member), array_(value), count_(1), single_(true)
{
}

std::string TScriptArgs::Text(int i) const
{
    return i < count_ ? ScriptTextToBytes(At(i).toString()) : std::string();
}

int32_t TScriptArgs::Int(int i) const
{
    // A missing argument becomes NaN and is refused below together with values that convert to NaN
    // or infinity.
    const double n = i < count_ ? At(i).toNumber() : std::nan("");
    if (!std::isfinite(n))
        throw EScriptError(member_ + ": argument " + std::to_string(i + 1) + " is not a number");
    // The fraction is cut towards zero, so -12.9 gives -12. Clamping comes before the cast because
    // a double outside the range of int32_t has no defined conversion; 3e9 becomes 2147483647.
    return int32_t(std::clamp(std::trunc(n), -2147483648.0, 2147483647.0));
}

bool TScriptArgs::Flag(int i) const { return i < count_ && At(i).toBool(); }

// ---- helpers ----

std::string AbsoluteCleanPath(const std::string& name)
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(name, ec);
    if (ec)
        path = name;
    // The dots are resolved in the text alone, without following links: with /srv as current
    // directory, "a/../b.php" becomes "/srv/b.php".
    return path.lexically_normal().string();
}

// Kinds 0 to 5 choose the buttons and leave the type mtCustom; 16 to 64 choose the type and get a
// single OK. Values are not combined: 36, the sum of 4 and 32, matches no case and returns false
// with buttons untouched.
bool ScriptMessageKind(int32_t kind, int& type, uint32_t& buttons)
{
    type = mtCustom;
    switch (kind) {
    case 0: buttons = Btn(mbOK); return true;
    case 1: buttons = Btn(mbOK) | Btn(mbCancel); return true;
    case 3: buttons = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel); return true;
    case 4: buttons = Btn(mbYes) | Btn(mbNo); return true;
    case 5: buttons = Btn(mbRetry) | Btn(mbCancel); return true;
    case 16: type = mtError; break;
    case 32: type = mtConfirmation; break;
    case 48: type = mtWarning; break;
    case 64: type = mtInformation; break;
    default: return false;
    }
    buttons = Btn(mbOK);
    return true;
}

int32_t ScriptMessageAnswer(int modalResult)
{
    // Anything outside mrOk to mrNo becomes 8, the number MessageDlg also answers for a kind it
    // does not know.
    return modalResult >= mrOk && modalResult <= mrNo ? modalResult : 8;
}

// ---- document ----

QJSValue TBrindlemarkDocument::SelStart(TScriptTextDocument& doc, const TScriptArgs& args)
{
    // The host counts bytes and the script UTF-16 units: behind the first letter of "éa" the
    // host's offset is 2 and the script reads 1. Assigning converts back and leaves an empty
    // selection there.
    if (args.Count() == 0)
        return Integer(doc.UnitsBefore(doc.SelStart()));
    doc.SetSelection(doc.OffsetOfUnits(args.Int(0)), 0);
    return {};
}

QJSValue TBrindlemarkDocument::SelLength(TScriptTextDocument& doc, const TScriptArgs& args)
{
    const int64_t start = doc.SelStart();
    if (args.Count() == 0)
        return Integer(ScriptUnits(doc.GetText(start, doc.SelLength())));
    // The document counts its units in its page.
    const int64_t units = std::max(0, args.Int(0));
    // The end is found in units and then turned into an offset. In "aéb" with the start at byte 1,
    // a length of 2 gives unit 1 + 2 = 3, byte offset 4, and so 3 selected bytes. The sum is
    // 64-bit, so the largest argument cannot overflow it.
    const int64_t end = std::min(doc.OffsetOfUnits(doc.UnitsBefore(start) + units), doc.TextLength());
    doc.SetSelection(start, std::max<int64_t>(0, end - start));
    return {};
}

QJSValue TBrindlemarkDocument::SaveAs(const TScriptArgs& args)
{
    switch (args.Count()) {
    case 0: return Flag(false);
    case 1: return Flag(host_.SaveActiveAs(AbsoluteCleanPath(args.Text(0))));
    // A script gives the new name first and the document's name second, the host takes them the
    // other way round. Without a third argument an existing file may be overwritten.
    case 2: return Flag(host_.SaveNamedAs(AbsoluteCleanPath(args.Text(1)), AbsoluteCleanPath(args.Text(0)), true));
    default:
        return Flag(host_.SaveNamedAs(AbsoluteCleanPath(args.Text(1)), AbsoluteCleanPath(args.Text(0)), args.Flag(2)));
    }
}

QJSValue TBrindlemarkDocument::Invoke(int32_t no, const TScriptArgs& args)
{
    // Asked anew for each call, since an earlier call may have changed the active window. It is
    // null when no text document is active, so every use below is guarded.
    TScriptTextDocument* doc = host_.ActiveText();
    switch (no) {
    case 1:
        if (doc)
            doc->GotoLine(args.Int(0), args.Count() > 1 ? args.Int(1) : 1);
        return Flag(false);
    case 2: return Text(host_.ActiveFileName());
    case 3: return doc ? SelStart(*doc, args) : Flag(false);
    case 4: return doc ? SelLength(*doc, args) : Flag(false);
    case 5:
        if (!doc)
            return {};
        if (args.Count() == 0)
            return Text(doc->GetText(doc->SelStart(), doc->SelLength()));
        doc->ReplaceSelection(args.Text(0));
        return {};
    case 6:
        if (!doc)
            return {};
        if (args.Count() == 0)
            return Text(doc->GetDocumentText());
        doc->SetDocumentText(args.Text(0));
        return {};
    case 7: return Flag(args.Count() == 0 ? host_.SaveActive() : host_.SaveNamed(AbsoluteCleanPath(args.Text(0))));
    case 8: return SaveAs(args);
    case 9:
        if (!doc)
            return Text({});
        // The name is read back after setting it, so the script sees which profile was really
        // chosen.
        if (args.Count() > 0)
            doc->SetProfileName(args.Text(0));
        return Text(doc->ProfileName());
    case 20: host_.ActivateNext(true); return {};
    case 21: host_.ActivateNext(false); return {};
    case 22: return Flag(doc != nullptr);
    case 23: return Flag(host_.ActiveIsImage());
    default: UnknownNumber(no);
    }
}

// ---- search ----

QJSValue TBrindlemarkSearch::Invoke(int32_t no, const TScriptArgs& args)
{
    TScriptSearch* search = host_.Search();
    if (!search)
        return Flag(false);
    if (no >= 2 && no <= 10) {
        // Members 2 to 10 follow the order of TScriptSearchOption, from CaseSensitive at 2 to
        // InSelection at 10; reordering the enum would change what scripts switch.
        const auto option = TScriptSearchOption(no - 2);
        if (args.Count() == 0)
            return Flag(search->Option(option));
        search->SetOption(option, args.Flag(0));
        return {};
    }
    switch (no) {
    case 1: {
        // With any other number of arguments the text stays empty and the call answers 0 below. A
        // scope that is not a number throws even when the text is blank.
        const bool counted = args.Count() == 2 || args.Count() == 3;
        const std::string text = counted ? NormalizeLineBreaks(args.Text(0)) : std::string();
        const int32_t scope = counted ? args.Int(1) : -1;
        const std::string folder = args.Count() == 3 ? args.Text(2) : std::string();
        if (Trim(text).empty())
            return Flag(false);
        // The callback lets a stopped run cancel a search that is still going on inside this call.
        return Flag(search->Search(text, scope, folder, [this] { return clock_.Stopped(); }));
    }
    case 11: return Flag(search->Next());
    case 12: return Flag(search->Previous());
    default: UnknownNumber(no);
    }
}

// ---- application ----

TBrindlemarkDocument& TBrindlemarkScriptApplication::Document()
{
    // Created on first use and kept, so the reference holds as long as the application object.
    if (!document_)
        document_ = std::make_unique<TBrindlemarkDocument>(host_);
    return *document_;
}

TBrindlemarkSearch& TBrindlemarkScriptApplication::Search()
{
    if (!search_)
        search_ = std::make_unique<TBrindlemarkSearch>(host_, clock_);
    return *search_;
}

QJSValue TBrindlemarkScriptApplication::MessageDlg(const TScriptArgs& args)
{
    const int32_t kind = args.Int(0);
    int type = mtCustom;
    uint32_t buttons = 0;
    // Checked before TOffClock, so a kind without a box neither updates the window nor pauses the
    // clock.
    if (!ScriptMessageKind(kind, type, buttons))
        return Integer(8);
    TOffClock off(host_, clock_);
    return Integer(ScriptMessageAnswer(Dialogs().MessageDlg(args.Text(1), TMsgDlgType(type), buttons, 0)));
}

QJSValue TBrindlemarkScriptApplication::InputDlg(const TScriptArgs& args)
{
    std::string value = args.Text(2);
    TOffClock off(host_, clock_);
    // Cancelling gives an empty text, which the script cannot tell from an empty entry.
    return Text(Dialogs().InputQuery(args.Text(0), args.Text(1), value) ? value : std::string());
}

QJSValue TBrindlemarkScriptApplication::WindowValue(TScriptWindowValue which, const TScriptArgs& args)
{
    if (args.Count() > 0) {
        const int32_t value = args.Int(0);
        int32_t most = 0;
        switch (which) {
        case TScriptWindowValue::Width:
        case TScriptWindowValue::Height: most = 3999; break;
        // The limit keeps the corner at least 11 pixels inside the screen: a height of 1080 allows
        // 0 to 1069.
        case TScriptWindowValue::Top: most = host_.ScreenHeight() - 11; break;
        case TScriptWindowValue::Left: most = host_.ScreenWidth() - 11; break;
        case TScriptWindowValue::State: most = 2; break;
        }
        // A value out of range is ignored without an error; the answer then shows the unchanged
        // value.
        if (value >= 0 && value <= most)
            host_.SetWindowValue(which, value);
    }
    // The answer is a text, so adding 1 to "800" in a script gives "8001".
    return Text(std::to_string(host_.WindowValue(which)));
}

QJSValue TBrindlemarkScriptApplication::Invoke(int32_t no, const TScriptArgs& args)
{
    switch (no) {
    case 1: return Text(host_.ExeName());
    case 2:
        if (args.Count() > 0) {
            TOffClock off(host_, clock_);
            Dialogs().PlainMessageDlg(args.Text(0), mtCustom, Btn(mbOK));
        }
        return {};
    case 3: return Flag(args.Count() > 0 && host_.OpenDocument(AbsoluteCleanPath(args.Text(0))));
    case 4:
        // An extension given as an empty text is still passed on as given; only a call without
        // arguments sends nullopt.
        return Flag(host_.CreateDocument(args.Count() > 0 ? std::optional<std::string>(args.Text(0)) : std::nullopt));
    case 5: return Text(host_.EditorName());
    case 6: return Text("3.9");
    case 7: return Text(host_.LanguageID());
    case 8: return Text(host_.HTMLDoc());
    case 9: return Text(host_.PHPDoc());
    case 10: {
        TScriptTextDocument* doc = host_.ActiveText();
        return Text(doc ? FolderOf(doc->FileName()) : std::string());
    }
    case 11: return Text(host_.CurrentDirectory());
    case 12: return Text(MakeQuotedCommaText(host_.DocumentFileNames(false)));
    case 13: return Text(host_.FilesHistory());
    case 14: {
        std::vector<std::string> entries;
        for (const auto& [file, caption] : host_.Browsers())
            entries.push_back(file + "=" + caption);
        return Text(MakeQuotedCommaText(entries));
    }
    case 15: return Text(MakeQuotedCommaText(host_.DocumentFileNames(true)));
    case 16: return Text(ScriptFile);
    case 17: return Integer(host_.DocumentCount());
    case 18: return MessageDlg(args);
    case 19: return InputDlg(args);
    case 21: return Text(MakeQuotedCommaText(host_.FileProfileNames()));
    case 22: return Text(host_.UserName());
    case 52: return Integer(int64_t(host_.Handle()));
    case 101: return WindowValue(TScriptWindowValue::Width, args);
    case 102: return WindowValue(TScriptWindowValue::Height, args);
    case 103: return WindowValue(TScriptWindowValue::Top, args);
    case 104: return WindowValue(TScriptWindowValue::Left, args);
    case 105: return WindowValue(TScriptWindowValue::State, args);
    default: UnknownNumber(no);
    }
}
