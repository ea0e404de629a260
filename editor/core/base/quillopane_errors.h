// The editor family's own exception classes; their messages are fixed English texts.
#pragma once
#include "platform/exceptions.h"

class EQuillopane : public Exception { using Exception::Exception; };
class EKeywords : public EQuillopane { using EQuillopane::EQuillopane; };
// A keyword table that would outgrow its cap.
class EKeywordTableFull : public EKeywords { using EKeywords::EKeywords; };
class EKeyControllerException : public EQuillopane { using EQuillopane::EQuillopane; };
class EAmbigiousKeyPair : public EKeyControllerException { using EKeyControllerException::EKeyControllerException; };
class EFileSaveError : public EQuillopane { using EQuillopane::EQuillopane; };
// Stored tables of an older format met while the component is read from a stored form.
class EQuillopaneParserError : public EQuillopane { using EQuillopane::EQuillopane; };
