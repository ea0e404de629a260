/* Interface 3 whose first run starts a thread that keeps counting while the program runs. */
#include "integrations/plugins/brindlemark_plugin.h"
#include <pthread.h>
#include <time.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int started;
static long long ticks;

static void* Count(void* unused)
{
    (void)unused;
    const struct timespec pause = {0, 1000000};
    for (;;) {
        pthread_mutex_lock(&lock);
        ++ticks;
        pthread_mutex_unlock(&lock);
        nanosleep(&pause, NULL);
    }
    return NULL;
}

int32_t Init_InterfaceVersion(void) { return 3; }
const char* Init_PlugInName(void) { return "Thread"; }

/* How often the thread counted, and how many runs started it. */
long long FixtureThreadTicks(void)
{
    pthread_mutex_lock(&lock);
    const long long n = ticks;
    pthread_mutex_unlock(&lock);
    return n;
}
int FixtureThreadStarts(void) { return started; }

int32_t Start_Plugin(uintptr_t window, void* system, TBrindlemarkCallBack callBack)
{
    (void)window;
    (void)system;
    (void)callBack;
    if (!started) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, Count, NULL) == 0) {
            pthread_detach(thread);
            ++started;
        }
    }
    return 0;
}
