// The program: one instance per user; a later start hands its files to the running one and ends.
#include "app/documents/preview/webengine/web_engine_browser.h"
#include "app/documents/splash_form.h"
#include "app/main/application.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The arguments as the system passed them (Qt has taken its own out): a name need not be UTF-8.
std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

int RunFirstInstance(TBrindlemarkApplication& app, TSingleInstance& instance, std::vector<std::string> args)
{
    TSplashForm::ShowSplash();
    int result = 0;
    {
        TMainForm form(TMainFormSetup{{}, std::move(args)});
        // Before the first document window: the reopen list opens when the form is shown.
        InstallWebEnginePreviews({form.Dir2URLs.get(), form.ProgramDir, "", {}});
        app.OnException = [&form](const std::exception& e) { form.ApplicationException(e); };
        app.OnTerminate = [&form] { form.close(); };
        // exit, not quit: quit closes every window first, and the floating assistant windows would be
        // saved as hidden.
        QObject::connect(
            &form, &TMainForm::Closed, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
        instance.OnOpenCommandLine = [&form](const std::string& text) { form.WMOpenCommandLine(text); };
        instance.Listen();
        form.show();
        if (app.TerminationRequested())
            form.close();
        else
            result = app.Run();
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
    const std::vector<std::string> args = Arguments(argc, argv);
    std::string why;
    const std::string runtime = InstanceRuntimeDir(&why);
    if (runtime.empty()) {
        std::cerr << "brindlemark: no private runtime folder for the single-instance lock (" << why << ")\n";
        return 1;
    }
    TSingleInstance instance(runtime);
    switch (instance.Acquire()) {
    case TSingleInstance::irFirst:
        return RunFirstInstance(app, instance, args);
    case TSingleInstance::irSecond: {
        const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();
        const std::string text = BuildHandOffText(AbsoluteArguments(args, here));
        // The running one may still be starting: it listens once its window is made.
        QDeadlineTimer deadline(5000);
        do {
            if (instance.HandOff(text))
                return 0;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
        std::cerr << "brindlemark: the running instance did not answer on " << instance.SocketPath()
                  << "; nothing was handed over\n";
        return 1;
    }
    case TSingleInstance::irFailed:
        break;
    }
    std::cerr << "brindlemark: cannot make the lock " << instance.LockPath() << "\n";
    return 1;
}
