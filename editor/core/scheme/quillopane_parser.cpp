/*
 * Sets up, empties and copies a highlighting scheme and keeps its links to the editors that show
 * it. Attaching records an editor here, in the settings and in the editor's own notification list,
 * and detaching undoes all three. Clear and TablesChanged bump a shared generation number whenever
 * the tables change, so that look-ups prepared from the old ones can be told apart. Assign builds
 * on both: it empties the scheme, copies, renumbers the groups, then announces the new tables.
 */
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "platform/strutil.h"
#include <algorithm>

TQuillopaneParser::TQuillopaneParser()
    : settings_(std::make_unique<TQP_Settings>()), keywords_(std::make_unique<TSyntaxKeywords>())
{
    // Clear leaves this array alone, so a recogniser the host replaces survives a recompile.
    for (int32_t i = 0; i < kRecogniserCount; ++i)
        Recognisers[i] = BuiltInRecogniser(i);
    Clear();
}

TQuillopaneParser::~TQuillopaneParser()
{
    // From here on Notification only forgets the current editor; the loop below does the
    // unlinking.
    ComponentState |= csDestroying;
    // Editors that hold this scheme hear of its end; none keeps a pointer to it.
    const std::vector<TQuillopaneView*> editors = std::move(editors_);
    // A DetachEditor call made from SchemeFreed then finds nothing to remove.
    editors_.clear();
    for (TQuillopaneView* editor : editors) {
        editor->RemoveFreeNotification(this);
        RemoveSettingsUser(editor);
        editor->SchemeFreed(this);
    }
}

void TQuillopaneParser::Clear()
{
    tables_.Clear();
    keywords_ = std::make_unique<TSyntaxKeywords>();
    stack_.Clear();
    label_.clear();
    settings_->Reset();
    ++generation_;
    inContainer_ = false;
    pendingContainer_ = false;
    triggerPending_ = false;
    containerEnd_ = 0;
    // The current states live in the keyword table, so this must follow its replacement above.
    keywords_->CurrentStates = TStateSet{0};
    SelectTokenTable();
}

void TQuillopaneParser::Assign(const TCustomQuillopaneParser& source)
{
    const auto* other = dynamic_cast<const TQuillopaneParser*>(&source);
    if (!other)
        throw EQuillopane(Format("Cannot assign a %s to %s", source.ClassName(), ClassName()));
    // Clear would otherwise empty the very tables about to be copied.
    if (other == this)
        return;
    Clear();
    tables_ = other->tables_;
    settings_->Assign(*other->settings_);
    keywords_->Assign(*other->keywords_);
    // The records name groups of the source's registry: register each here and take the id it gets.
    const TQP_CharGroupManager& groups = other->keywords_->Groups();
    // Indexed by the source's id: if its group 2 is registered here as 5, ids[2] is 5.
    std::vector<uint16_t> ids(size_t(groups.Count()));
    for (int id = 0; id < groups.Count(); ++id)
        ids[size_t(id)] = uint16_t(keywords_->AddGroup(groups.Get(id)));
    tables_.RemapGroups(ids);
    TablesChanged();
}

void TQuillopaneParser::TablesChanged()
{
    ++generation_;
    // A scan under way loses its states here.
    keywords_->CurrentStates = tables_.StartSet;
    SelectTokenTable();
    CopyStatesToExtraTables();
}

// The settings know the editors that paint with them, for their style fonts.
void TQuillopaneParser::AddSettingsUser(TQuillopaneView* editor) { settings_->AddUser(editor); }
void TQuillopaneParser::RemoveSettingsUser(TQuillopaneView* editor) { settings_->RemoveUser(editor); }

// Does not look for duplicates; the caller must know the editor is not attached yet.
void TQuillopaneParser::AttachKnown(TQuillopaneView* editor)
{
    editors_.push_back(editor);
    AddSettingsUser(editor);
    // Both ways, so that neither side keeps a pointer to the other once it is gone.
    editor->FreeNotification(this);
}

void TQuillopaneParser::AttachEditor(TQuillopaneView* editor)
{
    if (!editor || std::find(editors_.begin(), editors_.end(), editor) != editors_.end())
        return;
    AttachKnown(editor);
}

void TQuillopaneParser::DetachEditor(TQuillopaneView* editor)
{
    auto it = std::find(editors_.begin(), editors_.end(), editor);
    if (it == editors_.end())
        return;
    editors_.erase(it);
    RemoveSettingsUser(editor);
    editor->RemoveFreeNotification(this);
    if (currentEditor_ == editor)
        currentEditor_ = nullptr;
}

// Unlike DetachEditor, leaves the editor's notification list alone, since that editor is going
// away.
void TQuillopaneParser::Notification(TQuillopaneView* editor)
{
    if (currentEditor_ == editor)
        currentEditor_ = nullptr;
    if (ComponentState & csDestroying)
        return;
    auto it = std::find(editors_.begin(), editors_.end(), editor);
    if (it == editors_.end())
        return;
    editors_.erase(it);
    RemoveSettingsUser(editor);
}

void TQuillopaneParser::RefreshEditors()
{
    if ((ComponentState & csLoading) || editors_.empty())
        return;
    // An editor may detach while it re-applies the scheme: walk a copy.
    const std::vector<TQuillopaneView*> editors = editors_;
    for (TQuillopaneView* editor : editors) {
        // If refreshing A detaches B, B is still in the copy but is skipped here.
        if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
            continue;
        try {
            editor->ReapplyScheme();
        } catch (const Exception&) {
        }
    }
}

// Unlike RefreshEditors, this also runs while loading, and an exception ends the loop and reaches
// the caller.
void TQuillopaneParser::RelayoutEditors()
{
    const std::vector<TQuillopaneView*> editors = editors_;
    for (TQuillopaneView* editor : editors)
        if (std::find(editors_.begin(), editors_.end(), editor) != editors_.end())
            editor->Relayout();
}

// The result tells whether a handler was called, not whether it changed anything.
bool TQuillopaneParser::ModifyProperties()
{
    if (OnModifyProperties) {
        OnModifyProperties(*this);
        return true;
    }
    return false;
}
