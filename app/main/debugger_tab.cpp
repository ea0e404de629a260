/*
 * Runs the debugger's dock page, menu and commands on top of the Xdebug component. The component's
 * events come in through the handlers set in BindComponent, which refresh the session menu and the
 * locals, backtrace and protocol views. The checked item of the session menu decides which session
 * is current, and sessions are looked up by serial number because they may vanish between an event
 * and its handling. Whatever may open a document or a message box is queued until the event has
 * returned. Listening starts and stops through Activate, using the address, port and peers of the
 * options.
 */
#include "debugger_tab.h"
#include "app/documents/html_child_form.h"
#include "app/main/debugger_connections.h"
#include "app/main/locals_model.h"
#include "app/main/main_actions.h"
#include "app/main/main_parts.h"
#include "app/documents/document_creation.h"
#include "app/main/php_assistant.h"
#include "assist/dir2url/dir2url_collection.h"
#include "platform/codepage.h"
#include "platform/gui/menu_mnemonics.h"
#include "platform/gui/image_list.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Holds the breakpoint's index in the component, which is valid only until breakpoints are added
// or removed; RebuildBreakpoints renews it.
constexpr int kBreakpointRole = Qt::UserRole;

// The numbers are positions in the main image list and must agree with the table order in
// AddDebuggerImages. No session, and any state without a case of its own, shows picture 126.
int SessionStateImage(const TXdebugSession* session)
{
    if (!session)
        return 126;
    switch (session->State()) {
    case ssInitialised: return 130;
    case ssRunning: return 125;
    case ssStopped: return 131;
    case ssClosed: return 127;
    default: return 126;
    }
}

// An index the list does not hold gives an empty icon, so a list without the debugger's pictures
// still works.
QIcon MainIcon(const TMainActions& actions, int index)
{
    return actions.Images().Valid(index) ? actions.Images().Icon(index) : QIcon();
}

// The error code overload does not throw when the path cannot be examined; that counts as no file.
bool IsExistingFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers);
    return list;
}

} // namespace

// Decides whether the peer shares this machine's file names, in which case the path mapping is
// skipped. Text that is not an address, the empty string included, counts as remote.
bool IsLoopbackPeer(const std::string& address)
{
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(address)))
        return false;
    bool mapped = false;
    const quint32 v4 = host.toIPv4Address(&mapped);
    if (mapped)
        return (v4 >> 24) == 127;
    return host.isLoopback();
}

// The order matters: BuildPage creates the views and BuildMenu the session group and the
// Connections action, which BindActions and BindComponent then connect. The first refresh calls
// come last because they touch all of these.
TDebuggerTab::TDebuggerTab(TMainParts& parts, TPHPAssistant& php)
    : QObject(&parts.Window), parts_(parts), actions_(parts.Actions), php_(php), locals_(std::make_unique<TLocalsModel>())
{
    locals_->Images = &actions_.Images();
    BuildPage();
    BuildMenu();
    BindActions();
    BindComponent();
    Xdebugger.ScriptAutoStart = true;
    UpdateActionStates(nullptr);
    ShowSessionState(nullptr);
    ShowActivation();
    RebuildBreakpoints();
}

TDebuggerTab::~TDebuggerTab()
{
    // The component's last events must not reach views that are going.
    Xdebugger.OnSessionStart = nullptr;
    // Every handler that reaches a view is dropped before the component is switched off, since
    // closing sessions may raise events of its own.
    Xdebugger.OnSessionUpdate = nullptr;
    Xdebugger.OnSessionBacktraceUpdate = nullptr;
    Xdebugger.OnSessionVariablesUpdate = nullptr;
    Xdebugger.OnSessionVariableUpdate = nullptr;
    Xdebugger.OnSessionClose = nullptr;
    Xdebugger.OnSessionDestroy = nullptr;
    Xdebugger.OnSessionStop = nullptr;
    Xdebugger.OnSessionSignal = nullptr;
    Xdebugger.OnProtocol = nullptr;
    // The tree belongs to the window's widgets and can outlive this object, while the model is
    // owned here, so the view must let go of it first.
    TreeXdebug_Locals->setModel(nullptr);
    Xdebugger.SetActive(false);
}

// ---- the page ----

void TDebuggerTab::BuildPage()
{
    DockDebug = new QDockWidget(Tr(Phrase("Debugger")), &parts_.Window);
    DockDebug->setObjectName(QStringLiteral("DockDebug"));
    BottomTabDebug = new QWidget(DockDebug);
    BottomTabDebug->setObjectName(QStringLiteral("BottomTabDebug"));
    ToolbarDebug = new QToolBar(BottomTabDebug);
    ToolbarDebug->setObjectName(QStringLiteral("ToolbarDebug"));
    ToolbarDebug->setOrientation(Qt::Vertical);
    ToolbarDebug->setToolButtonStyle(Qt::ToolButtonTextOnly);

    PageXdebug = new QTabWidget(BottomTabDebug);
    PageXdebug->setObjectName(QStringLiteral("PageXdebug"));

    auto* localsPage = new QSplitter(Qt::Horizontal, PageXdebug);
    localsPage->setObjectName(QStringLiteral("TabXdebug_Locals"));
    TreeXdebug_Locals = new QTreeView(localsPage);
    TreeXdebug_Locals->setObjectName(QStringLiteral("TreeXdebug_Locals"));
    TreeXdebug_Locals->setHeaderHidden(true);
    TreeXdebug_Locals->setUniformRowHeights(true);
    TreeXdebug_Locals->setModel(locals_.get());
    auto* valuePane = new QWidget(localsPage);
    LabelXdbVarType = new QLabel(valuePane);
    LabelXdbVarType->setObjectName(QStringLiteral("LabelXdbVarType"));
    LabelXdbVarType->setTextFormat(Qt::PlainText);
    LabelXdbVarValue = new QPlainTextEdit(valuePane);
    LabelXdbVarValue->setObjectName(QStringLiteral("LabelXdbVarValue"));
    LabelXdbVarValue->setReadOnly(true);
    auto* valueLayout = new QVBoxLayout(valuePane);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->addWidget(LabelXdbVarType);
    valueLayout->addWidget(LabelXdbVarValue, 1);
    PageXdebug->addTab(localsPage, Tr(Phrase("Local variables")));

    MemoXdebugProtocol = new QPlainTextEdit(PageXdebug);
    MemoXdebugProtocol->setObjectName(QStringLiteral("MemoXdebugProtocol"));
    MemoXdebugProtocol->setReadOnly(true);
    // The view itself discards its oldest lines beyond this number, so the page cannot grow
    // without bound during a long session.
    MemoXdebugProtocol->setMaximumBlockCount(kProtocolLines);
    MemoXdebugProtocol->setLineWrapMode(QPlainTextEdit::NoWrap);
    protocolInterval_ = new QTimer(this);
    protocolInterval_->setSingleShot(true);
    protocolInterval_->setInterval(kProtocolIntervalMs);
    connect(protocolInterval_, &QTimer::timeout, this, [this] {
        // A flood's pages come at longer intervals until one passes without a line.
        protocolFlood_ = !pendingProtocol_.empty();
        // The flag above has to be taken before this call, which empties the list it is read from.
        // After a quiet interval the timer is not restarted, and the next line counts as the first
        // of a new burst.
        FlushProtocolLines();
        if (protocolFlood_)
            protocolInterval_->start(kProtocolFloodIntervalMs);
    });
    PageXdebug->addTab(MemoXdebugProtocol, Tr(Phrase("Protocol")));

    ListXdebugBacktrace = MakeList(PageXdebug, "ListXdebugBacktrace",
                                   {Tr(Phrase("Function")), Tr(Phrase("File")), Tr(Phrase("Line"))});
    PageXdebug->addTab(ListXdebugBacktrace, Tr(Phrase("Backtrace")));
    ListXdebug_Breakpoints =
        MakeList(PageXdebug, "ListXdebug_Breakpoints", {Tr(Phrase("File/Function")), Tr(Phrase("LineNo"))});
    PageXdebug->addTab(ListXdebug_Breakpoints, Tr(Phrase("Breakpoints")));

    auto* layout = new QHBoxLayout(BottomTabDebug);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolbarDebug);
    layout->addWidget(PageXdebug, 1);
    DockDebug->setWidget(BottomTabDebug);
    parts_.Window.addDockWidget(Qt::BottomDockWidgetArea, DockDebug);
    DockDebug->setVisible(parts_.Options.Show);

    // The selection model came with the setModel call above. Giving the tree another model would
    // replace it and silently lose this connection, which is why RebuildLocals changes the list
    // inside the model instead.
    connect(TreeXdebug_Locals->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { LocalsSelectionChanged(); });
    connect(ListXdebug_Breakpoints, &QTreeWidget::currentItemChanged, this,
            [this] { actions_.Act_Xdb_delbreak->setEnabled(ListXdebug_Breakpoints->currentItem() != nullptr); });
    // The index is checked against the present count before use. Function breakpoints have no
    // source line to go to, so a double click on them does nothing.
    connect(ListXdebug_Breakpoints, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        const int index = row->data(0, kBreakpointRole).toInt();
        if (index >= 0 && index < Xdebugger.BreakpointCount() && Xdebugger.Breakpoints(index)->Kind == bkLine)
            ShowSourceLine(Xdebugger.Breakpoints(index)->File, Xdebugger.Breakpoints(index)->Line, false);
    });
    connect(ListXdebugBacktrace, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        // The row holds the name as the debugged side reported it, so it goes through the same
        // mapping as the component's own requests. Without a session the address is empty, which
        // counts as remote, and the map is still consulted.
        TXdebugSession* session = CurrentSession();
        std::string file = QStringToBytes(row->text(1));
        if (Xdebugger.OnRequestLocalFilename)
            Xdebugger.OnRequestLocalFilename(Xdebugger, session ? session->PeerIP() : std::string(), file);
        ShowSourceLine(file, row->text(2).toInt(), false);
    });
}

void TDebuggerTab::BuildMenu()
{
    TMainActions& a = actions_;
    menu_xdebug = new QMenu(Tr(Phrase("X&debug")), &parts_.Window);
    menu_xdebug->setObjectName(QStringLiteral("menu_xdebug"));
    menu_xdebugsessions = new QMenu(Tr(Phrase("S&essions")), menu_xdebug);
    menu_xdebugsessions->setObjectName(QStringLiteral("menu_xdebugsessions"));
    // The checked action of this exclusive group is the record of which session is current;
    // CurrentSession reads it back, and there is no separate field to keep in step.
    sessionGroup_ = new QActionGroup(menu_xdebugsessions);
    sessionGroup_->setExclusive(true);
    Act_Xdb_Connections = new QAction(Tr(Phrase("&Connections...")), &parts_.Window);
    Act_Xdb_Connections->setObjectName(QStringLiteral("Act_Xdb_Connections"));

    a.Act_xdebugactivate->setCheckable(true);
    menu_xdebug->addAction(a.Act_xdebugactivate);
    menu_xdebug->addAction(Act_Xdb_Connections);
    menu_xdebug->addMenu(menu_xdebugsessions);
    menu_xdebug->addSeparator();
    // One list serves both the menu and the toolbar, so the two offer the same stepping commands
    // in the same order.
    const QList<QAction*> commands = {a.Act_Xdb_run,      a.Act_Xdb_next,     a.Act_Xdb_stepin,
                                      a.Act_Xdb_stepout,  a.Act_Xdb_showline, a.Act_Xdb_Quit,
                                      a.Act_Xdb_kill};
    menu_xdebug->addActions(commands);
    menu_xdebug->addSeparator();
    menu_xdebug->addActions({a.Act_Xdb_addbreak, a.Act_Xdb_SelFuncBreak, a.Act_Xdb_delbreak});

    ToolbarDebug->addAction(a.Act_xdebugactivate);
    ToolbarDebug->addAction(menu_xdebugsessions->menuAction());
    ToolbarDebug->addSeparator();
    ToolbarDebug->addActions(commands);
    ToolbarDebug->addSeparator();
    ToolbarDebug->addActions({a.Act_Xdb_addbreak, a.Act_Xdb_delbreak});

    // Before the Window menu, as the other tool menus.
    QMenuBar* bar = parts_.Window.menuBar();
    // Found by its translated caption. If no such menu exists this stays null, and insertMenu then
    // appends at the end of the bar.
    QAction* before = nullptr;
    for (QAction* item : bar->actions())
        if (item->menu() && item->menu()->title() == Tr(Phrase("&Window")))
            before = item;
    bar->insertMenu(before, menu_xdebug);
    menu_xdebug->menuAction()->setVisible(parts_.Options.Show);

    connect(menu_xdebugsessions, &QMenu::aboutToShow, this, [this] {
        // Captions and images only: the views stay as they are.
        size_t n = 0;
        // actions() returns a list of its own, so deleting an item does not disturb the loop. A
        // deleted item uses up no number, so the captions stay consecutive.
        for (QAction* item : sessionGroup_->actions()) {
            TXdebugSession* session = Xdebugger.Sessions().FindBySerial(item->data().toULongLong());
            if (!session) {
                delete item;
                continue;
            }
            const std::string& name = session->ScriptName();
            item->setText(NumberedCaption(n++, BytesToQString(name.empty() ? "Session" : name)));
            item->setIcon(MainIcon(actions_, SessionStateImage(session)));
        }
    });
}

void TDebuggerTab::BindActions()
{
    TMainActions& a = actions_;
    // The session is looked up when the action fires, not when it is connected, so a command
    // always goes to the session current at that moment and does nothing when there is none.
    const auto onCurrent = [this](QAction* action, auto command) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (TXdebugSession* session = CurrentSession())
                command(*session);
        });
    };
    // One command covers two steps: an initialised session is started, a stopped one continued.
    // The state is tested again here although UpdateActionStates greys the action, because it may
    // have changed since the last refresh.
    onCurrent(a.Act_Xdb_run, [](TXdebugSession& s) {
        if (s.State() == ssInitialised)
            s.Run();
        else if (s.State() == ssStopped)
            s.Cont();
    });
    onCurrent(a.Act_Xdb_next, [](TXdebugSession& s) {
        if (s.State() == ssStopped)
            s.Next();
    });
    onCurrent(a.Act_Xdb_stepin, [](TXdebugSession& s) {
        if (s.State() == ssStopped)
            s.StepIn();
    });
    onCurrent(a.Act_Xdb_stepout, [](TXdebugSession& s) {
        if (s.State() == ssStopped)
            s.StepOut();
    });
    onCurrent(a.Act_Xdb_Quit, [](TXdebugSession& s) { s.Quit(); });
    onCurrent(a.Act_Xdb_kill, [](TXdebugSession& s) { s.Kill(); });
    connect(a.Act_Xdb_showline, &QAction::triggered, this, [this] { ShowLine(); });
    connect(a.Act_Xdb_addbreak, &QAction::triggered, this, [this] { AddFunctionBreakpoint(); });
    connect(a.Act_Xdb_SelFuncBreak, &QAction::triggered, this, [this] { AddSelectedFunctionBreakpoint(); });
    connect(a.Act_Xdb_delbreak, &QAction::triggered, this, [this] { DeleteBreakpoint(); });
    connect(a.Act_xdebugactivate, &QAction::triggered, this, [this] { Activate(); });
    connect(Act_Xdb_Connections, &QAction::triggered, this, [this] { ShowConnections(); });
    // These three work without a session, so they are enabled once here and left out of
    // UpdateActionStates.
    for (QAction* action : {a.Act_Xdb_addbreak, a.Act_Xdb_SelFuncBreak, a.Act_xdebugactivate})
        action->setEnabled(true);
    // Nothing is selected yet; from here on the action follows the current row of the breakpoint
    // list.
    a.Act_Xdb_delbreak->setEnabled(false);
}

void TDebuggerTab::BindComponent()
{
    TXdebug& x = Xdebugger;
    x.OnSessionStart = [this](TCustomXdebug&, TXdebugSession& s) { SessionStarted(s); };
    x.OnSessionClose = [this](TCustomXdebug&, TXdebugSession& s) { SessionGone(s); };
    x.OnSessionDestroy = [this](TCustomXdebug&, TXdebugSession& s) { SessionGone(s); };
    // The menu icon is refreshed for any session's update, but always from the current one. The
    // commands change only when the current session itself was updated.
    x.OnSessionUpdate = [this](TCustomXdebug&, TXdebugSession& s) {
        TXdebugSession* current = CurrentSession();
        ShowSessionState(current);
        if (current == &s)
            UpdateActionStates(&s);
    };
    // Stops and signals are only queued here, because showing a line or a box inside the event
    // could let the session be destroyed while the component is still using it.
    x.OnSessionStop = [this](TCustomXdebug&, TXdebugSession& s, const TXdebugBreak&) { QueueStop(s.Serial()); };
    x.OnSessionSignal = [this](TCustomXdebug&, TXdebugSession& s, const TXdebugSignal& g) {
        QueueSignal(s.Serial(), g);
    };
    // Another session's backtrace leaves the current one's shown.
    x.OnSessionBacktraceUpdate = [this](TCustomXdebug&, TXdebugSession& s) {
        if (CurrentSession() == &s)
            RebuildBacktrace(&s);
    };
    // The tree holds a pointer to the session's list. If it still shows the list of a session that
    // is no longer current, it is emptied rather than left on data that has changed.
    x.OnSessionVariablesUpdate = [this](TCustomXdebug&, TXdebugSession& s) {
        if (CurrentSession() == &s)
            RebuildLocals(&s);
        else if (locals_->Shows(&s.Locals()))
            RebuildLocals(nullptr);
    };
    // A variable read into the list the tree shows: the tree lets go of it at once and shows the list
    // again after the event (a printed value comes without a list update).
    x.OnSessionVariableUpdate = [this](TCustomXdebug&, TXdebugSession& s, TPHPVariable&) {
        if (!locals_->Shows(&s.Locals()))
            return;
        RebuildLocals(nullptr);
        // The serial is kept instead of the reference, since the session may be gone when the
        // queued call runs. That call also does nothing if another session has become current or
        // the list is already shown again, so a run of variable events costs one rebuild, not one
        // each.
        const uint64_t serial = s.Serial();
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                TXdebugSession* current = CurrentSession();
                if (current && current->Serial() == serial && !locals_->Shows(&current->Locals()))
                    RebuildLocals(current);
            },
            Qt::QueuedConnection);
    };
    x.OnProtocol = [this](TCustomXdebug&, const std::string& line) { AddProtocolLine(line); };
    // A debugger on this machine names the files as they are here.
    x.OnRequestLocalFilename = [this](TCustomXdebug&, const std::string& ip, std::string& name) {
        if (!IsLoopbackPeer(ip))
            name = parts_.Dir2URLs.ServerPathToFile(name, ip);
    };
    // The way back for names sent to the debugger: a remote peer gets the mapped server path, a
    // local one the name unchanged.
    x.OnRequestServerFilename = [this](TCustomXdebug&, const std::string& ip, std::string& name) {
        if (!IsLoopbackPeer(ip))
            name = parts_.Dir2URLs.FileToServerPath(name);
    };
}

// ---- sessions ----

void TDebuggerTab::SessionStarted(TXdebugSession& session)
{
    // The item belongs to the group and carries the session's serial, by which ItemOf and
    // CurrentSession find it. The caption is provisional and is replaced when the items are
    // refreshed or the menu opens.
    auto* item = new QAction(Tr(Phrase("Session")), sessionGroup_);
    item->setCheckable(true);
    item->setData(QVariant::fromValue<qulonglong>(session.Serial()));
    item->setIcon(MainIcon(actions_, SessionStateImage(&session)));
    menu_xdebugsessions->addAction(item);
    const uint64_t serial = session.Serial();
    connect(item, &QAction::triggered, this, [this, serial] { SelectSession(serial); });
    menu_xdebugsessions->setEnabled(true);
    // The first session becomes current by itself. Later ones only join the menu, so a new request
    // does not pull the views away from the one being debugged.
    if (sessionGroup_->actions().size() == 1)
        SelectSession(serial);
}

void TDebuggerTab::SessionGone(TXdebugSession& session)
{
    // What the session said last shows as it ends, not an interval later.
    FlushProtocolLines();
    // Close and destroy both end up here, so the item may already be gone the second time.
    // Deleting an action also takes it out of its group and menus.
    if (QAction* item = ItemOf(session.Serial()))
        delete item;
    actions_.Act_Xdb_Quit->setEnabled(false);
    // The model must release the list before the session that owns it disappears.
    if (locals_->Shows(&session.Locals()))
        RebuildLocals(nullptr);
    // The serial is passed on because the component may still list the session during this event;
    // it is then treated as gone regardless.
    DetermineCurrentSession(session.Serial());
    menu_xdebugsessions->setEnabled(!sessionGroup_->actions().isEmpty());
}

QAction* TDebuggerTab::ItemOf(uint64_t serial) const
{
    for (QAction* item : sessionGroup_->actions())
        if (item->data().toULongLong() == serial)
            return item;
    return nullptr;
}

// Drops the items whose session is gone or is the one leaving, renews captions and icons, and
// redraws the views for the checked item. It picks no new current session; DetermineCurrentSession
// does that afterwards.
void TDebuggerTab::RefreshSessionItems(uint64_t leaving)
{
    const QList<QAction*> items = sessionGroup_->actions();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        QAction* item = *it;
        const uint64_t serial = item->data().toULongLong();
        TXdebugSession* session = serial == leaving ? nullptr : Xdebugger.Sessions().FindBySerial(serial);
        if (!session) {
            delete item;
            continue;
        }
        item->setText(BytesToQString(session->ScriptName().empty() ? "Session" : session->ScriptName()));
        item->setIcon(MainIcon(actions_, SessionStateImage(session)));
        if (item->isChecked()) {
            UpdateActionStates(session);
            RebuildLocals(session);
            RebuildBacktrace(session);
        }
    }
    // With the last session gone nothing may keep showing its data, so the views, the commands and
    // the execution mark in the document are all cleared.
    if (sessionGroup_->actions().isEmpty()) {
        UpdateActionStates(nullptr);
        RebuildBacktrace(nullptr);
        RebuildLocals(nullptr);
        HideExecutionLine();
    }
    RebuildBreakpoints();
}

void TDebuggerTab::DetermineCurrentSession(uint64_t leaving)
{
    RefreshSessionItems(leaving);
    const QList<QAction*> items = sessionGroup_->actions();
    if (items.isEmpty()) {
        ShowSessionState(nullptr);
        return;
    }
    // Deleting the checked item leaves the group without one, and then the oldest remaining
    // session takes over. Otherwise the choice stands and only its icon is refreshed.
    QAction* checked = sessionGroup_->checkedAction();
    if (!checked)
        SelectSession(items.front()->data().toULongLong());
    else
        ShowSessionState(CurrentSession());
}

// Can be null even with an item checked, when the component no longer knows that serial, so
// callers have to test the result.
TXdebugSession* TDebuggerTab::CurrentSession()
{
    QAction* checked = sessionGroup_->checkedAction();
    return checked ? Xdebugger.Sessions().FindBySerial(checked->data().toULongLong()) : nullptr;
}

void TDebuggerTab::SelectSession(uint64_t serial)
{
    QAction* item = ItemOf(serial);
    TXdebugSession* session = Xdebugger.Sessions().FindBySerial(serial);
    if (!item || !session)
        return;
    // setChecked emits toggled but not triggered, so the menu handler that calls this method is
    // not entered again. Unchecking the previous item is left to the exclusive group.
    item->setChecked(true);
    UpdateActionStates(session);
    RebuildBacktrace(session);
    RebuildLocals(session);
    ShowSessionState(session);
}

void TDebuggerTab::UpdateActionStates(TXdebugSession* session)
{
    TMainActions& a = actions_;
    // With no session the state is -1, which must differ from all real states so that the
    // comparisons below turn everything off.
    const int state = session ? session->State() : -1;
    a.Act_Xdb_run->setEnabled(state == ssInitialised || state == ssStopped);
    for (QAction* action : {a.Act_Xdb_next, a.Act_Xdb_stepin, a.Act_Xdb_stepout})
        action->setEnabled(state == ssStopped);
    a.Act_Xdb_Quit->setEnabled(session != nullptr);
    a.Act_Xdb_kill->setEnabled(session != nullptr);
    // Stepping needs a session that is stopped, but the last known place can still be shown after
    // a fatal error or once the session has closed.
    a.Act_Xdb_showline->setEnabled(state == ssStopped || state == ssFatalError || state == ssClosed);
}

void TDebuggerTab::ShowSessionState(TXdebugSession* session)
{
    menu_xdebugsessions->menuAction()->setIcon(MainIcon(actions_, SessionStateImage(session)));
    menu_xdebugsessions->setEnabled(Xdebugger.Sessions().Count() > 0 && !sessionGroup_->actions().isEmpty());
}

// ---- the events that may open a document or a box: after the component's event has returned ----

void TDebuggerTab::QueueStop(uint64_t serial)
{
    // One queued showing per session: a burst of stops shows the last place once.
    if (!stopping_.insert(serial).second)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            // Cleared before anything is shown, so a stop that arrives while a document is being
            // opened is queued anew instead of being lost.
            stopping_.erase(serial);
            // A message box for this session is open and this call runs inside its event loop. The
            // stop is remembered, and QueueSignal shows the line once the box is closed.
            if (signalling_.count(serial)) {
                stopAfterBox_.insert(serial);
                return;
            }
            if (Xdebugger.Sessions().FindBySerial(serial))
                ShowLine();
        },
        Qt::QueuedConnection);
}

void TDebuggerTab::QueueSignal(uint64_t serial, const TXdebugSignal& signal)
{
    // One box per session at a time; what comes meanwhile is on the protocol page only.
    if (!signalling_.insert(serial).second) {
        AddProtocolLine(signal.Type + ": " + signal.Message);
        return;
    }
    // The signal is captured by value, since the event's object need not exist any longer when the
    // box is finally shown.
    QMetaObject::invokeMethod(
        this,
        [this, serial, signal] {
            if (Xdebugger.Sessions().FindBySerial(serial))
                Dialogs().MessageDlgFmt("%s in file \"%s\" at line %d. %s %s",
                                        {signal.Type, signal.LocalFileName, signal.Line, "\n", signal.Message},
                                        mtWarning, Btn(mbOK), 0);
            // Released only after the box has closed. Until then further signals of this session
            // go to the protocol page, and stops are set aside.
            signalling_.erase(serial);
            // The session may have gone while the box was open.
            SelectSession(serial);
            // erase returns 1 when a stop was set aside while the box was open, so this both tests
            // and consumes the note.
            if (stopAfterBox_.erase(serial) && Xdebugger.Sessions().FindBySerial(serial))
                ShowLine();
        },
        Qt::QueuedConnection);
}

// Shows the first lines of a burst at once and collects the rest for the timer, so that a flood of
// traffic does not make the view lay out text for each line. At most kProtocolLines wait; beyond
// that the oldest is lost, as it would have scrolled out of the view anyway.
void TDebuggerTab::AddProtocolLine(const std::string& text)
{
    // A view into the caller's text, cut to the length limit without a copy; a shorter line is
    // taken whole.
    const std::string_view cut = std::string_view(text).substr(0, size_t(kProtocolLineLength));
    // An idle timer means the last interval passed quietly, so a new burst begins with a full
    // allowance of immediate lines.
    if (!protocolInterval_->isActive()) {
        protocolInterval_->start(kProtocolIntervalMs);
        protocolShownAtOnce_ = 0;
    }
    // Lines go straight to the view only while none are waiting; otherwise a new one would
    // overtake the older ones in the list.
    if (!protocolFlood_ && protocolShownAtOnce_ < kProtocolLinesAtOnce && pendingProtocol_.empty()) {
        ++protocolShownAtOnce_;
        MemoXdebugProtocol->appendPlainText(BytesToQString(cut));
        return;
    }
    // Kept as bytes: a line that scrolls out before the interval ends is never converted nor laid out.
    if (pendingProtocol_.size() == size_t(kProtocolLines)) {
        // The string dropped from the front is refilled and put at the back, so its buffer is used
        // again and a long flood causes few allocations.
        std::string reused = std::move(pendingProtocol_.front());
        pendingProtocol_.pop_front();
        reused.assign(cut);
        pendingProtocol_.push_back(std::move(reused));
    } else {
        pendingProtocol_.emplace_back(cut);
    }
}

// For the program's own messages, which must appear immediately. What is waiting is written first
// so that the page stays in order.
void TDebuggerTab::TellProtocolLine(const std::string& text)
{
    FlushProtocolLines();
    MemoXdebugProtocol->appendPlainText(BytesToQString(std::string_view(text).substr(0, size_t(kProtocolLineLength))));
}

void TDebuggerTab::FlushProtocolLines()
{
    // Without this test an empty append would add a blank line to the page.
    if (pendingProtocol_.empty())
        return;
    std::string page;
    for (const std::string& line : pendingProtocol_) {
        if (!page.empty())
            page += '\n';
        page += line;
    }
    pendingProtocol_.clear();
    // The waiting lines go in as one text, so the view is updated once rather than for each line.
    MemoXdebugProtocol->appendPlainText(BytesToQString(page));
}

// ---- views ----

void TDebuggerTab::RebuildBacktrace(TXdebugSession* session)
{
    ListXdebugBacktrace->clear();
    if (!session)
        return;
    const TXdebugTrace& trace = session->Backtrace();
    // Collected first and added in one call, so the view is not updated for each frame. The
    // double-click handler reads the file from column 1 and the line from column 2, so the column
    // order is fixed.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(trace.Count());
    for (int i = 0; i < trace.Count(); ++i) {
        const TXdebugTraceItem& frame = trace.Items(i);
        rows.append(new QTreeWidgetItem({BytesToQString(frame.Functionname), BytesToQString(frame.Filename),
                                         QString::number(frame.LineNo)}));
    }
    ListXdebugBacktrace->addTopLevelItems(rows);
}

void TDebuggerTab::RebuildLocals(TXdebugSession* session)
{
    // The model receives a pointer to the session's own list, which is why the event handlers
    // detach it before the list changes or goes. Null empties the tree.
    locals_->SetVariables(session ? &session->Locals() : nullptr);
    // Called directly because the value pane must follow even if the change of list raises no
    // selection signal.
    LocalsSelectionChanged();
}

void TDebuggerTab::LocalsSelectionChanged()
{
    const TPHPVariable* variable = locals_->Variable(TreeXdebug_Locals->currentIndex());
    if (!variable) {
        LabelXdbVarType->clear();
        LabelXdbVarValue->clear();
        return;
    }
    const std::string type = PHPVariableTypeName(variable->Type);
    std::string text = "(" + type + ") " + type;
    // Strings also show their length, so one of five bytes ends in " - 5". This is the size in
    // bytes, which exceeds the number of characters for multi-byte text.
    if (variable->Type == ptString)
        text += " - " + std::to_string(variable->Value.size());
    LabelXdbVarType->setText(BytesToQString(text));
    LabelXdbVarValue->setPlainText(BytesToQString(variable->Value));
}

// Built anew after each change because the rows store indexes: once breakpoint 1 of three is
// deleted, the former 2 becomes 1, and an old row would point at the wrong one.
void TDebuggerTab::RebuildBreakpoints()
{
    ListXdebug_Breakpoints->clear();
    for (int i = 0; i < Xdebugger.BreakpointCount(); ++i) {
        const TXdebugBreakpoint& b = *Xdebugger.Breakpoints(i);
        auto* row = b.Kind == bkFunction
                        ? new QTreeWidgetItem({BytesToQString(b.FunctionName), QString()})
                        : new QTreeWidgetItem({BytesToQString(b.File), QString::number(b.Line)});
        row->setData(0, kBreakpointRole, i);
        ListXdebug_Breakpoints->addTopLevelItem(row);
    }
    // Clearing the list dropped the selection, so the delete command is brought into line with
    // what is current now.
    actions_.Act_Xdb_delbreak->setEnabled(ListXdebug_Breakpoints->currentItem() != nullptr);
}

void TDebuggerTab::RefreshDocumentMarks()
{
    // Windows of other kinds fail the cast and are passed over.
    for (QMdiSubWindow* sub : parts_.Workspace.Area.subWindowList())
        if (auto* text = qobject_cast<THTMLChildForm*>(sub))
            text->RefreshBreakpointMarks();
}

// ---- the source line ----

void TDebuggerTab::HideExecutionLine()
{
    if (executionDocument_)
        executionDocument_->HideExecutionLine();
    executionDocument_.clear();
}

// Opens the file and moves to the line; with mark set it also moves the execution mark there. The
// double-click handlers pass false, so browsing breakpoints or the backtrace leaves the mark where
// execution stopped.
void TDebuggerTab::ShowSourceLine(const std::string& fileName, int32_t line, bool mark)
{
    if (!IsExistingFile(fileName)) {
        Dialogs().MessageDlgFmt("File \"%s\" not Found!", {fileName}, mtError, Btn(mbOK), 0);
        return;
    }
    parts_.OpenFile(fileName, true);
    // The document is taken from whatever is active after opening. If that is not a text window,
    // there is nowhere to place the cursor or the mark.
    auto* text = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument());
    if (!text)
        return;
    text->GotoLineCol(line, 1);
    if (mark) {
        // The old mark is removed first, since only one document is remembered and a mark
        // elsewhere could no longer be found to clear it.
        HideExecutionLine();
        executionDocument_ = text;
        text->ShowExecutionLine(line);
    }
}

void TDebuggerTab::ShowLine()
{
    TXdebugSession* session = CurrentSession();
    if (!session)
        return;
    // Copied: the document opened may run events in which the session goes.
    const TXdebugBreak stop = session->StopLocation();
    ShowSourceLine(stop.LocalFileName, stop.Line, true);
}

// ---- breakpoints ----

void TDebuggerTab::ToggleBreakpoint(const std::string& fileName, int32_t line)
{
    Xdebugger.ToggleBreakpoint(fileName, line);
    RebuildBreakpoints();
}

// Returns function breakpoints too; the last field tells a document which entries have a usable
// file and line. The third is the index in the component and goes stale with the next addition or
// removal.
std::vector<TDocumentBreakpoint> TDebuggerTab::Breakpoints() const
{
    std::vector<TDocumentBreakpoint> list;
    for (int i = 0; i < Xdebugger.BreakpointCount(); ++i) {
        const TXdebugBreakpoint& b = *Xdebugger.Breakpoints(i);
        list.push_back({b.File, b.Line, i, b.Kind == bkLine});
    }
    return list;
}

void TDebuggerTab::AddFunctionBreakpoint()
{
    std::string name;
    if (!Dialogs().InputQuery(Dialogs().Translate("Function breakpoint"), Dialogs().Translate("Function"), name))
        return;
    // A name of nothing but blanks is treated like a cancelled box.
    if (Trim(name).empty())
        return;
    Xdebugger.AddFunctionBreakpoint(Trim(name));
    RebuildBreakpoints();
}

void TDebuggerTab::AddSelectedFunctionBreakpoint()
{
    // Does nothing while the PHP assistant shows no function.
    if (php_.ShownFunction().empty())
        return;
    Xdebugger.AddFunctionBreakpoint(php_.ShownFunction());
    RebuildBreakpoints();
}

void TDebuggerTab::DeleteBreakpoint()
{
    QTreeWidgetItem* row = ListXdebug_Breakpoints->currentItem();
    if (!row)
        return;
    const int index = row->data(0, kBreakpointRole).toInt();
    // Guards against a row whose index no longer fits the component's list.
    if (index < 0 || index >= Xdebugger.BreakpointCount())
        return;
    Xdebugger.DeleteBreakpoint(Xdebugger.Breakpoints(index));
    TellProtocolLine(Phrases().Translate("The breakpoint was removed here only; running sessions keep it."));
    RebuildBreakpoints();
    // The deletion came from the list and not from a document, so open documents have to be told
    // to redraw their marks.
    RefreshDocumentMarks();
}

// ---- listening ----

std::vector<std::string> TDebuggerTab::AcceptedPeers() const
{
    // A copy, so the map's addresses are added for the listener but never written into the stored
    // options. The user's peers come first, and an address found in both places appears once.
    std::vector<std::string> peers = parts_.Options.AllowedPeers;
    for (const std::string& ip : DebuggerMapAddresses(parts_.Dir2URLs))
        if (std::find(peers.begin(), peers.end(), ip) == peers.end())
            peers.push_back(ip);
    return peers;
}

void TDebuggerTab::UpdateDebuggerPeers()
{
    const TManualOptions& o = parts_.Options;
    Xdebugger.SetAllowedPeers(AcceptedPeers());
    // Zero or a negative number in the options still allows one connection.
    Xdebugger.Server().MaxConnections = o.MaxConnections > 0 ? o.MaxConnections : 1;
    // The option is in seconds and the server takes milliseconds: 30 becomes 30000. Zero and
    // negative values are passed on as 0.
    Xdebugger.Server().IdleTimeoutMs = o.IdleTimeout > 0 ? o.IdleTimeout * 1000 : 0;
    const std::string before = Xdebugger.Addr();
    Xdebugger.SetAddr(o.Addr);
    // Only a changed address makes a running listener restart, as it has to bind again. The peers
    // and limits above are handed over without one. Both addresses are read back from the
    // component, so they are compared in the form it keeps.
    if (Xdebugger.Active() && Xdebugger.Addr() != before) {
        Xdebugger.SetActive(false);
        StartListening();
    }
}

void TDebuggerTab::Activate()
{
    if (Xdebugger.Active()) {
        Xdebugger.SetActive(false);
        ShowActivation();
        return;
    }
    // The port and the peers are set while the component is inactive, so UpdateDebuggerPeers
    // cannot restart anything and listening begins once, below, with all settings in place.
    Xdebugger.SetPort(parts_.Options.Port);
    UpdateDebuggerPeers();
    StartListening();
}

void TDebuggerTab::StartListening()
{
    Xdebugger.SetActive(true);
    // Clicking has already flipped the action's check mark. This sets it to what the component
    // reports, so a failed start shows as unchecked again.
    ShowActivation();
    const std::string where = Xdebugger.Addr() + ":" + std::to_string(Xdebugger.Port());
    // Each peer brings its own leading space, so the message ends in plain "loopback" when the
    // list is empty.
    std::string peers;
    for (const std::string& peer : Xdebugger.AllowedPeers())
        peers += " " + peer;
    if (Xdebugger.Active())
        TellProtocolLine(Phrases().TranslateFmt("Listening on %s; accepted peers: loopback%s", {where, peers}));
    else
        TellProtocolLine(Phrases().TranslateFmt("Not listening on %s: %s", {where, Xdebugger.Server().ListenError}));
}

void TDebuggerTab::ShowActivation()
{
    QAction* activate = actions_.Act_xdebugactivate;
    // Tooltip and check mark both come from the component's actual state, not from what was last
    // asked for.
    const bool listening = Xdebugger.Active();
    activate->setChecked(listening);
    const std::string where = Xdebugger.Addr() + ":" + std::to_string(Xdebugger.Port());
    activate->setToolTip(BytesToQString(listening ? Phrases().TranslateFmt("Listening on %s", {where})
                                                  : Phrases().Translate("Not listening")));
}

void TDebuggerTab::ShowConnections()
{
    // On OK the dialog writes into the options itself, so they are already changed when exec
    // returns; cancelling leaves them untouched.
    TDebuggerConnectionsForm dialog(parts_.Options, DebuggerMapAddresses(parts_.Dir2URLs), &parts_.Window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A failed save is reported but does not stop the change: the new address and peers are still
    // applied below and hold for this run.
    try {
        parts_.Options.Save(parts_.Folders.ConfigFile("manconf.ini"));
    } catch (const std::exception& e) {
        parts_.SettingsNotKept("manconf.ini", e.what());
    }
    UpdateDebuggerPeers();
}
