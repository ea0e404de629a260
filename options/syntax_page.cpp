// The "Syntax" page of the options dialog: scheme styles edited on a private copy of the scheme list, with
// a read-only sample, and the colour themes.
#include "color_button.h"
#include "opt_editor_form.h"
#include "options/base/syntax_files.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/phrase_lookup.h"
#include "settings/syntax_collection.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace syntaxpage {

// Gives an empty string when there is nothing but blanks. Otherwise both searches succeed: for "
// ab " first is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are kept.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Folds the letters A to Z and no others, so the result does not hang on the locale, and bytes of
// non-ASCII characters must match exactly. "PHP.xml" equals "php.xml". Folding keeps the length,
// which is why sizes can be compared first.
bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

constexpr int kMaxElements = 199;
// In pixels for each axis, compared with "less than": a press 5 away is still the same spot, one 6
// away is not.
constexpr int kPressDistance = 6;

} // namespace syntaxpage

using namespace syntaxpage;

// Creates the widgets and wires their signals; the data comes later, with LoadSyntaxPage. The page
// has no parent yet, so the caller has to place it. Most signals used here also fire when code
// fills a control, and busy_ is how the handlers tell that from the user's own change.
QWidget* TOptEditorForm::BuildSyntaxPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    cbx_syntaxstyles = new QComboBox(page);
    cbx_syntaxstyles->setObjectName(QStringLiteral("cbx_syntaxstyles"));
    auto* styleLabel = new QLabel(QStringLiteral("Cu&rrent language style"), page);
    styleLabel->setObjectName(QStringLiteral("lbl_syntaxstyles"));
    styleLabel->setBuddy(cbx_syntaxstyles);
    top->addRow(styleLabel, cbx_syntaxstyles);
    cbx_syntaxthemes = new QComboBox(page);
    cbx_syntaxthemes->setObjectName(QStringLiteral("cbx_syntaxthemes"));
    cbx_syntaxthemes->setEditable(true);
    // A typed title stays plain text in the box until btn_theme_saveClick makes a theme of it.
    cbx_syntaxthemes->setInsertPolicy(QComboBox::NoInsert);
    btn_theme_save = new QPushButton(QStringLiteral("Sa&ve"), page);
    btn_theme_save->setObjectName(QStringLiteral("btn_theme_save"));
    btn_theme_delete = new QPushButton(QStringLiteral("De&lete"), page);
    btn_theme_delete->setObjectName(QStringLiteral("btn_theme_delete"));
    for (QPushButton* b : {btn_theme_save, btn_theme_delete})
        b->setAutoDefault(false);
    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(cbx_syntaxthemes, 1);
    themeRow->addWidget(btn_theme_save);
    themeRow->addWidget(btn_theme_delete);
    auto* themeLabel = new QLabel(QStringLiteral("&Theme"), page);
    themeLabel->setObjectName(QStringLiteral("lbl_syntaxthemes"));
    themeLabel->setBuddy(cbx_syntaxthemes);
    top->addRow(themeLabel, themeRow);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* elements = new QVBoxLayout;
    auto* elementsLabel = new QLabel(QStringLiteral("Ele&ments"), page);
    elementsLabel->setObjectName(QStringLiteral("lbl_synelements"));
    lb_synelements = new QListWidget(page);
    lb_synelements->setObjectName(QStringLiteral("lb_synelements"));
    elementsLabel->setBuddy(lb_synelements);
    elements->addWidget(elementsLabel);
    elements->addWidget(lb_synelements);
    middle->addLayout(elements, 1);

    auto* style = new QGridLayout;
    btn_fgcolor = new TColorButton(page);
    btn_fgcolor->setObjectName(QStringLiteral("btn_fgcolor"));
    btn_fgcolor->setText(QStringLiteral("Foreground"));
    btn_bgcolor = new TColorButton(page);
    btn_bgcolor->setObjectName(QStringLiteral("btn_bgcolor"));
    btn_bgcolor->setText(QStringLiteral("Background"));
    cb_s_fgcolordefault = new QCheckBox(QStringLiteral("D&efault"), page);
    cb_s_fgcolordefault->setObjectName(QStringLiteral("cb_s_fgcolordefault"));
    cb_s_bgcolordefault = new QCheckBox(QStringLiteral("&Default"), page);
    cb_s_bgcolordefault->setObjectName(QStringLiteral("cb_s_bgcolordefault"));
    cb_s_bold = new QCheckBox(QStringLiteral("B&old"), page);
    cb_s_bold->setObjectName(QStringLiteral("cb_s_bold"));
    cb_s_italic = new QCheckBox(QStringLiteral("It&alic"), page);
    cb_s_italic->setObjectName(QStringLiteral("cb_s_italic"));
    cb_s_underline = new QCheckBox(QStringLiteral("&Underlined"), page);
    cb_s_underline->setObjectName(QStringLiteral("cb_s_underline"));
    style->addWidget(btn_fgcolor, 0, 0);
    style->addWidget(cb_s_fgcolordefault, 0, 1);
    style->addWidget(btn_bgcolor, 1, 0);
    style->addWidget(cb_s_bgcolordefault, 1, 1);
    style->addWidget(cb_s_bold, 2, 0);
    style->addWidget(cb_s_italic, 3, 0);
    style->addWidget(cb_s_underline, 4, 0);
    style->setRowStretch(5, 1);
    middle->addLayout(style);
    layout->addLayout(middle);

    SampleMemo = new TQuillopane(page);
    SampleMemo->setObjectName(QStringLiteral("SampleMemo"));
    SampleMemo->SetReadOnly(true);
    SampleMemo->setMinimumHeight(140);
    // The viewport, not the editor widget around it, receives the mouse presses, so the filter
    // sits there.
    SampleMemo->viewport()->installEventFilter(this);
    layout->addWidget(SampleMemo, 1);

    connect(cbx_syntaxstyles, &QComboBox::currentIndexChanged, this, [this] {
        if (!busy_)
            cbx_syntaxstylesChange();
    });
    connect(cbx_syntaxthemes, &QComboBox::currentIndexChanged, this, [this] { cbx_syntaxthemesChange(); });
    // lb_synelementsClick expects busy_ to be raised by its caller and lowers it itself at the
    // end.
    connect(lb_synelements, &QListWidget::currentRowChanged, this, [this] {
        if (!busy_) {
            busy_ = true;
            lb_synelementsClick();
        }
    });
    // The number tells the shared handler which box was switched: 1 bold, 2 italic, 3 underlined.
    // It is not the style bit itself.
    connect(cb_s_bold, &QCheckBox::toggled, this, [this] { cb_s_boldClick(1); });
    connect(cb_s_italic, &QCheckBox::toggled, this, [this] { cb_s_boldClick(2); });
    connect(cb_s_underline, &QCheckBox::toggled, this, [this] { cb_s_boldClick(3); });
    // Here 1 stands for the foreground box and 0 for the background box.
    connect(cb_s_fgcolordefault, &QCheckBox::toggled, this, [this] { cb_s_fgcolordefaultClick(1); });
    connect(cb_s_bgcolordefault, &QCheckBox::toggled, this, [this] { cb_s_fgcolordefaultClick(0); });
    btn_fgcolor->OnColorChange = [this](TColorButton&) { btn_fgcolorColorChange(); };
    btn_bgcolor->OnColorChange = [this](TColorButton&) { btn_fgcolorColorChange(); };
    connect(btn_theme_save, &QPushButton::clicked, this, [this] { btn_theme_saveClick(); });
    connect(btn_theme_delete, &QPushButton::clicked, this, [this] { btn_theme_deleteClick(); });
    return page;
}

std::string TOptEditorForm::SyntaxDir() const { return host_.LibraryFolder() + "syntax/"; }

std::string TOptEditorForm::ThemesWritePath() const
{
    return SyntaxDataWritePath(SyntaxDir(), host_.ConfigFolder(), "themes.xml");
}

// Order matters: the file is loaded, then the hook and the display settings of the host's list are
// put on the copy, and CompileAll runs with them in place. Filling the style box comes last, as it
// needs the finished list.
void TOptEditorForm::LoadSyntaxPage()
{
    schemes_->Clear();
    const std::string file = SyntaxDataReadPath(SyntaxDir(), host_.ConfigFolder(), "syntax.xml");
    try {
        schemes_->LoadFromFile(file);
    } catch (const std::exception& e) {
        // Drops whatever was read before the error, so the page goes on with an empty list and not
        // with half of one.
        schemes_->Clear();
        Dialogs().MessageDlgFmt("\"%s\" could not be read: %s", {file, std::string(e.what())}, mtError, Btn(mbOK), 0);
    }
    schemes_->OnAddKeywords = [this](TSyntaxCollectionItem& scheme, int flag) { host_.AddKeywords(scheme, flag); };
    const TSyntaxCollection& main = host_.Schemes();
    schemes_->SetSchemeDir(main.SchemeDir());
    schemes_->SetIndentStep(main.IndentStep());
    schemes_->SetWrapColumn(main.WrapColumn());
    schemes_->SetTabStop(main.TabStop());
    schemes_->SetRightMargin(main.RightMargin());
    schemes_->SetFontCharset(main.FontCharset());
    schemes_->SetFontSize(main.FontSize());
    schemes_->SetFontName(main.FontName());
    schemes_->SetOptions(main.Options());
    schemes_->SetWordWrap(main.WordWrap());
    schemes_->SetShowControlChars(main.ShowControlChars());
    schemes_->CompileAll();

    // The rows follow the order of schemes_, and SelectedScheme uses the row as an index into it.
    // Sorting or filtering this box would break that.
    cbx_syntaxstyles->clear();
    for (int i = 0; i < schemes_->Count(); ++i)
        cbx_syntaxstyles->addItem(BytesToQString(schemes_->GetItem(i).Title));
    cbx_syntaxstyles->setCurrentIndex(schemes_->Count() ? 0 : -1);
    // Called directly, since the first addItem already makes row 0 current and setCurrentIndex(0)
    // then sends no signal. With an empty list the call clears the elements and themes.
    cbx_syntaxstylesChange();
}

// Null when no row is chosen. The pointer leads into schemes_, so it must not be kept across a
// reload of the list.
TSyntaxCollectionItem* TOptEditorForm::SelectedScheme()
{
    const int index = cbx_syntaxstyles->currentIndex();
    return index >= 0 && index < schemes_->Count() ? &schemes_->GetItem(index) : nullptr;
}

// The style number is stored with the item, because a row and its style index need not be equal.
// Without a current row the answer is -1.
int TOptEditorForm::SelectedStyle()
{
    QListWidgetItem* item = lb_synelements->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// True when a control's change must not reach the styles: code is filling the controls, or there
// is no element or no scheme to change. After a false answer SelectedScheme() can be used without
// a null test.
bool TOptEditorForm::Quiet() { return busy_ || SelectedStyle() < 0 || !SelectedScheme(); }

// Shows another scheme: its example text in the sample, its elements in the list, its themes in
// the box. The earlier busy_ is saved and put back, so the method may run inside a caller that has
// raised the flag.
void TOptEditorForm::cbx_syntaxstylesChange()
{
    const bool wasBusy = busy_;
    busy_ = true;
    lb_synelements->clear();
    TSyntaxCollectionItem* scheme = SelectedScheme();
    if (scheme) {
        // The sample gets the address of the scheme in the private copy, the same object that
        // EditStyle changes.
        SampleMemo->SetParser(1, &scheme->Scheme());
        SampleMemo->SetActiveParser(1);
        SampleMemo->Lines().SetText(scheme->Scheme().Settings().ExampleText());
        // A scheme that did not compile gets no elements, so SelectedStyle gives -1 and Quiet
        // blocks edits to it.
        if (scheme->Compiled()) {
            const TQP_Settings& settings = scheme->Scheme().Settings();
            // Elements are numbered from 1 and the first empty name ends them; kMaxElements bounds
            // the loop if none comes.
            for (int n = 1; n <= kMaxElements; ++n) {
                const TQP_EditableStyle element = settings.GetEditableStyle(n);
                if (element.Name.empty())
                    break;
                auto* item = new QListWidgetItem(BytesToQString(element.Name), lb_synelements);
                item->setData(Qt::UserRole, int(element.StyleIndex));
            }
        }
        if (lb_synelements->count()) {
            // With busy_ raised the row signal does nothing, hence the direct call after it.
            lb_synelements->setCurrentRow(0);
            lb_synelementsClick();
            // lb_synelementsClick has just lowered the flag, and it should hold until the restore
            // at the end.
            busy_ = true;
        }
    }
    FillThemes();
    busy_ = wasBusy;
}

// Reads the theme file again on each call, so the box shows what is stored and not what was last
// in memory. Titles of other schemes are left out, which makes rows and theme indexes differ.
void TOptEditorForm::FillThemes()
{
    const bool wasBusy = busy_;
    busy_ = true;
    cbx_syntaxthemes->clear();
    const std::string file = SyntaxDataReadPath(SyntaxDir(), host_.ConfigFolder(), "themes.xml");
    themes_->Clear();
    try {
        // No theme file is a normal state and gives an empty list. The error_code form keeps
        // exists() from throwing.
        if (std::error_code e; std::filesystem::exists(file, e))
            themes_->LoadFromFile(file);
    } catch (const std::exception& e) {
        themes_->Clear();
        // Saving now would replace every theme with the one saved: the file stays as it is.
        if (!themesDamaged_)
            Dialogs().MessageDlgFmt("The themes \"%s\" could not be read, so themes cannot be saved or deleted: %s",
                                    {file, std::string(e.what())}, mtError, Btn(mbOK), 0);
        // Stays set, so the message comes once although this method runs at each change of scheme,
        // and the Save and Delete handlers also test it.
        themesDamaged_ = true;
    }
    btn_theme_save->setEnabled(!themesDamaged_);
    btn_theme_delete->setEnabled(!themesDamaged_);
    TSyntaxCollectionItem* scheme = SelectedScheme();
    if (scheme) {
        int selected = -1;
        for (int i = 0; i < themes_->Count(); ++i) {
            const TSyntaxThemesCollectionItem& theme = themes_->GetItem(i);
            if (!SameTextAscii(theme.SyntaxFile, scheme->Filename))
                continue;
            // The index in themes_ travels as item data: if themes 0 and 2 belong to this scheme,
            // rows 0 and 1 carry 0 and 2.
            cbx_syntaxthemes->addItem(BytesToQString(theme.Title), i);
            if (theme.Title == scheme->ThemeTitle)
                selected = cbx_syntaxthemes->count() - 1;
        }
        // The first addItem made row 0 current. Without this line a scheme with no matching theme
        // would seem to use the first one.
        cbx_syntaxthemes->setCurrentIndex(selected);
    }
    busy_ = wasBusy;
}

// Copies the chosen element's style into the controls. Callers raise busy_ beforehand: otherwise
// the first setChecked would count as an edit, write the style back and clear the theme title. The
// flag is lowered on the way out, even when nothing was chosen.
void TOptEditorForm::lb_synelementsClick()
{
    TSyntaxCollectionItem* scheme = SelectedScheme();
    const int style = SelectedStyle();
    if (scheme && style >= 0) {
        const TQP_StyleEntry entry = scheme->Scheme().Settings().GetTokenStyle(style);
        // FontStyle is a set of bits: 5 is 4 + 1, so bold and underlined are checked and italic is
        // not.
        cb_s_bold->setChecked((entry.FontStyle & 1) != 0);
        cb_s_italic->setChecked((entry.FontStyle & 2) != 0);
        cb_s_underline->setChecked((entry.FontStyle & 4) != 0);
        btn_fgcolor->SetColor(entry.ForeColor);
        btn_bgcolor->SetColor(entry.BackColor);
        cb_s_fgcolordefault->setChecked(entry.ForeDefault);
        cb_s_bgcolordefault->setChecked(entry.BackDefault);
        // A colour that follows the default cannot be picked until its Default box is cleared.
        btn_fgcolor->setEnabled(!entry.ForeDefault);
        btn_bgcolor->setEnabled(!entry.BackDefault);
    }
    busy_ = false;
}

void TOptEditorForm::RefreshSample()
{
    // The caret is put back after the settings message, as an empty selection at the old place.
    const int32_t caret = SampleMemo->CaretPosition();
    SampleMemo->Perform(QM_SETTINGSCHANGED, 0, 0);
    SampleMemo->SetSelection(caret, caret);
    SampleMemo->viewport()->update();
}

// The one way by which the style controls change an element: it reads the entry, lets the caller
// alter it, writes it back and refreshes the sample. False means that Quiet() held and nothing was
// changed.
bool TOptEditorForm::EditStyle(const std::function<void(TQP_StyleEntry& entry)>& change)
{
    if (Quiet())
        return false;
    TSyntaxCollectionItem* scheme = SelectedScheme();
    TQP_Settings& settings = scheme->Scheme().Settings();
    const int style = SelectedStyle();
    TQP_StyleEntry entry = settings.GetTokenStyle(style);
    change(entry);
    entry.Used = true;
    settings.SetTokenStyle(style, entry);
    RefreshSample();
    // The edited styles no longer match the theme, so both the box and ThemeTitle let go of it.
    // Setting busy_ to false outright is right here, since Quiet() has shown it was false on
    // entry.
    busy_ = true;
    cbx_syntaxthemes->setCurrentIndex(-1);
    busy_ = false;
    scheme->ThemeTitle.clear();
    return true;
}

void TOptEditorForm::cb_s_boldClick(int tag)
{
    // Tag 3 becomes bit 4. Clearing underlined in a FontStyle of 5 gives 5 & ~4 = 1, so bold
    // stays.
    const uint8_t bit = tag == 1 ? 1 : tag == 2 ? 2 : 4;
    const bool on = (tag == 1 ? cb_s_bold : tag == 2 ? cb_s_italic : cb_s_underline)->isChecked();
    EditStyle([&](TQP_StyleEntry& entry) { entry.FontStyle = on ? uint8_t(entry.FontStyle | bit) : uint8_t(entry.FontStyle & ~bit); });
}

// Serves both colour buttons. A side that follows its default is skipped, so the colour stored
// beneath the default is not overwritten.
void TOptEditorForm::btn_fgcolorColorChange()
{
    EditStyle([this](TQP_StyleEntry& entry) {
        if (!entry.ForeDefault)
            entry.ForeColor = btn_fgcolor->Color();
        if (!entry.BackDefault)
            entry.BackColor = btn_bgcolor->Color();
    });
}

void TOptEditorForm::cb_s_fgcolordefaultClick(int tag)
{
    const bool on = (tag == 1 ? cb_s_fgcolordefault : cb_s_bgcolordefault)->isChecked();
    // A refusal must end the method here: it may come from a box that lb_synelementsClick is just
    // setting, and calling that again would lower busy_ while the outer call still fills controls.
    if (!EditStyle([&](TQP_StyleEntry& entry) { (tag == 1 ? entry.ForeDefault : entry.BackDefault) = on; }))
        return;
    // Shows the element anew, so that the colour button is enabled or disabled to match the box.
    busy_ = true;
    lb_synelementsClick();
}

void TOptEditorForm::cbx_syntaxthemesChange()
{
    TSyntaxCollectionItem* scheme = SelectedScheme();
    const int index = cbx_syntaxthemes->currentIndex();
    if (busy_ || !scheme || index < 0)
        return;
    const int themeIndex = cbx_syntaxthemes->itemData(index).toInt();
    if (themeIndex < 0 || themeIndex >= themes_->Count())
        return;
    const TSyntaxThemesCollectionItem& theme = themes_->GetItem(themeIndex);
    // EditStyle clears ThemeTitle, so an equal title means no element was edited since the theme
    // was chosen, and there is nothing to apply.
    if (theme.Title == scheme->ThemeTitle)
        return;
    scheme->ThemeTitle = theme.Title;
    try {
        scheme->ApplyStyle(theme.Styles);
    } catch (const std::exception&) {
        // A damaged style string leaves the styles as they were.
    }
    // The theme may have changed the chosen element too, so both the sample and the controls are
    // brought up to date.
    RefreshSample();
    busy_ = true;
    lb_synelementsClick();
}

void TOptEditorForm::btn_theme_saveClick()
{
    TSyntaxCollectionItem* scheme = SelectedScheme();
    if (!scheme) {
        Dialogs().MessageDlg("No Syntaxprofile selected.", mtError, Btn(mbCancel), 0);
        return;
    }
    if (themesDamaged_)
        return;
    // The text in the box, picked or typed, is offered as the title and can be changed in the
    // query.
    std::string title = QStringToBytes(cbx_syntaxthemes->currentText());
    if (!Dialogs().InputQuery("Save Theme", "Theme title", title))
        return;
    title = Trim(title);
    if (title.empty()) {
        Dialogs().MessageDlg("Theme title isn´t valid.", mtError, Btn(mbCancel), 0);
        return;
    }
    // An existing theme of this title and scheme file is replaced after a question. Declining
    // leaves themes_ as it is, and the save and refill below still run.
    if (TSyntaxThemesCollectionItem* existing = themes_->FindTheme(title, scheme->Filename)) {
        if (Dialogs().MessageDlgFmt("Overwrite existing theme \"%s\"", {title}, mtConfirmation, Btn(mbOK) | Btn(mbCancel),
                                    0) == mrOk) {
            existing->Title = title;
            existing->Styles = scheme->GetStyle();
            scheme->ThemeTitle = title;
        }
    } else {
        TSyntaxThemesCollectionItem& theme = themes_->Add();
        theme.SyntaxFile = scheme->Filename;
        theme.Title = title;
        theme.Styles = scheme->GetStyle();
        // FillThemes looks for this title to choose the row, so the new theme appears as the
        // current one.
        scheme->ThemeTitle = title;
    }
    const std::string file = ThemesWritePath();
    if (!themes_->SaveToFile(file))
        Failed(file, Translator().Translate("the folder or the disk refused it"));
    FillThemes();
}

void TOptEditorForm::btn_theme_deleteClick()
{
    TSyntaxCollectionItem* scheme = SelectedScheme();
    const int index = cbx_syntaxthemes->currentIndex();
    if (!scheme || index < 0 || themesDamaged_)
        return;
    const int themeIndex = cbx_syntaxthemes->itemData(index).toInt();
    if (themeIndex < 0 || themeIndex >= themes_->Count())
        return;
    // A copy, taken before the question and the deletion.
    const std::string title = themes_->GetItem(themeIndex).Title;
    if (Dialogs().MessageDlgFmt("Delete theme \"%s\"", {title}, mtConfirmation, Btn(mbOK) | Btn(mbCancel), 0) != mrOk)
        return;
    // The scheme loses its link to the theme but keeps its present styles; deleting does not
    // recolour anything.
    scheme->ThemeTitle.clear();
    themes_->Delete(themeIndex);
    const std::string file = ThemesWritePath();
    if (!themes_->SaveToFile(file))
        Failed(file, Translator().Translate("the folder or the disk refused it"));
    FillThemes();
}

bool TOptEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (SampleMemo && watched == SampleMemo->viewport() && event->type() == QEvent::MouseButtonPress)
        SampleMemoMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The press is not swallowed, so the sample still handles it after the element was looked up.
    return QDialog::eventFilter(watched, event);
}

void TOptEditorForm::SampleMemoMouseDown(QPoint at)
{
    // A second press on the same spot (a double click) keeps the element the first one chose.
    const bool near = hasLastPress_ && std::abs(at.x() - lastPress_.x()) < kPressDistance &&
                      std::abs(at.y() - lastPress_.y()) < kPressDistance;
    // Stored for near presses too, so each press is measured from the one before it: presses at x
    // = 10, 14 and 18 are 4 apart, and the second and third both count as near. Time plays no
    // part.
    hasLastPress_ = true;
    lastPress_ = at;
    TSyntaxCollectionItem* scheme = SelectedScheme();
    if (near || !scheme)
        return;
    const int32_t offset = SampleMemo->CharUnderPoint(at);
    if (offset < 0)
        return;
    // Leads from the point to a character, its token and that token's style, then to the first
    // element with this style. If no element has it, the choice stays as it was.
    const int style = scheme->Scheme().Settings().GetStyleIndex(SampleMemo->TokenAt(offset));
    for (int i = 0; i < lb_synelements->count(); ++i)
        if (lb_synelements->item(i)->data(Qt::UserRole).toInt() == style) {
            // Raised before the row changes, so the row signal does not run lb_synelementsClick a
            // second time.
            busy_ = true;
            lb_synelements->setCurrentRow(i);
            lb_synelementsClick();
            return;
        }
}

void TOptEditorForm::FontNameChange()
{
    // Index -1 occurs when the present font is not among the families of a newly chosen charset;
    // the old name is then kept.
    if (busy_ || cbx_syntaxfonts->currentIndex() < 0)
        return;
    schemes_->SetFontName(QStringToBytes(cbx_syntaxfonts->currentText()));
    SampleMemo->Perform(QM_SETTINGSCHANGED, 0, 0);
}

void TOptEditorForm::FontSizeChange()
{
    if (busy_)
        return;
    bool isNumber = false;
    const int size = cbx_s_fontsize->currentText().toInt(&isNumber);
    // The size is stored in one byte, so 1 to 255 are taken. Text such as "abc", "0" or "300"
    // gives 10, where a bare cast would turn 256 into 0.
    schemes_->SetFontSize(uint8_t(isNumber && size > 0 && size < 256 ? size : 10));
    SampleMemo->Perform(QM_SETTINGSCHANGED, 0, 0);
}

// Lists the families for the charset and tries to keep the present font. The charset is taken over
// if that font is among them; otherwise font name and charset in schemes_ stay as they were and
// the font box shows no choice.
void TOptEditorForm::FontCharsetChange()
{
    if (busy_ || cbx_s_charset->currentIndex() < 0)
        return;
    const uint8_t charset = uint8_t(cbx_s_charset->currentData().toInt());
    const QString present = BytesToQString(schemes_->FontName());
    QStringList families = QFontDatabase::families(QFontDatabase::WritingSystem(FontCharsetWritingSystem(charset)));
    families.sort();
    // addItems makes the first family current, and without the flag FontNameChange would take it
    // as the user's font.
    busy_ = true;
    cbx_syntaxfonts->clear();
    cbx_syntaxfonts->addItems(families);
    const int index = cbx_syntaxfonts->findText(present);
    cbx_syntaxfonts->setCurrentIndex(index);
    busy_ = false;
    if (index >= 0) {
        schemes_->SetFontCharset(charset);
        SampleMemo->Perform(QM_SETTINGSCHANGED, 0, 0);
    }
}

// Writes the private copy to disk and then carries its styles into the host's list. A failed write
// is reported but does not stop the second step, so the running program gets the new styles either
// way.
void TOptEditorForm::StoreSyntaxPage()
{
    const std::string file = SyntaxDataWritePath(SyntaxDir(), host_.ConfigFolder(), "syntax.xml");
    if (!schemes_->SaveToFile(file))
        Failed(file, Translator().Translate("the folder or the disk refused it"));
    // Matched by file name: the main list may hold other entries, or another order, since the start.
    TSyntaxCollection& main = host_.Schemes();
    for (int i = 0; i < schemes_->Count(); ++i) {
        TSyntaxCollectionItem& mine = schemes_->GetItem(i);
        for (int j = 0; j < main.Count(); ++j)
            if (TSyntaxCollectionItem& theirs = main.GetItem(j); theirs.Filename == mine.Filename) {
                // Theme title and styles are all that passes over here; font, size and charset are
                // not copied by this loop. A scheme without a counterpart in the host's list is
                // skipped.
                theirs.ThemeTitle = mine.ThemeTitle;
                theirs.SetStyle(mine.GetStyle());
                break;
            }
    }
}
