/*
 * Lets the user pick an entity in the panel, see its code and insert it into the active text or
 * copy it. A left click only chooses: it stores the code in entityText_ and shows it in the
 * preview, and the toolbar actions later use that stored code. A right click acts at once and
 * leaves the stored choice alone. The document is reached only through the host, which may be
 * absent.
 */
#include "frame_entity.h"
#include "assist/changes/chg_func.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The toolbar's pictures: a short text drawn in the palette's text colour.
QIcon TextIcon(const QString& text, const QPalette& palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    // Three characters such as "&#x" need the smaller font to fit the 16 pixel square.
    font.setPixelSize(text.size() > 2 ? 7 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// Gives 0 for empty text; otherwise only the first character counts, and its length in bytes is
// dropped.
char32_t FirstChar(const std::string& text)
{
    if (text.empty())
        return 0;
    int len = 0;
    return ShownCharAt(reinterpret_cast<const unsigned char*>(text.data()), text.size(), len);
}

} // namespace

TFrameEntity::TFrameEntity(QWidget* parent)
    : QWidget(parent), toolBar_(new QToolBar(this)), preview_(new QLabel(this)), panel_(new TEntityPanel(this))
{
    setObjectName("FrameEntity");
    toolBar_->setObjectName("ToolBar_Entity");
    toolBar_->setIconSize(QSize(16, 16));
    insert_ = toolBar_->addAction(TextIcon("+&", palette()), Phrase("Insert entity code"));
    insert_->setObjectName("btn_entity_insert");
    copy_ = toolBar_->addAction(TextIcon("&&", palette()), Phrase("Copy entity code"));
    copy_->setObjectName("btn_entity_copy");
    hex_ = toolBar_->addAction(TextIcon("&#x", palette()), Phrase("XML hexadecimal codes"));
    hex_->setObjectName("btn_hexnum");
    hex_->setCheckable(true);
    toolBar_->addSeparator();
    preview_->setObjectName("Label_EntityPreview");
    // The preview can hold "<" or a reference, which automatic format detection might take for
    // markup.
    preview_->setTextFormat(Qt::PlainText);
    toolBar_->addWidget(preview_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(panel_, 1);

    connect(insert_, &QAction::triggered, this, [this] { InsertEntity(); });
    connect(copy_, &QAction::triggered, this, [this] { CopyEntity(); });
    // The signal is triggered and not toggled, since QAction sends triggered for a user's action
    // but not for setChecked. That is what lets SetHexNumbers change the state without calling the
    // host back.
    connect(hex_, &QAction::triggered, this, [this](bool on) {
        if (host_)
            host_->HexNumbersChanged(on);
    });
    panel_->OnEntityButtonClick = [this](QObject*, const std::string& c, const std::string& r) { ButtonClicked(c, r); };
    panel_->OnEntityButtonRightClick = [this](QObject*, const std::string& c, const std::string& r) {
        ButtonRightClicked(c, r);
    };    Phrases().TranslateForm(this);
}

bool TFrameEntity::HexNumbers() const
{
    return hex_->isChecked();
}

void TFrameEntity::SetHexNumbers(bool on)
{
    hex_->setChecked(on);
}

std::string TFrameEntity::EntityCode(const std::string& character, const std::string& replaceString) const
{
    // The toggle is read at the moment of the call. The hexadecimal form is built from the
    // character alone, so the replacement from the file plays no part in it.
    return HexNumbers() ? XMLHexReference(FirstChar(character)) : replaceString;
}

void TFrameEntity::ButtonClicked(const std::string& character, const std::string& replaceString)
{
    // The code is fixed here: switching the toggle afterwards changes neither entityText_ nor the
    // preview until the next click.
    entityText_ = EntityCode(character, replaceString);
    preview_->setText(BytesToQString(character + "->" + entityText_));
}

void TFrameEntity::ButtonRightClicked(const std::string& character, const std::string& replaceString)
{
    const std::string code = EntityCode(character, replaceString);
    // The clipboard is the fallback both without a host and when the host reports that no text
    // document is active, so the code is not lost.
    if (!host_ || !host_->InsertBeforeSelection(code))
        PutOnClipboard(code);
}

void TFrameEntity::InsertEntity()
{
    // Unlike a right click, this ignores the host's answer and never falls back to the clipboard.
    // An empty code, as before the first click, inserts nothing.
    if (host_ && !entityText_.empty())
        host_->InsertBeforeSelection(entityText_);
}

void TFrameEntity::CopyEntity()
{
    if (!entityText_.empty())
        PutOnClipboard(entityText_);
}

void TFrameEntity::PutOnClipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(BytesToQString(text));
}
