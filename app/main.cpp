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
#include <algorithm>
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
    // A later start is answered at once, even while the start shows a box; its files open once no box is up.
    TMainForm* ready = nullptr;
    instance.OnOpenCommandLine = [&app, &ready](const std::string& text) {
        app.RunWhenUnwound([&ready, text] {
            if (ready)
                ready->WMOpenCommandLine(text);
        });
    };
    instance.Listen();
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
        ready = &form;
        form.show();
        if (app.TerminationRequested())
            form.close();
        else
            result = app.Run();
        ready = nullptr;
        app.OnTerminate = nullptr;
        app.OnException = nullptr;
    } // the settings are written here, while the lock is still held
    instance.OnOpenCommandLine = nullptr;
    instance.Release();
    return result;
}

// A later start: its files handed to the running instance, which answers at once (it may still be starting
// and listen only shortly after taking the lock). Within two seconds either way.
int HandOffToFirstInstance(TBrindlemarkApplication& app, TSingleInstance& instance, const std::vector<std::string>& args)
{
    app.RestoreDefaultTermination();
    const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();
    const std::string text = BuildHandOffText(AbsoluteArguments(args, here));
    const QDeadlineTimer deadline(2000);
    do {
        if (instance.HandOff(text, int(std::max<qint64>(deadline.remainingTime(), 1))))
            return 0;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    std::cerr << "brindlemark: the running instance did not answer on " << instance.SocketPath()
              << "; nothing was handed over\n";
    return 1;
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
    case TSingleInstance::irSecond:
        return HandOffToFirstInstance(app, instance, args);
    case TSingleInstance::irFailed:
        break;
    }
    std::cerr << "brindlemark: cannot make the lock " << instance.LockPath() << "\n";
    return 1;
}
