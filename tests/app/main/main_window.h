// The main window's test bench: a program folder of its own (the shipped library, a configuration
// folder with the language set), the splash shown as the program shows it, and scripted answers.
#pragma once
#include "app/documents/splash_form.h"
#include "app/main/main_form.h"
#include "test_support.h"
#include "tests/app/documents/text_window.h"
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace mainwin {

using texttest::TScriptedDialogs;

// A program folder: "lib" links to the shipped data, "conf/manconf.ini" names the English language file.
inline void MakeProgramFolder(const std::filesystem::path& dir, const std::string& manconf = {})
{
    std::filesystem::create_directory_symlink(std::filesystem::path(BM_SOURCE_DIR) / "lib", dir / "lib");
    std::filesystem::create_directories(dir / "conf");
    bmtest::WriteFileBytes((dir / "conf/manconf.ini").string(),
                           "[PhraseTranslator]\nLanguage=english.lng\n" + manconf);
}

// A small picture file's bytes: documents of the image kind.
inline std::string PngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct MainWindowTest : ::testing::Test {
    bmtest::TempDir program;
    bmtest::TempDir files;
    TScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    void SetUp() override { MakeProgramFolder(program.path()); }
    void TearDown() override { Stop(); }

    std::string Conf(const std::string& name) const { return program.file("conf/" + name); }
    std::string File(const std::string& name, const std::string& bytes)
    {
        bmtest::WriteFileBytes(files.file(name), bytes);
        return files.file(name);
    }

    // As the program starts: the splash, the main window, its show and the splash timer's tick.
    void Start(const std::vector<std::string>& args = {})
    {
        TSplashForm::ShowSplash();
        form = std::make_unique<TMainForm>(TMainFormSetup{program.path().string(), args});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([] { return SplashForm() == nullptr; }, 5000));
    }
    // The close request, then the window's end (which writes the settings).
    bool Close()
    {
        const bool closed = form->close();
        if (closed)
            form.reset();
        return closed;
    }
    void Stop()
    {
        if (form)
            form->FormClose();
        form.reset();
        if (SplashForm())
            delete SplashForm();
    }
    int Windows() const { return int(form->MDIArea->subWindowList().size()); }
};

} // namespace mainwin
