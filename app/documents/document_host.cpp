/*
 * Holds the one process-wide host pointer, null until set and never deleted here.
 */
#include "document_host.h"

namespace {
TDocumentHost* gHost = nullptr;
}

TDocumentHost* DocumentHost() { return gHost; }

TDocumentHost* SetDocumentHost(TDocumentHost* host)
{
    TDocumentHost* previous = gHost;
    gHost = host;
    return previous;
}
