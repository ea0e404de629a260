// The program: one instance per user; a later start hands its files to the running one and ends.
#include "app/documents/preview/web_engine_loader.h"
#include "app/documents/splash_form.h"
#include "app/main/application.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include "platform/dialog_service.h"
#include "platform/open_files.h"
#include "settings/ui/phrase_translator.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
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
    // A later start is answered at once, even while the start shows a box or a file loads; its files open
    // once no box is up. Those that come before the window exists wait for it.
    TMainForm* ready = nullptr;
    std::vector<std::string> early;
    instance.OnOpenCommandLine = [&app, &ready, &early](const std::string& text) {
        if (ready)
            ready->QueueHandOff(text);
        else
            early.push_back(text);
        app.RunWhenUnwound([&ready, &early] {
            if (!ready)
                return;
            for (const std::string& waiting : std::exchange(early, {}))
                ready->QueueHandOff(waiting);
            ready->OpenHandedOff();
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
        form.WhileLoading = [&instance] { instance.AnswerPending(); };
        app.OnSessionEnd = [&form, &early] {
            for (const std::string& waiting : std::exchange(early, {}))
                form.QueueHandOff(waiting);
            form.EndSession();
        };
        app.OnTerminate = [&form] { form.close(); };
        // The kept text and the reopen list are up to date already; the settings and the lock go as at a
        // normal end, and no time goes on taking the windows down.
        app.OnEnd = [&form, &instance] {
            form.FormDestroy();
            instance.Release();
        };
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
        // The session is going and will kill what is left.
        if (app.TerminationRequested())
            TBrindlemarkApplication::EndNow(result);
        app.OnEnd = nullptr;
        app.OnTerminate = nullptr;
        app.OnSessionEnd = nullptr;
        app.OnException = nullptr;
    } // the settings are written here, while the lock is still held
    instance.OnOpenCommandLine = nullptr;
    instance.Release();
    return result;
}

// A start that cannot go on says why in a box too: started from a file manager, it has no terminal.
void Tell(const char* format, const TFormatArgs& args)
{
    TPhraseTranslator dialogs;
    dialogs.ApplicationTitle = TMainForm::kApplicationTitle;
    TDialogService* previous = SetDialogService(&dialogs);
    dialogs.MessageDlgFmt(format, args, mtError, Btn(mbOK), 0);
    SetDialogService(previous);
}

// The names a later start was given, each on a line of its own.
std::string FileList(const std::vector<std::string>& args)
{
    std::string list;
    for (const std::string& arg : args)
        if (!arg.starts_with("--"))
            list += "\n" + arg;
    return list;
}

// A later start: its files handed to the running instance, which answers at once (it may still be starting
// and listen only shortly after taking the lock). Within two seconds either way.
int HandOffToFirstInstance(TBrindlemarkApplication& app, TSingleInstance& instance, const std::vector<std::string>& args)
{
    app.RestoreDefaultTermination();
    const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();
    std::vector<std::string> lines = AbsoluteArguments(args, here);
    lines.insert(lines.begin(), std::string(kHandOffFolderOption) + here);
    const std::string text = BuildHandOffText(lines);
    const QDeadlineTimer deadline(2000);
    do {
        if (instance.HandOff(text, int(std::max<qint64>(deadline.remainingTime(), 1))))
            return 0;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    std::cerr << "brindlemark: the running instance did not answer on " << instance.SocketPath()
              << "; nothing was handed over\n";
    Tell("The running program did not answer on \"%s\"; nothing was handed over.%s",
         {instance.SocketPath(), FileList(args)});
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    RaiseOpenFileLimit();
    TBrindlemarkApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const std::vector<std::string> args = Arguments(argc, argv);
    std::string why;
    const std::string runtime = InstanceRuntimeDir(&why);
    if (runtime.empty()) {
        std::cerr << "brindlemark: no private runtime folder for the single-instance lock (" << why << ")\n";
        Tell("There is no private runtime folder for the program's lock (%s).", {why});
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
    Tell("Cannot make the program's lock \"%s\".", {instance.LockPath()});
    return 1;
}
