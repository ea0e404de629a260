/*
 * Asks whether to register the ticked file types, has RegisterFileTypes do it and shows its report
 * as one box.
 */
#include "file_type_commands.h"
#include "platform/dialog_service.h"
#include "settings/file_profiles.h"
#include "settings/phrase_lookup.h"

// Failures follow the registered lines after a blank line, and their heading appears only when
// there are some.
std::string RegistrationReportText(const TRegistrationReport& report)
{
    std::string text = report.Registered.empty() ? Translator().Translate("Nothing was registered.")
                                                 : Translator().Translate("Registered:");
    for (const std::string& line : report.Registered)
        text += "\n" + line;
    if (!report.Failures.empty()) {
        text += "\n\n" + Translator().Translate("Not done:");
        for (const std::string& line : report.Failures)
            text += "\n" + line;
    }
    return text;
}

TRegistrationReport RegisterTickedFileTypes(const std::vector<const TFileProfile*>& ticked, const std::string& libraryDir,
                                            const TRegistrationPlaces& places)
{
    if (Dialogs().MessageDlg("Register selected filetypes?", mtConfirmation, Btn(mbYes) | Btn(mbNo), 0) != mrYes)
        return {};
    std::string syntaxDir = libraryDir;
    // The slash is added only to a folder that lacks one; an empty folder gives the relative
    // "syntax/".
    if (!syntaxDir.empty() && !syntaxDir.ends_with('/'))
        syntaxDir += '/';
    syntaxDir += "syntax/";
    std::vector<TFileTypeProfile> profiles;
    // The list's order matters: when two profiles claim the same extension, the first one gets it.
    // An empty icon name stays empty, as a bare folder would otherwise pass for an icon file.
    for (const TFileProfile* profile : ticked)
        profiles.push_back({profile->Name, profile->Extensions,
                            profile->IconFile.empty() ? std::string() : syntaxDir + profile->IconFile});
    const TRegistrationReport report = RegisterFileTypes(profiles, places);
    Dialogs().MessageDlg(RegistrationReportText(report), report.Failures.empty() ? mtInformation : mtWarning,
                         Btn(mbOK), 0);
    return report;
}
