// The "Debugger" page: the debugger component the main window owns, its sessions menu, commands, locals,
// protocol, backtrace and breakpoint views, the source-line display and the server/local name mapping.
#pragma once
#include "app/documents/document_host.h"
#include "integrations/debugger/custom_xdebug_qt.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QTabWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
class THTMLChildForm;
class TLocalsModel;
class TMainActions;
class TPHPAssistant;
struct TMainParts;

// Whether a peer address is this machine's loopback (127.0.0.0/8, ::1 and their IPv4-mapped forms).
bool IsLoopbackPeer(const std::string& address);

class TDebuggerTab : public QObject {
    Q_OBJECT
public:
    static constexpr int kProtocolLines = 52;
    static constexpr int kProtocolLineLength = 4096;
    // Lines of a quiet interval shown as they come; beyond them a flood keeps only its last page, shown
    // when the interval ends (or its session does), so that lines that would scroll out before a paint
    // are never laid out. While the flood lasts its pages come at the longer interval.
    static constexpr int kProtocolLinesAtOnce = 16;
    static constexpr int kProtocolIntervalMs = 40;
    static constexpr int kProtocolFloodIntervalMs = 200;

    // php: the PHP function tab, whose function a function breakpoint takes.
    TDebuggerTab(TMainParts& parts, TPHPAssistant& php);
    ~TDebuggerTab() override;

    TXdebug Xdebugger;

    QDockWidget* DockDebug;
    QWidget* BottomTabDebug;
    QToolBar* ToolbarDebug;
    QMenu* menu_xdebug;
    QMenu* menu_xdebugsessions;
    QAction* Act_Xdb_Connections;
    QTabWidget* PageXdebug;
    QTreeView* TreeXdebug_Locals;
    QLabel* LabelXdbVarType;
    QPlainTextEdit* LabelXdbVarValue;
    QPlainTextEdit* MemoXdebugProtocol;
    QTreeWidget* ListXdebugBacktrace;
    QTreeWidget* ListXdebug_Breakpoints;

    // The listening address and the accepted peers from the options: [Debugger] AllowedPeers and every
    // address of the directory-to-URL map. The options dialog calls it after OK.
    void UpdateDebuggerPeers();
    // The peers the component accepts beside loopback, as UpdateDebuggerPeers sets them.
    std::vector<std::string> AcceptedPeers() const;

    // The current session (the checked item of the Sessions menu), or none.
    TXdebugSession* CurrentSession();
    void SelectSession(uint64_t serial);
    void ShowSourceLine(const std::string& fileName, int32_t line, bool mark);

    // The text windows' gutter and their marks.
    void ToggleBreakpoint(const std::string& fileName, int32_t line);
    std::vector<TDocumentBreakpoint> Breakpoints() const;

    void Activate();
    void AddFunctionBreakpoint();
    void AddSelectedFunctionBreakpoint();
    void DeleteBreakpoint();
    void ShowConnections();

private:
    void BuildPage();
    void BuildMenu();
    void BindActions();
    void BindComponent();
    void SessionStarted(TXdebugSession& session);
    void SessionGone(TXdebugSession& session);
    void QueueStop(uint64_t serial);
    void QueueSignal(uint64_t serial, const TXdebugSignal& signal);
    // A line of the sessions' traffic; under a flood only the last page of it is shown.
    void AddProtocolLine(const std::string& text);
    // What the window itself says of the user's doing: shown at once, after what the sessions said.
    void TellProtocolLine(const std::string& text);
    void FlushProtocolLines();
    void RefreshSessionItems(uint64_t leaving);
    void DetermineCurrentSession(uint64_t leaving);
    QAction* ItemOf(uint64_t serial) const;
    void UpdateActionStates(TXdebugSession* session);
    void ShowSessionState(TXdebugSession* session);
    void RebuildBacktrace(TXdebugSession* session);
    void RebuildLocals(TXdebugSession* session);
    void LocalsSelectionChanged();
    void RebuildBreakpoints();
    void RefreshDocumentMarks();
    void ShowActivation();
    void StartListening();
    void HideExecutionLine();
    void ShowLine();

    TMainParts& parts_;
    TMainActions& actions_;
    TPHPAssistant& php_;
    QActionGroup* sessionGroup_;
    std::unique_ptr<TLocalsModel> locals_;
    QPointer<THTMLChildForm> executionDocument_;
    std::set<uint64_t> signalling_;   // sessions whose signal box is queued or open
    std::set<uint64_t> stopping_;     // sessions whose stop is queued for showing
    std::set<uint64_t> stopAfterBox_; // stops that wait for the session's signal box
    int protocolShownAtOnce_ = 0;           // protocol lines shown as they came in this interval
    std::deque<std::string> pendingProtocol_; // the last of the others, shown when the interval ends
    QTimer* protocolInterval_;
    bool protocolFlood_ = false; // the last interval ended with lines not shown as they came
};
