/*
 * Replaces the texts of a form and of the objects it owns with dictionary translations, and builds
 * message and input boxes from phrases looked up the same way. For a form, control runs down the
 * object tree: an object's properties are fetched, filtered by name, read, looked up and written
 * back if changed. For a translated box, the phrases are looked up first, the dictionary is
 * closed, and only then does the box run. Windows reach the installed translator through one
 * shared pointer, with a default instance behind it.
 */
#include "phrase_translator.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <utility>

bool TPhraseTranslator::IsTranslatableProp(const std::string& owner, const std::string& name) const
{
    // An object without a name fails here, so none of its own texts are translated, though its
    // children are still visited. For the items of a collection, the owner is the collection's
    // name.
    return !owner.empty() && !SameTextAscii(name, "name") && !IgnoresProperty(name);
}

void TPhraseTranslator::TranslateText(TTranslatableProp& prop, const std::string& context)
{
    const std::string value = QStringToBytes(prop.Get());
    const std::string translated = TranslateValue(value, context);
    if (translated != value)
        prop.Set(BytesToQString(translated));
}

void TPhraseTranslator::TranslateCollection(TTranslatableProp& collection)
{
    // The index becomes part of the context: the third column header of a tree is looked up with
    // the context "Columns.Caption[2]". An item without properties still uses up its index.
    for (size_t i = 0; i < collection.Items.size(); ++i)
        for (TTranslatableProp& prop : collection.Items[i])
            if (!prop.IsCollection && IsTranslatableProp(collection.Name, prop.Name))
                TranslateText(prop, collection.Name + "." + prop.Name + "[" + std::to_string(i) + "]");
}

void TPhraseTranslator::TranslateProps(std::vector<TTranslatableProp>& props, const std::string& owner)
{
    for (TTranslatableProp& prop : props) {
        if (!IsTranslatableProp(owner, prop.Name))
            continue;
        if (prop.IsCollection)
            TranslateCollection(prop);
        else
            TranslateText(prop, owner + "." + prop.Name);
    }
}

void TPhraseTranslator::TranslateComponent(QObject* component, bool owned)
{
    if (!component)
        return;
    // A control bound to an action shows the action's texts, which are translated with the action.
    if (!(Has(toUseActions) && BoundAction(component))) {
        // The properties hold callbacks onto the live object, so they are used at once and dropped
        // before the children are visited.
        std::vector<TTranslatableProp> props = GetTranslatableProps(component);
        TranslateProps(props, ComponentName(component));
    }
    if (!owned)
        return;
    // Holding a copy of the list keeps the iterators valid if setting a text adds a child.
    const QObjectList children = component->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QPointer<QObject> child = *it;
        if (!child)
            continue;
        const char* className = child->metaObject()->className();
        if (IgnoresClass(className))
            continue;
        // An error is caught per child: it ends that child's branch where it happened, and the
        // siblings still get their texts. An error from the root's own properties isn't caught
        // here; it reaches TranslateForm, which then returns false.
        try {
            TranslateComponent(child, true);
        } catch (const std::exception&) {
            Log("Component Error", className);
        }
    }
}

bool TPhraseTranslator::TranslateForm(QWidget* form, bool owned)
{
    bool ok = true;
    try {
        TranslateComponent(form, owned);
    } catch (const std::exception&) {
        ok = false;
    }
    // Runs after success and after a caught error alike, so a failed translation doesn't leave the
    // dictionary open.
    CloseDictionary();
    return ok;
}

std::unique_ptr<TMessageForm> TPhraseTranslator::CreateMessageDialog(const std::string& text, TMsgDlgType type,
                                                                     TMsgDlgButtons buttons)
{
    TMessageTexts texts;
    texts.Caption = type == mtCustom ? CustomCaption() : BytesToQString(TranslatePhrase(MessageKindCaption(type), ""));
    // Only the captions of requested buttons are looked up; the others stay empty, and the form
    // doesn't read them.
    for (size_t k = 0; k < texts.Buttons.size(); ++k)
        if (buttons & Btn(TMsgDlgBtn(k)))
            texts.Buttons[k] = BytesToQString(TranslatePhrase(MessageButtonKinds()[k].Caption, ""));
    CloseDictionary();
    // The form replaces zero entries of buttonWidths_ with measured widths, so a later box from
    // this translator reuses them.
    return std::make_unique<TMessageForm>(BytesToQString(text), type, buttons, texts, buttonWidths_);
}

QString TPhraseTranslator::CustomCaption() const
{
    return ApplicationTitle.empty() ? QGuiApplication::applicationDisplayName() : BytesToQString(ApplicationTitle);
}

std::unique_ptr<TMessageForm> TPhraseTranslator::CreatePlainMessageDialog(const std::string& text, TMsgDlgType type,
                                                                          TMsgDlgButtons buttons)
{
    TMessageTexts texts;
    texts.Caption = type == mtCustom ? CustomCaption() : QString::fromLatin1(MessageKindCaption(type));
    for (size_t k = 0; k < texts.Buttons.size(); ++k)
        if (buttons & Btn(TMsgDlgBtn(k)))
            texts.Buttons[k] = QString::fromLatin1(MessageButtonKinds()[k].Caption);
    // The English captions have widths of their own.
    return std::make_unique<TMessageForm>(BytesToQString(text), type, buttons, texts, plainButtonWidths_);
}

int TPhraseTranslator::PlainMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return CreatePlainMessageDialog(text, type, buttons)->exec();
}

int TPhraseTranslator::ShowMessageForm(const std::string& shown, TMsgDlgType type, TMsgDlgButtons buttons,
                                       int helpContext, int x, int y, const std::string& helpFile)
{
    std::unique_ptr<TMessageForm> form = CreateMessageDialog(shown, type, buttons);
    form->HelpContext = helpContext;
    form->HelpFile = helpFile;
    form->OnHelp = OnHelp;
    form->Place(x, y);
    return form->exec();
}

int TPhraseTranslator::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    return MessageDlgPosHelp(text, type, buttons, helpContext, -1, -1, "");
}

int TPhraseTranslator::MessageDlgPosHelp(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                         int helpContext, int x, int y, const std::string& helpFile)
{
    return ShowMessageForm(TranslatePhrase(text, ""), type, buttons, helpContext, x, y, helpFile);
}

int TPhraseTranslator::MessageDlgFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                     TMsgDlgButtons buttons, int helpContext)
{
    return ShowMessageForm(TranslateFmt(format, args), type, buttons, helpContext, -1, -1, "");
}

int TPhraseTranslator::MessageDlgPosHelpFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                            TMsgDlgButtons buttons, int helpContext, int x, int y)
{
    return ShowMessageForm(TranslateFmt(format, args), type, buttons, helpContext, x, y, "");
}

int TPhraseTranslator::MessageDlgButtonsFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                            TMsgDlgButtons buttons, const std::vector<TButtonCaption>& captions,
                                            TMsgDlgBtn defaultButton)
{
    const std::string text = TranslateFmt(format, args);
    TMessageTexts texts;
    texts.Caption = type == mtCustom ? CustomCaption() : BytesToQString(TranslatePhrase(MessageKindCaption(type), ""));
    for (size_t k = 0; k < texts.Buttons.size(); ++k)
        if (buttons & Btn(TMsgDlgBtn(k)))
            texts.Buttons[k] = BytesToQString(TranslatePhrase(MessageButtonKinds()[k].Caption, ""));
    // Overrides the standard captions set above. An entry for a button outside the mask is
    // ignored, and of two entries for one button the last wins.
    for (const TButtonCaption& own : captions)
        if (buttons & Btn(own.Button))
            texts.Buttons[size_t(own.Button)] = BytesToQString(TranslatePhrase(own.Caption, ""));
    CloseDictionary();
    // Captions of their own have widths of their own: measured for this box alone.
    std::array<int, 12> widths{};
    TMessageForm form(BytesToQString(text), type, buttons, texts, widths);
    form.SetDefaultButton(defaultButton);
    return form.exec();
}

void TPhraseTranslator::ShowMessage(const std::string& text)
{
    ShowMessagePos(text, -1, -1);
}

void TPhraseTranslator::ShowMessagePos(const std::string& text, int x, int y)
{
    // The custom kind takes the application title as caption and leaves out the icon; a coordinate
    // of -1, as ShowMessage passes, centres the box.
    MessageDlgPosHelp(text, mtCustom, Btn(mbOK), 0, x, y, "");
}

bool TPhraseTranslator::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    TInputQueryForm form(BytesToQString(TranslatePhrase(caption, "")), BytesToQString(TranslatePhrase(prompt, "")),
                         BytesToQString(value), BytesToQString(TranslatePhrase("OK", "")),
                         BytesToQString(TranslatePhrase("Cancel", "")));
    CloseDictionary();
    if (form.exec() != mrOk)
        return false;
    value = QStringToBytes(form.Edit()->text());
    return true;
}

namespace {

TPhraseTranslator defaultPhrases;
TPhraseTranslator* currentPhrases = nullptr;

} // namespace

TPhraseTranslator& Phrases()
{
    // The default instance gives callers a usable reference before SetPhrases is first called and
    // after it is called with null.
    return currentPhrases ? *currentPhrases : defaultPhrases;
}

TPhraseTranslator* SetPhrases(TPhraseTranslator* phrases)
{
    // The pointer isn't owned: the translator must stay alive until another one or null is
    // installed. The former pointer is returned, so a caller can put it back.
    SetTranslator(phrases);
    return std::exchange(currentPhrases, phrases);
}
