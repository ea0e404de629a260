// The scheme component's stored forms: compiled tables, the style string and the registry values.
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/registry_store.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/style_string.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/compiled_tables.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/dialog_service.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"

// Errors come back with the component's name in front, so a failure can be traced to its scheme;
// exceptions not derived from Exception pass through unchanged.
void TQuillopaneParser::SaveToStream(TStream& stream)
{
    try {
        WriteSchemeTables(stream, *settings_, *keywords_, tables_);
    } catch (const Exception& e) {
        throw Exception(Format("%s: %s", Name.c_str(), e.what()));
    }
}

void TQuillopaneParser::LoadFromStream(TStream& stream)
{
    const uint16_t version = StreamReadWord(stream);
    // The test is against the oldest readable version, while the message names the current one.
    // Refused data leaves the scheme as it was, with only the version word read from the stream.
    if (version < kOldestSchemeTablesVersion) {
        const std::string message =
            Format("%s: The stored data was saved by a different version of TQuillopaneParser\n"
                   "The script must be recompiled to update it\n"
                   "Expected version was %d read version was %d",
                   Name.c_str(), int(kSchemeTablesVersion), int(version));
        // During loading the refusal is thrown to the caller; otherwise the event handler, or a
        // dialog when there is none, reports it and the call returns normally.
        if (ComponentState & csLoading)
            throw EQuillopaneParserError(message);
        if (OnParserVersionError)
            OnParserVersionError(*this, version, kSchemeTablesVersion);
        else
            Dialogs().MessageDlg(message, mtInformation, Btn(mbOK), 0);
        return;
    }
    // Read into fresh objects; the scheme changes only once everything has been read.
    TQP_Settings settings;
    auto keywords = std::make_unique<TSyntaxKeywords>();
    TSchemeTables tables;
    try {
        ReadSchemeTables(stream, version, settings, *keywords, tables);
    } catch (const Exception& e) {
        throw Exception(Format("%s: %s", Name.c_str(), e.what()));
    }
    // Clear has to come before the three replacements, or it would wipe what was just read.
    // settings_ keeps its object and trades contents, whereas keywords_ becomes another object, so
    // pointers into the old table must not be kept.
    Clear();
    settings_->SwapContents(settings);
    keywords_ = std::move(keywords);
    tables_ = std::move(tables);
    TablesChanged();
}

std::string TQuillopaneParser::GetStyleString() const
{
    // The :: picks the free function; the bare name would find this member.
    return ::GetStyleString(*settings_);
}

void TQuillopaneParser::SetStyleString(const std::string& text)
{
    // A string that fails part-way leaves the settings as they were before it.
    TMemoryStream before;
    settings_->SaveToStream(before);
    try {
        ApplyStyleString(*settings_, text);
    } catch (...) {
        // Saving left the position behind the snapshot, so it is rewound before reading.
        before.SetPosition(0);
        settings_->LoadFromStream(before);
        throw;
    }
    RefreshEditors();
}

void TQuillopaneParser::SaveToRegistry()
{
    if (!UseRegistry || RegistryKey.empty())
        throw EQuillopane("Registry interface disabled in: " + Name);
    const std::string& language = settings_->LanguageName();
    // The key data is serialised before the first registry write, so a failure there leaves both
    // values untouched.
    TMemoryStream keys;
    StreamWriteShortString(keys, "Tovrak6:");
    settings_->KeyController().SaveToStream(keys);
    Registry().WriteString(RegistryKey, "Highlighting - " + language, GetStyleString());
    Registry().WriteBinary(RegistryKey, "Key Assignments - " + language, keys.DataString());
}
