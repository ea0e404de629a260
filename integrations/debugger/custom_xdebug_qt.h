// The debugger component on Qt's TCP sockets, and the class the main window holds.
#pragma once
#include "custom_xdebug.h"
#include "xdebug_tcp_server_qt.h"

class TCustomXdebug_Qt : public TCustomXdebug {
public:
    TCustomXdebug_Qt() : TCustomXdebug(std::make_unique<TXdebugTCPServer_Qt>()) {}
};

class TXdebug : public TCustomXdebug_Qt {};
