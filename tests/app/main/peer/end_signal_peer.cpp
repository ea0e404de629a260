// The application object alone, for a test that sends it end signals while its loop is busy:
//   end_signal_peer SECONDS   says "busy" and keeps the loop from running for SECONDS, then runs it; the end
//                             signals that came end it ("ended" on standard output, exit code 0)
#include "app/main/application.h"
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: end_signal_peer SECONDS\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    TBrindlemarkApplication app(argc, argv);
    app.OnSessionEnd = [] { std::fputs("session end\n", stdout); };
    app.OnTerminate = [&app] { app.exit(0); };
    app.OnEnd = [] {
        std::fputs("ended\n", stdout);
        std::fflush(stdout);
    };
    QTimer::singleShot(0, &app, [seconds] {
        std::fputs("busy\n", stdout);
        std::fflush(stdout);
        // A step that keeps the loop from the signals' socket, as a long one of the program's own does.
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    });
    const int result = app.Run();
    if (app.TerminationRequested())
        TBrindlemarkApplication::EndNow(result);
    std::fputs("not ended by a signal\n", stdout);
    return 3;
}
