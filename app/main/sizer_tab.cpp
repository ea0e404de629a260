/*
 * Builds a tab with two ways to ask for a window size: an editable list whose text SizerSize
 * parses, and a pair of spin boxes. Either button hands its width and height to the resize_
 * callback, which does the resizing; nothing is applied before a click.
 */
#include "sizer_tab.h"
#include "app/main/main_actions.h"
#include "settings/phrase_lookup.h"
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <charconv>

namespace {

int SizerNumber(const std::string& text)
{
    // Read as an integer, blanks around it allowed; anything else is 0.
    const size_t from = text.find_first_not_of(" \t");
    const size_t to = text.find_last_not_of(" \t");
    if (from == std::string::npos)
        return 0;
    int value = 0;
    const char* begin = text.data() + from;
    const char* end = text.data() + to + 1;
    // from_chars takes no plus sign, so one is skipped first. A number too large for int, or
    // characters left over after it, give 0; a leading minus is accepted.
    if (*begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

} // namespace

// Only a lower-case x splits, and only the first: 640x480x2 gives 640 and 0, since 480x2 is not a
// number, and 640X480 gives 0 and 0.
std::pair<int, int> SizerSize(const std::string& text)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return {0, SizerNumber(text)};
    return {SizerNumber(text.substr(0, x)), SizerNumber(text.substr(x + 1))};
}

TSizerTab::TSizerTab(const std::vector<std::string>& sizes, int width, int height,
                     std::function<void(int width, int height)> resize, QWidget* parent)
    : QWidget(parent), resize_(std::move(resize))
{
    setObjectName(QStringLiteral("TabAssist_Sizer"));
    auto* grid = new QGridLayout(this);
    cb_sizer = new QComboBox(this);
    cb_sizer->setObjectName(QStringLiteral("cb_sizer"));
    cb_sizer->setEditable(true); // a size of its own may be typed in
    for (const std::string& s : sizes)
        cb_sizer->addItem(QString::fromStdString(s));
    if (cb_sizer->count() > 0)
        cb_sizer->setCurrentIndex(0);
    btn_sizer_show1 = new QPushButton(Tr(Phrase("Resize")), this);
    btn_sizer_show1->setObjectName(QStringLiteral("btn_sizer_show1"));
    edit_sizer_x = new QSpinBox(this);
    edit_sizer_x->setObjectName(QStringLiteral("edit_sizer_x"));
    edit_sizer_y = new QSpinBox(this);
    edit_sizer_y->setObjectName(QStringLiteral("edit_sizer_y"));
    for (QSpinBox* edit : {edit_sizer_x, edit_sizer_y})
        edit->setRange(1, 2000);
    // Set after the range: a spin box starts out with 0 to 99 and would cut 1024 down to 99.
    edit_sizer_x->setValue(width);
    edit_sizer_y->setValue(height);
    btn_sizer_show2 = new QPushButton(Tr(Phrase("Resize")), this);
    btn_sizer_show2->setObjectName(QStringLiteral("btn_sizer_show2"));
    grid->addWidget(cb_sizer, 0, 0, 1, 2);
    grid->addWidget(btn_sizer_show1, 0, 2);
    grid->addWidget(edit_sizer_x, 1, 0);
    grid->addWidget(edit_sizer_y, 1, 1);
    grid->addWidget(btn_sizer_show2, 1, 2);
    grid->setRowStretch(2, 1);
    connect(btn_sizer_show1, &QPushButton::clicked, this, [this] {
        // The text goes on as parsed, without the spin boxes' limits of 1 and 2000: 800 alone
        // reaches resize_ as 0 and 800.
        const auto [w, h] = SizerSize(cb_sizer->currentText().toStdString());
        if (resize_)
            resize_(w, h);
    });
    connect(btn_sizer_show2, &QPushButton::clicked, this, [this] {
        if (resize_)
            resize_(edit_sizer_x->value(), edit_sizer_y->value());
    });
}
