/*
 * Registers file types for the current user by writing freedesktop files: MIME packages with
 * icons, a desktop entry and mimeapps.list. RegisterFileTypes checks the target places, then
 * PlanProfiles sorts extensions into those the MIME database already knows and those that get a
 * type of the profile's own. Packages are written first, then the desktop entry, then the
 * associations that name it, and last the refresh tools run over the finished folders. One TWriter
 * goes through all steps and collects file and tool failures as texts in the report, so that a
 * step can fail without ending the others.
 */
#include "file_type_registration.h"
#include "app/documents/base/icon_file.h"
#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include "platform/xml_scanner.h"
#include "settings/phrase_lookup.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Also names the icon theme's size folder, "48x48", so picture and folder stay in step.
constexpr int kIconSize = 48;
constexpr int kToolWait = 60000;                   // ms a refresh tool may take
constexpr int64_t kMaxListSize = int64_t(16) << 20; // a desktop entry or mimeapps.list larger than this is not ours to edit

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 letters, would be
// negative and count as controls.
bool IsControl(char c) { return (unsigned char)c < 0x20 || c == 0x7F; }

bool HasControl(std::string_view text) { return std::any_of(text.begin(), text.end(), IsControl); }

// Text for an XML document: valid UTF-8 (other bytes as their Windows-1252 characters), controls as blanks.
std::string XmlText(std::string_view bytes)
{
    std::string text = BytesToQString(bytes).toUtf8().toStdString();
    std::replace_if(text.begin(), text.end(), IsControl, ' ');
    return EscapeXmlText(text);
}

// With trailing set, {a, b} gives "a;b;" for the separator ";", the form desktop files use for
// lists; an empty list gives an empty text without a separator.
std::string Join(const std::vector<std::string>& items, std::string_view separator, bool trailing)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + items[i];
    if (trailing && !items.empty())
        out += separator;
    return out;
}

// Items of a ";" list, trimmed, empty ones left out.
std::vector<std::string> SplitList(std::string_view value)
{
    std::vector<std::string> items;
    size_t start = 0;
    // The condition includes the end of the value, so the last item needs no ";" behind it. "a;
    // b;;" gives a and b, the empty pieces being dropped.
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string_view::npos)
            end = value.size();
        if (std::string item = Trim(value.substr(start, end - start)); !item.empty())
            items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

void AddUnique(std::vector<std::string>& list, const std::string& item)
{
    // MIME types are compared without regard to ASCII case; the spelling that came first stays.
    if (std::none_of(list.begin(), list.end(), [&](const std::string& s) { return SameTextAscii(s, item); }))
        list.push_back(item);
}

// ---- Desktop Entry values ----

std::string QuoteExecArgument(std::string_view arg)
{
    // These are the characters that force double quotes around an argument. Inside the quotes only
    // four of them need a backslash as well.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
    std::string out = quote ? "\"" : "";
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        // A percent sign starts a field code in an Exec value, so one in the path is doubled,
        // whether quoted or not.
        out += c == '%' ? "%%" : std::string(1, c);
    }
    return quote ? out + '"' : out;
}

// The string-value escapes, which a reader undoes before the quoting.
std::string EscapeStringValue(std::string_view value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Builds the whole entry anew. Of an older file nothing survives except what the caller puts into
// types.
std::string DesktopEntryText(const std::string& program, const std::vector<std::string>& types)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Brindlemark 4\n"
                       "Exec=" + DesktopExecValue(program) + "\n"
                       "Terminal=false\n"
                       "Categories=Development;WebDevelopment;\n";
    if (!types.empty())
        text += "MimeType=" + Join(types, ";", true) + "\n";
    return text;
}

// The lines of a text, each with its own line end.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Keeping the line end in each piece means that joining the pieces gives the text back
        // byte for byte, with mixed line ends and a missing last one preserved.
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string LineBody(const std::string& line)
{
    std::string body = line;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    return body;
}

bool IsGroupHeader(const std::string& line)
{
    const std::string body = Trim(LineBody(line));
    return body.size() >= 2 && body.front() == '[' && body.back() == ']';
}

bool IsGroup(const std::string& line, std::string_view name)
{
    return IsGroupHeader(line) && Trim(LineBody(line)) == "[" + std::string(name) + "]";
}

// The key of a "key=value" line, trimmed; empty for other lines.
std::string KeyOf(const std::string& line)
{
    const std::string body = LineBody(line);
    const size_t eq = body.find('=');
    // Comment lines are excluded even when they hold a "=", so a commented-out association is
    // neither changed nor taken for a present one.
    if (eq == std::string::npos || Trim(body).starts_with('#'))
        return {};
    return Trim(std::string_view(body).substr(0, eq));
}

std::string ValueOf(const std::string& line)
{
    const std::string body = LineBody(line);
    // Meant for lines where KeyOf has found a key, which guarantees the "=".
    return body.substr(body.find('=') + 1);
}

std::vector<std::string> DesktopEntryTypes(std::string_view entry)
{
    bool inEntry = false;
    for (const std::string& line : SplitLines(entry)) {
        // Each header switches the state, so a MimeType key in another group of the file is not
        // picked up.
        if (IsGroupHeader(line))
            inEntry = IsGroup(line, "Desktop Entry");
        else if (inEntry && KeyOf(line) == "MimeType")
            return SplitList(ValueOf(line));
    }
    return {};
}

// ---- mimeapps.list ----

void EndLastLine(std::vector<std::string>& lines)
{
    if (!lines.empty() && !lines.back().ends_with('\n'))
        lines.back() += '\n';
}

// A type's line: desktopId first, the others as they were.
std::string AssociationLine(const std::string& line, const std::string& type, std::string_view desktopId)
{
    std::vector<std::string> apps = SplitList(ValueOf(line));
    // With the id already in front the line is returned untouched, spacing included, so that a
    // repeated registration leaves the file's bytes alone.
    if (!apps.empty() && apps.front() == desktopId)
        return line;
    // Removed before it is put in front, so the id stands once: with b.desktop,
    // "text/html=a.desktop;b.desktop;" becomes "text/html=b.desktop;a.desktop;".
    std::erase(apps, std::string(desktopId));
    apps.insert(apps.begin(), std::string(desktopId));
    // What LineBody cut off is the line's own end, so a CRLF file keeps its CRLF.
    const std::string end = line.substr(LineBody(line).size());
    return type + "=" + Join(apps, ";", true) + (end.empty() ? "\n" : end);
}

// Puts desktopId first for each type in one group and leaves the group's other lines in place. The
// types must be free of duplicates, or a newly made group would hold a key twice.
void MergeGroup(std::vector<std::string>& lines, std::string_view group, const std::vector<std::string>& types,
                std::string_view desktopId)
{
    const auto header = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return IsGroup(l, group); });
    if (header == lines.end()) {
        // The last line must be closed first, or the new header would be glued to its end.
        EndLastLine(lines);
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back("\n");
        lines.push_back("[" + std::string(group) + "]\n");
        for (const std::string& type : types)
            lines.push_back(type + "=" + std::string(desktopId) + ";\n");
        return;
    }
    // An index and not an iterator, since the inserts below invalidate iterators. Lines are
    // inserted at or behind it, so it stays right for every type.
    size_t first = size_t(header - lines.begin()) + 1;
    for (const std::string& type : types) {
        size_t last = first; // behind the group's last key line
        bool found = false;
        // The scan goes on after a match, so a key that occurs twice in the group is updated in
        // both places. It stops at the next header, because the same key in another group means
        // something else.
        for (size_t i = first; i < lines.size() && !IsGroupHeader(lines[i]); ++i) {
            const std::string key = KeyOf(lines[i]);
            if (key.empty())
                continue;
            last = i + 1;
            if (SameTextAscii(key, type)) {
                lines[i] = AssociationLine(lines[i], type, desktopId);
                found = true;
            }
        }
        if (!found) {
            // The line before the insertion may be the file's last and unterminated, even the
            // header itself.
            if (last > 0 && !lines[last - 1].ends_with('\n'))
                lines[last - 1] += '\n';
            // Inserted behind the last key line and not at the group's end, so blank lines before
            // the next header stay where they are. A group without keys gets the line right under
            // its header.
            lines.insert(lines.begin() + ptrdiff_t(last), type + "=" + std::string(desktopId) + ";\n");
        }
    }
}

// ---- files ----

struct TWriter {
    // Borrowed from RegisterFileTypes, which must keep the report alive as long as the writer.
    TRegistrationReport& report;

    void Fail(std::string text) { report.Failures.push_back(std::move(text)); }

    // False when the file exists and cannot be read, so that it is not overwritten.
    bool ReadExisting(const std::string& path, std::string& content)
    {
        content.clear();
        std::error_code ec;
        if (!fs::exists(path, ec))
            return true; // a dangling link too: the write makes its target
        try {
            content = ReadWholeFile(path, kMaxListSize);
            return true;
        } catch (const std::exception& e) {
            Fail(e.what());
            return false;
        }
    }

    // True means the file now holds these bytes, whether written or already there. Comparing first
    // leaves an unchanged file and its time stamp alone.
    bool WriteIfChanged(const std::string& path, const std::string& bytes)
    {
        const fs::path folder = fs::path(path).parent_path();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            Fail(Translator().TranslateFmt("Cannot create folder \"%s\". %s", {folder.string(), ec.message()}));
            return false;
        }
        try {
            if (fs::is_regular_file(path, ec) && ReadWholeFile(path, kMaxListSize) == bytes)
                return true;
        } catch (const std::exception&) {
            // Unreadable: written anew below.
        }
        try {
            WriteFileAtomically(path, bytes);
            return true;
        } catch (const std::exception& e) {
            Fail(e.what());
            return false;
        }
    }

    // Runs one refresh tool on a folder and waits for it. Every way it can go wrong ends as a
    // failure text; files already written stay.
    void RunTool(const char* tool, const std::string& folder, const std::string& dataHome)
    {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (program.isEmpty()) {
            Fail(Translator().TranslateFmt("%s was not found.", {tool}));
            return;
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool has to look at the same data folder the files were written to, which may differ
        // from the one in the program's own environment.
        env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(QByteArray::fromStdString(dataHome)));
        process.setProcessEnvironment(env);
        // Ordinary output is thrown away; the error output stays readable for the reason given
        // below.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, {QFile::decodeName(QByteArray::fromStdString(folder))});
        if (!process.waitForStarted(kToolWait)) {
            Fail(Translator().TranslateFmt("%s could not be started: %s", {tool, QStringToBytes(process.errorString())}));
            return;
        }
        if (!process.waitForFinished(kToolWait)) {
            process.kill();
            // The process is waited for after the kill, so that the QProcess is not destroyed
            // while its child still runs.
            process.waitForFinished();
            Fail(Translator().TranslateFmt("%s did not finish.", {tool}));
            return;
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return;
        std::string reason = Trim(process.readAllStandardError().toStdString());
        // Only the first line goes into the report; a tool that printed nothing is described by
        // its exit code.
        if (const size_t eol = reason.find('\n'); eol != std::string::npos)
            reason.resize(eol);
        if (reason.empty())
            reason = Translator().TranslateFmt("exit code %d", {process.exitCode()});
        Fail(Translator().TranslateFmt("%s failed: %s", {tool, reason}));
    }
};

// The picture of an icon file nearest in size to size pixels, centred on a square of that size.
QImage IconPicture(const std::string& file, int size)
{
    const QImage best = NearestIcon(file, size);
    // A null picture is passed on for the caller to report, and one of the right size needs no
    // redrawing.
    if (best.isNull() || best.size() == QSize(size, size))
        return best;
    const QImage scaled = best.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the margins must be cleared. A 64 x 32 picture scales
    // to 48 x 24 and is drawn at (0, 12), with 12 transparent rows above and below.
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return square;
}

// ---- the plan ----

struct TTypedExtension {
    std::string Extension;
    std::string Type;
};

struct TProfilePlan {
    // Points into the profile list given to RegisterFileTypes, which therefore must outlive the
    // plans.
    const TFileTypeProfile* Profile = nullptr;
    std::string OwnType;
    std::vector<TTypedExtension> Known; // keep the type the database gives them
    std::vector<TTypedExtension> Own;   // get OwnType
};

// Gives every profile a plan, even if no extension is left for it. An extension belongs to the
// first profile that lists it; later ones lose it without a message.
std::vector<TProfilePlan> PlanProfiles(const std::vector<TFileTypeProfile>& profiles, TWriter& writer)
{
    std::vector<std::string> claimed;
    std::vector<TProfilePlan> plans;
    for (const TFileTypeProfile& profile : profiles) {
        TProfilePlan plan;
        plan.Profile = &profile;
        plan.OwnType = "text/x-" + ProgIdOf(profile.Name);
        for (const std::string& listed : profile.Extensions) {
            // Lower case is needed before the comparison, so that ".PHP" and ".php" count as the
            // same extension.
            const std::string ext = LowerCaseAscii(Trim(listed));
            if (ext.empty() || std::find(claimed.begin(), claimed.end(), ext) != claimed.end())
                continue;
            if (const std::string fault = ExtensionFault(ext); !fault.empty()) {
                writer.Fail(Translator().TranslateFmt("Extension \"%s\" of %s: %s", {ext, profile.Name, fault}));
                // A faulty extension is not claimed, so each profile that lists it gets its own
                // failure line.
                continue;
            }
            claimed.push_back(ext);
            // A type the database already has is kept, so that other programs' associations for
            // the extension go on working; the profile's own type is the fallback.
            if (std::string known = KnownMimeType(ext); !known.empty())
                plan.Known.push_back({ext, std::move(known)});
            else
                plan.Own.push_back({ext, plan.OwnType});
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The profile's icon as the type's hicolor icon; its name, or empty without one.
std::string WriteTypeIcon(const TProfilePlan& plan, const TRegistrationPlaces& places, TWriter& writer)
{
    const std::string& file = plan.Profile->IconFile;
    std::error_code ec;
    // A profile without an icon file is no failure: the type is registered without an icon. A file
    // that exists but cannot be turned into a PNG is reported below.
    if (file.empty() || !fs::is_regular_file(file, ec))
        return {};
    const QImage picture = IconPicture(file, kIconSize);
    QByteArray png;
    QBuffer buffer(&png);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        writer.Fail(Translator().TranslateFmt("The icon \"%s\" is no picture.", {file}));
        return {};
    }
    std::string name = plan.OwnType;
    // Icon names cannot hold the slash of a type, so "text/x-brindlemark.phpfile" becomes
    // "text-x-brindlemark.phpfile".
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string size = std::to_string(kIconSize);
    const std::string path = places.DataHome + "/icons/hicolor/" + size + "x" + size + "/mimetypes/" + name + ".png";
    // The name is returned only once the file is in place, so PackageText never refers to an icon
    // that could not be written.
    return writer.WriteIfChanged(path, png.toStdString()) ? name : std::string();
}

// The own type can go in unescaped, because ProgIdOf leaves only lower-case letters, digits, dots,
// hyphens and underscores. Profile names and extensions are free text and pass through XmlText.
// Being a subclass of text/plain keeps the files open to plain text editors.
std::string PackageText(const TProfilePlan& plan, const std::string& icon)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"" + plan.OwnType + "\">\n"
                       "    <comment>" + XmlText("Brindlemark " + plan.Profile->Name + " file") + "</comment>\n"
                       "    <sub-class-of type=\"text/plain\"/>\n";
    if (!icon.empty())
        text += "    <icon name=\"" + icon + "\"/>\n";
    for (const TTypedExtension& own : plan.Own)
        text += "    <glob pattern=\"" + XmlText("*" + own.Extension) + "\"/>\n";
    return text + "  </mime-type>\n</mime-info>\n";
}

std::string RegisteredLine(const TProfilePlan& plan)
{
    std::vector<std::string> parts;
    for (const auto* list : {&plan.Known, &plan.Own})
        for (const TTypedExtension& e : *list)
            parts.push_back(e.Extension + " (" + e.Type + ")");
    // Gives for example "PHP: .php (application/x-php), .inc (text/x-brindlemark.phpfile)"; a plan
    // with no extension left gives an empty text, which the caller skips.
    return parts.empty() ? std::string() : plan.Profile->Name + ": " + Join(parts, ", ", false);
}

} // namespace

TRegistrationPlaces TRegistrationPlaces::Current()
{
    TRegistrationPlaces places;
    places.DataHome = FileName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    places.ConfigHome = FileName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    places.ProgramFile = FileName(QCoreApplication::applicationFilePath());
    return places;
}

// Makes a name fit for a file name and a MIME type: blanks are dropped, letters lowered, other
// bytes written as "_" and two hex digits. "C++" becomes "brindlemark.c_2b_2bfile". The underscore
// is escaped too, so a literal one cannot be mistaken for an escape.
std::string ProgIdOf(std::string_view profileName)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "brindlemark.";
    for (char c : LowerCaseAscii(profileName)) {
        const auto b = (unsigned char)c;
        if (c == ' ')
            continue;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            id += c;
        else
            id += {'_', kHex[b >> 4], kHex[b & 15]};
    }
    return id + "file";
}

std::string DesktopExecValue(std::string_view program)
{
    // Quoting comes first and escaping second, as a reader undoes them in reverse: /opt/a$b is
    // quoted to "/opt/a\$b" and stored as "/opt/a\\$b" %F. The field code for the files stays
    // outside the quotes, where it is expanded.
    return EscapeStringValue(QuoteExecArgument(program) + " %F");
}

// An empty answer means the extension can be used. It ends up in a glob pattern, where a wildcard
// or bracket would match other files; the UTF-8 check comes first because KnownMimeType decodes it
// as such.
std::string ExtensionFault(std::string_view extension)
{
    if (!IsValidUtf8(extension))
        return Translator().Translate("an extension must be UTF-8 text");
    if (extension.find_first_of("*?[]/ ") != std::string_view::npos || HasControl(extension))
        return Translator().Translate("an extension may hold no wildcard, slash, blank or control character");
    return {};
}

std::string KnownMimeType(std::string_view extension)
{
    const QMimeDatabase db;
    // The database matches file names, so the extension gets a one-letter stem: ".php" is looked
    // up as "x.php".
    const QString name = QStringLiteral("x") + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    for (const QMimeType& type : db.mimeTypesForFileName(name))
        if (!type.name().startsWith(QLatin1String(kOwnTypePrefix)))
            return type.name().toStdString();
    return {};
}

std::string MergeMimeApps(std::string_view list, const std::vector<std::string>& types, std::string_view desktopId)
{
    std::vector<std::string> unique;
    // Duplicates are removed once here, as MergeGroup relies on it for both groups.
    for (const std::string& type : types)
        AddUnique(unique, type);
    std::vector<std::string> lines = SplitLines(list);
    MergeGroup(lines, "Default Applications", unique, desktopId);
    MergeGroup(lines, "Added Associations", unique, desktopId);
    return Join(lines, "", false);
}

TRegistrationReport RegisterFileTypes(const std::vector<TFileTypeProfile>& profiles, const TRegistrationPlaces& places)
{
    TRegistrationReport report;
    TWriter writer{report};
    const std::string& program = places.ProgramFile;
    // The path must be absolute, since the desktop starts the program from another folder, and
    // must be text that fits on one line of the entry. Nothing has been written yet when this
    // fails.
    if (!program.starts_with('/') || !IsValidUtf8(program) || HasControl(program)) {
        writer.Fail(Translator().TranslateFmt("The program's path \"%s\" cannot stand in a desktop entry.", {program}));
        return report;
    }
    // An empty or relative folder would put the files under the current directory.
    if (!places.DataHome.starts_with('/') || !places.ConfigHome.starts_with('/')) {
        writer.Fail(Translator().Translate("The user's data and configuration folders are unknown."));
        return report;
    }
    std::vector<TProfilePlan> plans = PlanProfiles(profiles, writer);
    std::vector<std::string> types;
    for (TProfilePlan& plan : plans) {
        // A profile whose extensions are all known needs no package and no icon.
        if (!plan.Own.empty()) {
            const std::string icon = WriteTypeIcon(plan, places, writer);
            const std::string package = places.DataHome + "/mime/packages/" + ProgIdOf(plan.Profile->Name) + ".xml";
            if (writer.WriteIfChanged(package, PackageText(plan, icon)))
                AddUnique(types, plan.OwnType);
            else
                plan.Own.clear();
        }
        for (const TTypedExtension& known : plan.Known)
            AddUnique(types, known.Type);
    }
    // Nothing to associate, so the desktop entry and the user's list stay untouched and no tool
    // runs.
    if (types.empty())
        return report;

    const std::string entryPath = places.DataHome + "/applications/" + kDesktopEntryName;
    std::string old;
    bool associated = false;
    if (writer.ReadExisting(entryPath, old)) {
        // Types from the existing entry are carried over, so registering a few profiles today does
        // not undo those registered before.
        std::vector<std::string> entryTypes = DesktopEntryTypes(old);
        for (const std::string& type : types)
            AddUnique(entryTypes, type);
        const std::string appsPath = places.ConfigHome + "/mimeapps.list";
        // The order is part of the rule: the associations name the desktop entry, so they are
        // written only once it is in place. A list that exists but cannot be read ends the chain
        // before it would be overwritten.
        associated = writer.WriteIfChanged(entryPath, DesktopEntryText(program, entryTypes)) &&
                     writer.ReadExisting(appsPath, old) &&
                     writer.WriteIfChanged(appsPath, MergeMimeApps(old, types, kDesktopEntryName));
    }
    // Profiles are listed as registered only when the whole chain went through; otherwise the
    // report holds just the failures.
    if (associated)
        for (const TProfilePlan& plan : plans)
            if (std::string line = RegisteredLine(plan); !line.empty())
                report.Registered.push_back(std::move(line));

    // The tools run even when the association failed, because packages written above still have to
    // enter the database. A folder that does not exist is skipped, which spares a needless failure
    // line.
    std::error_code ec;
    if (fs::is_directory(places.DataHome + "/mime/packages", ec))
        writer.RunTool("update-mime-database", places.DataHome + "/mime", places.DataHome);
    if (fs::is_directory(places.DataHome + "/applications", ec))
        writer.RunTool("update-desktop-database", places.DataHome + "/applications", places.DataHome);
    return report;
}
