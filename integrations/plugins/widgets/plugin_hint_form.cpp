/*
 * Builds a small dialog out of labels and fills it with the texts of one plug-in. The constructor
 * leaves the text labels empty, so Fill has to run before the box can say anything. Clicks arrive
 * by two ways: those on a label or on the title widget pass through eventFilter, those on the bare
 * dialog through mousePressEvent. Both end in accept(), as Enter does, while other keys are left
 * to QDialog.
 */
#include "plugin_hint_form.h"
#include "app/documents/splash_form.h"
#include "integrations/plugins/plugin_system.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// A label whose clicks reach the box's filter.
QLabel* NamedLabel(QWidget* parent, const char* name, QObject* filter)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Without this a label guesses the format, and a plug-in's text that looks like rich text
    // would be drawn as such.
    label->setTextFormat(Qt::PlainText);
    label->installEventFilter(filter);
    return label;
}

} // namespace

TPlugInHintForm::TPlugInHintForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlugInHintForm"));
    setWindowTitle("Plugin Infos");
    ImageLeft = NamedLabel(this, "ImageLeft", this);
    ImageLeft->setPixmap(ProgramPicture(64, 64, 32, QStringLiteral("B4")));
    ImageRight = NamedLabel(this, "ImageRight", this);
    // Keeps its place in the layout even without an icon, and is the size Fill scales an icon
    // into.
    ImageRight->setFixedSize(32, 32);

    // The name sits on its shadow, one pixel down and to the right, in one cell.
    auto* title = new QWidget(this);
    title->installEventFilter(this);
    L_PluginShadow = NamedLabel(title, "L_PluginShadow", this);
    // Created after the shadow and therefore stacked above it; both lie in the same layout cell.
    L_Plugin = NamedLabel(title, "L_Plugin", this);
    QFont big = L_Plugin->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    L_Plugin->setFont(big);
    L_PluginShadow->setFont(big);
    L_PluginShadow->setStyleSheet(QStringLiteral("color: gray"));
    auto* titleLayout = new QGridLayout(title);
    titleLayout->setContentsMargins(0, 0, 1, 1);
    titleLayout->addWidget(L_PluginShadow, 0, 0);
    titleLayout->addWidget(L_Plugin, 0, 0);
    // Opposite margins give both labels the same outer size, while the shadow's text starts one
    // pixel further right and down.
    L_PluginShadow->setContentsMargins(1, 1, 0, 0);
    L_Plugin->setContentsMargins(0, 0, 1, 1);

    L_Package = NamedLabel(this, "L_Package", this);
    L_Version = NamedLabel(this, "L_Version", this);
    L_Description = NamedLabel(this, "L_Description", this);
    L_Description->setWordWrap(true);
    L_Register = NamedLabel(this, "L_Register", this);
    L_CopyRight = NamedLabel(this, "L_CopyRight", this);
    StatusBar = NamedLabel(this, "StatusBar", this);
    StatusBar->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QGridLayout(this);
    // The picture spans rows 0 to 4 of the first column; the status line in row 6 runs below all
    // three columns.
    layout->addWidget(ImageLeft, 0, 0, 5, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(ImageRight, 0, 2, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(L_Package, 1, 1, 1, 2);
    layout->addWidget(L_Version, 2, 1, 1, 2);
    layout->addWidget(L_Description, 3, 1, 1, 2);
    layout->addWidget(L_Register, 4, 1, 1, 2);
    layout->addWidget(L_CopyRight, 5, 1, 1, 2);
    layout->addWidget(StatusBar, 6, 0, 1, 3);
    // Comes last, when the title and all labels exist; the texts set by Fill arrive later.
    Phrases().TranslateForm(this);
}

void TPlugInHintForm::Fill(const TPluginInfoTexts& texts)
{
    L_Plugin->setText(BytesToQString(texts.Plugin));
    L_PluginShadow->setText(BytesToQString(texts.Plugin));
    L_Package->setText(BytesToQString(texts.Package));
    L_Version->setText(BytesToQString(texts.Version));
    L_Description->setText(BytesToQString(texts.Description));
    L_Register->setText(BytesToQString(texts.Register));
    L_CopyRight->setText(BytesToQString(texts.CopyRight));
    StatusBar->setText(BytesToQString(texts.Status));
    QPixmap icon;
    // An icon that is absent or can't be loaded clears the label, so a second Fill doesn't keep
    // the icon of the plug-in before. The aspect ratio stays: 64 x 32 becomes 32 x 16.
    if (!texts.IconFile.empty() && icon.load(BytesToQString(texts.IconFile)))
        ImageRight->setPixmap(icon.scaled(ImageRight->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ImageRight->clear();
}

// Returning true ends the event here, so a press on a label isn't passed on to mousePressEvent for
// a second accept().
bool TPlugInHintForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPlugInHintForm::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

// Esc goes on to QDialog, which rejects, so the result code differs from that of Enter or a click.
void TPlugInHintForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
