// Feeds arbitrary bytes, in pieces the input chooses, through a connection's receive step into a
// debug session whose owner reacts the way a user would (continue, kill, read the variables).
#include "integrations/debugger/custom_xdebug.h"
#include "tests/integrations/debugger/fake_transport.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Walk(const TPHPVariable& v, int& count)
{
    ++count;
    for (int i = 0; i < v.Count(); ++i)
        Walk(*v.Items(i), count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choices = data[0], pieceSeed = data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    auto owned = std::make_unique<TFakeServer>();
    TFakeServer& server = *owned;
    auto x = std::make_unique<TCustomXdebug>(std::move(owned));
    x->ScriptAutoStart = choices & 1;
    x->AddLineBreakpoint("/srv/www/a.php", 3);
    x->AddFunctionBreakpoint("main");
    x->OnSessionStop = [choices](TCustomXdebug&, TXdebugSession& s, const TXdebugBreak&) {
        if (choices & 2)
            s.Kill();
    };
    x->OnSessionUpdate = [choices](TCustomXdebug&, TXdebugSession& s) {
        if ((choices & 4) && s.State() == ssStopped)
            s.Cont();
    };
    x->OnSessionVariablesUpdate = [](TCustomXdebug&, TXdebugSession& s) {
        int count = 0;
        Walk(s.Locals().Root(), count);
        Walk(s.Superglobals().Root(), count);
    };
    x->OnSessionSignal = [choices](TCustomXdebug& owner, TXdebugSession&, const TXdebugSignal& signal) {
        if (choices & 8)
            owner.AddLineBreakpoint(signal.LocalFileName, signal.Line);
    };

    TFakeConnection* connection = server.Connect();
    // Piece sizes from a small generator seeded by the input; the event loop turns between pieces.
    uint32_t state = pieceSeed | 0x100u;
    size_t at = 0;
    while (at < text.size()) {
        state = state * 1103515245u + 12345u;
        const size_t piece = 1 + (state >> 16) % 64;
        if (!connection->Closing())
            connection->Receive(std::string_view(text).substr(at, piece));
        at += piece;
        if ((state >> 8) % 7 == 0)
            server.RunPosted();
        if (server.ConnectionCount() == 0)
            break;
    }
    if (server.ConnectionCount() > 0 && (choices & 16)) {
        x.reset(); // freed with a live session
        return 0;
    }
    if (server.ConnectionCount() > 0)
        server.Lose(*connection);
    server.RunPosted();
    if (x->Sessions().Count() != 0 || server.ConnectionCount() != 0)
        __builtin_trap();
    return 0;
}
