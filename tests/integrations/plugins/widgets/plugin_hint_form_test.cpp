/*
 * Checks the plug-in information box from outside: the labels it shows, the picture beside them
 * and the ways to close it. Sample builds one set of texts, Fill puts them into the box, and the
 * tests then read the labels or send mouse and key events.
 */
#include "integrations/plugins/plugin_system.h"
#include "integrations/plugins/widgets/plugin_hint_form.h"
#include "test_support.h"
#include <QImage>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace hintform {

TPluginInfoTexts Sample(const std::string& icon = {})
{
    TPluginInfoTexts texts;
    texts.Plugin = "Upper Case";
    texts.Package = "Text Tools";
    texts.Version = "1.0";
    texts.Description = "Puts the selection in capitals.";
    texts.Register = "Freeware";
    // The literal is split after the escape because a hex escape takes in all hex digits that
    // follow, so 2024 would otherwise become part of it.
    texts.CopyRight = "\xC2\xA9" "2024 Somebody";
    texts.Status = "Unterstützt (V1)";
    texts.IconFile = icon;
    return texts;
}

TEST(PlugInHintForm, ShowsTheTextsAndTheIconBeside)
{
    bmtest::TempDir dir;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(QString::fromStdString(dir.file("p.png")), "PNG"));
    TPlugInHintForm box;
    box.Fill(Sample(dir.file("p.png")));
    EXPECT_EQ(box.windowTitle(), "Plugin Infos");
    EXPECT_EQ(box.L_Plugin->text(), "Upper Case");
    EXPECT_EQ(box.L_PluginShadow->text(), "Upper Case");
    EXPECT_EQ(box.L_CopyRight->text(), QString::fromUtf8("\xC2\xA9" "2024 Somebody"));
    EXPECT_EQ(box.StatusBar->text(), QString::fromUtf8("Unterstützt (V1)"));
    EXPECT_FALSE(box.ImageRight->pixmap().isNull());
    // The same box is filled again with an empty icon name, so the first picture has to go rather
    // than linger.
    box.Fill(Sample());
    EXPECT_TRUE(box.ImageRight->pixmap().isNull());
}

// A click on any part of the box, Enter and Esc each close it.
TEST(PlugInHintForm, ClosesOnAClickAnywhereEnterAndEsc)
{
    struct Case {
        const char* how;
        std::function<void(TPlugInHintForm&)> act;
    };
    const Case cases[] = {
        {"click on the description", [](TPlugInHintForm& b) { QTest::mouseClick(b.L_Description, Qt::LeftButton); }},
        {"click on the name", [](TPlugInHintForm& b) { QTest::mouseClick(b.L_Plugin, Qt::LeftButton); }},
        {"click on the box", [](TPlugInHintForm& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2)); }},
        {"Enter", [](TPlugInHintForm& b) { QTest::keyClick(&b, Qt::Key_Return); }},
        {"Esc", [](TPlugInHintForm& b) { QTest::keyClick(&b, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case closes its box, so the next one needs a new box.
        TPlugInHintForm box;
        box.Fill(Sample());
        box.show();
        // Stops the test if the box never appears; otherwise the check for a hidden box would pass
        // without the event having done anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        c.act(box);
        EXPECT_FALSE(box.isVisible());
    }
}

} // namespace hintform
