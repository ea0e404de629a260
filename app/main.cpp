// The program: one instance per user; a later start hands its files to the running one and ends.
#include "app/documents/preview/webengine/web_engine_browser.h"
#include "app/documents/splash_form.h"
#include "app/main/application.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        args.push_back(QFile::encodeName(list[i]).toStdString());
    return args;
}

int RunFirstInstance(TBrindlemarkApplication& app, TSingleInstance& instance)
{
    TSplashForm::ShowSplash();
    int result = 0;
    {
        TMainForm form;
        // Before the first document window: the reopen list opens when the form is shown.
        InstallWebEnginePreviews({form.Dir2URLs.get(), form.ProgramDir, "", {}});
        app.OnException = [&form](const std::exception& e) { form.ApplicationException(e); };
        app.OnTerminate = [&form] { form.close(); };
        QObject::connect(&form, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        instance.OnOpenCommandLine = [&form](const std::string& text) { form.WMOpenCommandLine(text); };
        instance.Listen();
        form.show();
        if (app.TerminationRequested())
            form.close();
        else
            result = app.exec();
        instance.OnOpenCommandLine = nullptr;
        app.OnTerminate = nullptr;
        app.OnException = nullptr;
    } // the settings are written here, while the lock is still held
    instance.Release();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The previews' browsers need contexts shared from before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TBrindlemarkApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TSingleInstance instance;
    switch (instance.Acquire()) {
    case TSingleInstance::irFirst:
        return RunFirstInstance(app, instance);
    case TSingleInstance::irSecond: {
        const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();
        instance.HandOff(BuildHandOffText(AbsoluteArguments(Arguments(), here)));
        return 0;
    }
    case TSingleInstance::irFailed:
        break;
    }
    return 0;
}
