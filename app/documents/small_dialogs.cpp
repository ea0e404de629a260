/*
 * Builds four small dialogs, each constructor laying out its widgets before handing the form to
 * the phrase translator. Button and OkCancelRow give them the same keyboard behaviour and tie OK
 * and Cancel to accept and reject. The font list enters as comma-separated text and is read back
 * the same way, while the date dialog redraws its samples at each change of the pattern. Accepting
 * stores nothing: the caller reads the result from the public widgets or from GetFontList and
 * GetEsiText.
 */
#include "small_dialogs.h"
#include "platform/codepage.h"
#include "platform/date_format.h"
#include "platform/gui/url_opener.h"
#include "platform/strutil.h"
#include "settings/ui/phrase_translator.h"
#include "settings/ui/form_placement.h"
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr Qt::WindowFlags kToolWindow = Qt::Dialog | Qt::Tool;

// Push buttons in a dialog are auto-default, so a focused one would take Enter for itself. With
// that off, Enter goes to the button OkCancelRow makes the default.
QPushButton* Button(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// OK and Cancel at the bottom right, OK the default.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent here; the caller's addLayout takes ownership of it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Frames content in a titled box. Adding it to the box's layout makes it a child of the box,
// whatever its parent was before.
QGroupBox* Group(QWidget* parent, const char* name, QWidget* content)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

// The template list shows these in this order, and a click copies one unchanged into the pattern
// field.
const char* const kDatePatterns[] = {
    "ddddd", "dddddd", "dd.mm.yyyy", "dd. mmm yy", "dddd, dd.mm.yyyy", "yyyy-mm-dd", "yy-mm-dd",
    "mm\"/\"dd\"/\"yyyy", "mm\"/\"dd\"/\"yy", "mmm dd", "mmm-dd", "c", "t", "dd.mm.yyyy hh:nn",
    "dd.mm.yyyy hh:nn:ss", "h:n am/pm", "hh:nn AM/PM", "hh:nn:ss", "h:n:s", "hh:nn", "h:n",
};

// Days may be fractional and then move the time of day as well: 15.253 days are 15 days and
// 21859200 ms, about 6 hours 4 minutes later. The sample thus differs from now in its clock time
// too.
QDateTime DaysLater(const QDateTime& now, double days) { return now.addMSecs(qint64(days * 86400000.0)); }

} // namespace

TGoLineForm::TGoLineForm(QWidget* parent) : QDialog(parent, kToolWindow)
{
    setObjectName(QStringLiteral("GoLineForm"));
    setWindowTitle("Go to Line Number");
    LineNum = new QSpinBox(this);
    LineNum->setObjectName(QStringLiteral("LineNum"));
    LineNum->setRange(1, 1);
    OkButton = Button(this, "OkButton");
    OkButton->setText("&OK");
    CancelBtn = Button(this, "CancelBtn");
    CancelBtn->setText("&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LineNum);
    layout->addLayout(OkCancelRow(this, OkButton, CancelBtn));
    Phrases().TranslateForm(this);
    WidenForTitle(*this);
}

TFontDlgForm::TFontDlgForm(QWidget* parent) : QDialog(parent, kToolWindow)
{
    setObjectName(QStringLiteral("FontDlgForm"));
    setWindowTitle("Schriften wählen");
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    CB_Fonts = new QFontComboBox(this);
    CB_Fonts->setObjectName(QStringLiteral("CB_Fonts"));
    btn_plus = Button(this, "btn_plus");
    btn_plus->setText("+");
    btn_minus = Button(this, "btn_minus");
    btn_minus->setText("-");
    OkButton = Button(this, "OkButton");
    OkButton->setText("OK");
    CancelBtn = Button(this, "CancelBtn");
    CancelBtn->setText("Cancel");
    connect(btn_plus, &QPushButton::clicked, this, &TFontDlgForm::btn_plusClick);
    connect(btn_minus, &QPushButton::clicked, this, &TFontDlgForm::btn_minusClick);
    auto* grid = new QGridLayout(this);
    grid->addWidget(CB_Fonts, 0, 0);
    grid->addWidget(btn_plus, 0, 1);
    grid->addWidget(ListBox, 1, 0);
    grid->addWidget(btn_minus, 1, 1, Qt::AlignTop);
    grid->addLayout(OkCancelRow(this, OkButton, CancelBtn), 2, 0, 1, 2);
    Phrases().TranslateForm(this);
}

void TFontDlgForm::SetFontList(const std::string& fonts)
{
    ListBox->clear();
    size_t start = 0;
    // Each turn takes the text before one comma and moves start past it. Parts found here are
    // added even when empty, so "Arial, , serif" gives three rows with an empty one in the middle.
    for (size_t comma; (comma = fonts.find(',', start)) != std::string::npos; start = comma + 1)
        ListBox->addItem(BytesToQString(Trim(fonts.substr(start, comma - start))));
    // The rest after the last comma, or the whole text when it has none; an empty input therefore
    // leaves the list empty.
    if (const std::string last = Trim(fonts.substr(start)); !last.empty())
        ListBox->addItem(BytesToQString(last));
}

// Joins the rows with a comma and a space, which SetFontList trims off again when it reads the
// text back. An empty list gives an empty string.
std::string TFontDlgForm::GetFontList() const
{
    std::string fonts;
    for (int i = 0; i < ListBox->count(); ++i)
        fonts += (i ? ", " : "") + QStringToBytes(ListBox->item(i)->text());
    return fonts;
}

// Appends while there is room; a full list has one of its names replaced instead.
void TFontDlgForm::btn_plusClick()
{
    const QString name = CB_Fonts->currentText();
    if (ListBox->count() < kMaxFonts) {
        ListBox->addItem(name);
        return;
    }
    // Without a current row the third name is replaced: with Arial, Verdana and serif listed, row
    // 2, serif, gives way. The list holds at least kMaxFonts rows here, so item(row) exists.
    const int row = ListBox->currentRow() >= 0 ? ListBox->currentRow() : kMaxFonts - 1;
    ListBox->item(row)->setText(name);
}

void TFontDlgForm::btn_minusClick()
{
    // takeItem only detaches the item and hands it over, so it has to be deleted here. With no
    // current row the index is -1 and nothing happens.
    if (const int row = ListBox->currentRow(); row >= 0)
        delete ListBox->takeItem(row);
}

TEsiDateForm::TEsiDateForm(QWidget* parent) : QDialog(parent, kToolWindow)
{
    setObjectName(QStringLiteral("EsiDateForm"));
    setWindowTitle("Editor Sie Include - Date");
    lb_templatepattern = new QListWidget(this);
    lb_templatepattern->setObjectName(QStringLiteral("lb_templatepattern"));
    for (const char* pattern : kDatePatterns)
        lb_templatepattern->addItem(QString::fromLatin1(pattern));
    Edit_Pattern = new QLineEdit(this);
    Edit_Pattern->setObjectName(QStringLiteral("Edit_Pattern"));
    auto* samples = new QWidget(this);
    Label_Sample = new QLabel(samples);
    Label_Sample15 = new QLabel(samples);
    Label_sample30 = new QLabel(samples);
    auto* sampleLayout = new QVBoxLayout(samples);
    // The group box's own layout already gives a margin, so this inner one adds none.
    sampleLayout->setContentsMargins(0, 0, 0, 0);
    for (QLabel* label : {Label_Sample, Label_Sample15, Label_sample30})
        sampleLayout->addWidget(label);
    OkButton = Button(this, "OkButton");
    OkButton->setText("&Ok");
    CancelBtn = Button(this, "CancelBtn");
    CancelBtn->setText("&Cancel");
    connect(lb_templatepattern, &QListWidget::itemClicked, this, &TEsiDateForm::lb_templatepatternClick);
    // The samples are first filled when the pattern first changes, as nothing computes them in the
    // constructor. A replaced Now should therefore be in place before the pattern is set.
    connect(Edit_Pattern, &QLineEdit::textChanged, this, &TEsiDateForm::Edit_PatternChange);
    auto* layout = new QGridLayout(this);
    QGroupBox* templates = Group(this, "GroupTemplates", lb_templatepattern);
    templates->setTitle("Templates");
    QGroupBox* pattern = Group(this, "GroupPattern", Edit_Pattern);
    pattern->setTitle("Pattern");
    QGroupBox* sampleBox = Group(this, "GroupSamples", samples);
    sampleBox->setTitle("Samples");
    layout->addWidget(templates, 0, 0, 2, 1);
    layout->addWidget(pattern, 0, 1);
    layout->addWidget(sampleBox, 1, 1);
    layout->addLayout(OkCancelRow(this, OkButton, CancelBtn), 2, 0, 1, 2);
    Phrases().TranslateForm(this);
}

void TEsiDateForm::lb_templatepatternClick()
{
    // Setting the text fires textChanged, which refreshes the samples through Edit_PatternChange.
    // Clicking the template already in the field changes no text, so the samples stay as they are.
    if (QListWidgetItem* item = lb_templatepattern->currentItem())
        Edit_Pattern->setText(item->text());
}

void TEsiDateForm::Edit_PatternChange()
{
    const std::string pattern = QStringToBytes(Edit_Pattern->text());
    // Taken once, so that the three samples start from the same moment.
    const QDateTime now = Now();
    Label_Sample->setText(BytesToQString(FormatDateTime(pattern, now)));
    Label_Sample15->setText(BytesToQString(FormatDateTime(pattern, DaysLater(now, 15.253))));
    Label_sample30->setText(BytesToQString(FormatDateTime(pattern, DaysLater(now, 30.506))));
}

// Puts the formatted date between an opening comment that carries the pattern and a closing one.
// Now() is asked again, so the date is that of this call and may be later than the one in the
// samples.
std::string TEsiDateForm::GetEsiText() const
{
    const std::string pattern = QStringToBytes(Edit_Pattern->text());
    return "<!--esi date=\"" + pattern + "\"-->" + FormatDateTime(pattern, Now()) + "<!--/esi date-->";
}

TEsiLHostForm::TEsiLHostForm(QWidget* parent) : QDialog(parent, kToolWindow)
{
    setObjectName(QStringLiteral("EsiLHostForm"));
    setWindowTitle("Define Localhost URL");
    Label_URL = new QLabel(this);
    Cb_Urls = new QComboBox(this);
    Cb_Urls->setObjectName(QStringLiteral("Cb_Urls"));
    Cb_Urls->setEditable(true);
    btn_urlold = Button(this, "btn_urlold");
    btn_urlold->setText("...");
    btn_urlnew = Button(this, "btn_urlnew");
    btn_urlnew->setText("...");
    OkButton = Button(this, "OkButton");
    OkButton->setText("&Ok");
    CancelBtn = Button(this, "CancelBtn");
    CancelBtn->setText("&Cancel");
    // The address is read at the click, so a text the caller sets after construction is the one
    // opened.
    connect(btn_urlold, &QPushButton::clicked, this, [this] { OpenUrl(QStringToBytes(Label_URL->text())); });
    // For an editable box currentText is what stands in its field, typed or chosen.
    connect(btn_urlnew, &QPushButton::clicked, this, [this] { OpenUrl(QStringToBytes(Cb_Urls->currentText())); });
    auto* grid = new QGridLayout(this);
    auto* current = new QLabel(this);
    current->setObjectName(QStringLiteral("LabelCurrent"));
    current->setText("Current");
    auto* fresh = new QLabel(this);
    fresh->setObjectName(QStringLiteral("LabelNew"));
    fresh->setText("New:");
    grid->addWidget(current, 0, 0);
    grid->addWidget(Label_URL, 0, 1);
    grid->addWidget(btn_urlold, 0, 2);
    grid->addWidget(fresh, 1, 0);
    grid->addWidget(Cb_Urls, 1, 1);
    grid->addWidget(btn_urlnew, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->addLayout(OkCancelRow(this, OkButton, CancelBtn), 2, 0, 1, 3);
    // Comes after the layout is filled, since the height is taken from its size hint; only the
    // width is fixed.
    resize(420, sizeHint().height());
    Phrases().TranslateForm(this);
}
