/*
 * Turns input lines and session callbacks into tasks on one EventQueue, so ConsoleLogic only ever
 * runs on the thread inside Run. PostLine limits how many lines wait; HandleLine parses each line,
 * and Execute selects the code the way a click would before calling the logic's button handler.
 * Callbacks from the receive loop and the reconnector are posted the same way; each updates the
 * logic and emits an event. Events that the view and launcher raise during a step wait in
 * deferred_ until the step's own event is written. End records the exit status, stops the queue
 * and releases any PostLine that is waiting.
 */
#include "CliConsole.h"

#include "util/Utf.h"

namespace ostiva::cli {

// view_ and launcher_ are built before logic_, which takes references to them; their callbacks
// only append to deferred_ and never write output themselves.
CliConsole::CliConsole(EventWriter& out, CodeCommands& session, ViewerLauncher& launcher,
                       std::u16string programDir, std::u16string workDir)
    : out_(out),
      view_([this](Event event) { Defer(std::move(event)); }),
      launcher_(launcher, [this](Event event) { Defer(std::move(event)); }),
      logic_(view_, session, launcher_, std::move(programDir), std::move(workDir)) {}

CliConsole::~CliConsole() {
    // Passing status_ keeps whatever status was recorded; End sets the status only the first time,
    // and here it also wakes an input thread blocked in PostLine.
    End(status_);
}

void CliConsole::Open(const ConsoleAccount& account) {
    logic_.Open(account, ConsoleLogic::FirstCode::Wait);
    // Writes whatever the view or launcher raised while the logic opened.
    FlushDeferred();
}

// ---- input ----

bool CliConsole::PostLine(LineSplitter::Line line) {
    {
        std::unique_lock<std::mutex> guard(waitingLock_);
        // Blocks the input thread while kMaxWaitingLines lines are queued and not yet started; End
        // sets closed_ and notifies, so the wait also ends when the console stops.
        room_.wait(guard, [this] { return closed_ || waitingLines_ < kMaxWaitingLines; });
        if (closed_) return false;
        ++waitingLines_;
    }
    return queue_.Post([this, line = std::move(line)] {
        {
            std::lock_guard<std::mutex> guard(waitingLock_);
            // The slot is freed when the task starts, not when it finishes, so the input thread
            // may admit another line while this one runs.
            --waitingLines_;
        }
        room_.notify_one();
        HandleLine(line);
    });
}

void CliConsole::PostEndOfInput() {
    // Posted behind every line already queued, so those lines run before the console ends with
    // status 0.
    queue_.Post([this] { End(0); });
}

void CliConsole::HandleLine(const LineSplitter::Line& line) {
    ++lineNumber_;
    if (line.tooLong) {
        CommandError("longer than " + std::to_string(kMaxCommandLine) + " bytes");
        return;
    }
    CliCommandParse parse = ParseCliCommand(line.text);
    switch (parse.status) {
        case CliCommandParse::Status::Blank:
            // A blank line produces no event at all.
            return;
        case CliCommandParse::Status::Error:
            CommandError(parse.error);
            return;
        case CliCommandParse::Status::Ok:
            Execute(parse.command);
            // Flushing after Execute puts events raised by the handler after any error event the
            // command wrote itself.
            FlushDeferred();
            return;
    }
}

void CliConsole::CommandError(const std::string& message) {
    Emit(ErrorEvent("line " + std::to_string(lineNumber_) + ": " + message));
}

// ---- commands ----

void CliConsole::Execute(const CliCommand& command) {
    // Nothing is queued for later: a script must know its command was not sent.
    if (command.kind != CliCommand::Kind::Quit && !RequireOnline()) return;
    switch (command.kind) {
        case CliCommand::Kind::Create:
            Create();
            break;
        case CliCommand::Kind::Delete:
            Delete(command.code);
            break;
        case CliCommand::Kind::Connect:
            Connect(command.code);
            break;
        case CliCommand::Kind::Report:
            Report(command);
            break;
        // Quit is the only kind let through while offline, so a script can still leave during
        // reconnection; it ends with status 0.
        case CliCommand::Kind::Quit:
            End(0);
            break;
    }
}

void CliConsole::Create() {
    // creating_ counts requests the server has not answered, so with kMaxCodes - 1 listed and one
    // still pending, another create writes a limit event and sends nothing.
    if (logic_.codes().size() + creating_ >= ConsoleLogic::kMaxCodes) {
        Emit(LimitEvent());
        return;
    }
    logic_.OnCreateCode();
    // Brought back down by OnCodeCreated, or reset to 0 by OnReconnected.
    ++creating_;
}

void CliConsole::Delete(int32_t code) {
    if (!Select(code)) return;
    // OnDeleteCode acts on the entry that Select has just made the selection.
    logic_.OnDeleteCode();
}

void CliConsole::Connect(int32_t code) {
    if (!Select(code)) return;
    // The Connect button is disabled for Waiting and Ended codes; the
    // handler would do nothing, and a script would wait for a viewer.
    if (!logic_.connectEnabled()) {
        // The state is read from the entry Select chose, through the logic's selected position.
        CommandError("access code " + std::to_string(code) + " is " +
                     StateName(logic_.codes()[logic_.selectedIndex()].state) +
                     ", not Ready or Connected");
        return;
    }
    logic_.OnConnect();
}

void CliConsole::Report(const CliCommand& command) {
    if (!Select(command.code)) return;
    // Checked after selecting, because it is the selected entry's state that is judged.
    if (!logic_.saveEnabled()) {
        CommandError("the report of access code " + std::to_string(command.code) +
                     " cannot be saved while it is " +
                     StateName(logic_.codes()[logic_.selectedIndex()].state));
        return;
    }
    // The click showed the code's stored texts; the command types over the
    // fields it names, as the technician would, then saves.
    auto type = [this](const std::optional<std::u16string>& text, ConsoleControl control) {
        // A field missing from the command keeps the text the click loaded; an empty string that
        // is present clears the field.
        if (text) view_.SetControlText(control, *text);
    };
    type(command.company, ConsoleControl::ReportCompany);
    type(command.name, ConsoleControl::ReportName);
    type(command.email, ConsoleControl::ReportEmail);
    type(command.phone, ConsoleControl::ReportPhone);
    type(command.memo, ConsoleControl::ReportMemo);
    logic_.OnSaveReport();
}

bool CliConsole::RequireOnline() {
    // online_ becomes false only in the reconnecting OnConnectionLost and true again in
    // OnReconnected.
    if (online_) return true;
    CommandError("not connected to the server (reconnecting)");
    return false;
}

bool CliConsole::Select(int32_t code) {
    const int32_t position = Find(code);
    if (position < 0) {
        CommandError("no access code " + std::to_string(code));
        return false;
    }
    // The list's notifications in the order a click sends them.
    logic_.OnListItemChanged();
    logic_.OnListClick(position);
    return true;
}

int32_t CliConsole::Find(int32_t code) const {
    const auto& codes = logic_.codes();
    // A linear search over the listed codes; the first match wins, and -1 means the code is not
    // listed.
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].code == code) return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- the receive loop ----

void CliConsole::OnCodeCreated(int32_t code) {
    queue_.Post([this, code] {
        // The check keeps the unsigned count from wrapping when it is already 0, as it is after
        // OnReconnected has reset it.
        if (creating_ > 0) --creating_;
        logic_.OnCodeCreated(code);
        // The created event is written before the events the logic deferred while handling it.
        Emit(CodeCreatedEvent(code));
        FlushDeferred();
    });
}

void CliConsole::OnCodeStatus(const wire::CodeStatus& status) {
    // Copied: the loop reuses its record.
    queue_.Post([this, status] {
        // The logic is updated first, so the event shows the entry and today's count as they stand
        // after the status.
        logic_.OnCodeStatus(status);
        // A status for a code this console does not list changes nothing
        // and is not reported.
        const int32_t position = Find(status.code);
        if (position >= 0) {
            Emit(StatusEvent(logic_.codes()[position], status.timeText, logic_.todayCount()));
        }
        FlushDeferred();
    });
}

void CliConsole::OnSignedInElsewhere() {
    queue_.Post([this] {
        Emit(SignedInElsewhereEvent());
        // Being signed out elsewhere ends the session normally, with status 0.
        End(0);
    });
}

void CliConsole::OnConnectionLost() {
    queue_.Post([this] {
        Emit(ConnectionLostEvent());
        End(0);
    });
}

// ---- reconnection ----

void CliConsole::OnConnectionLost(const FailureReason& reason) {
    queue_.Post([this, reason] {
        // The console keeps running; until OnReconnected, every command except quit gets an error
        // from RequireOnline.
        online_ = false;
        logic_.SetOnline(false);
        Emit(ConnectionLostEvent(reason));
    });
}

void CliConsole::OnReconnecting(int attempt, int delayMs, const FailureReason& reason) {
    queue_.Post(
        [this, attempt, delayMs, reason] { Emit(ReconnectingEvent(attempt, delayMs, reason)); });
}

void CliConsole::OnReconnected(const ConsoleAccount& account) {
    queue_.Post([this, account] {
        // Codes asked for on the lost connection will not come.
        creating_ = 0;
        logic_.Reopen(account);
        // Commands are accepted again from the next line taken off the queue.
        online_ = true;
        Emit(ReconnectedEvent(account));
        FlushDeferred();
    });
}

void CliConsole::OnReconnectStopped(ReconnectStop /*why*/, const LoginFailure& failure) {
    // The command line has no login dialog to fall back on (and nothing to
    // cancel with): it ends as a refused login does, with status 1.
    queue_.Post([this, failure] {
        Emit(LoginFailedEvent(failure));
        End(1);
    });
}

// ---- running ----

int CliConsole::Run() {
    // Returns once End has stopped the queue; the status is the one the first End recorded.
    queue_.Run();
    return status_;
}

void CliConsole::Emit(const Event& event) {
    // After End, every event is dropped, including deferred ones that are still being flushed.
    if (ended_) return;
    // A failed write ends the console with status 1, unless an earlier End has already chosen the
    // status.
    if (!out_.Write(event)) End(1);
}

void CliConsole::FlushDeferred() {
    std::vector<Event> events;
    // Swapping empties deferred_ before emitting, so the list being walked cannot change inside
    // the loop.
    events.swap(deferred_);
    for (const Event& event : events) Emit(event);
}

void CliConsole::End(int status) {
    if (!ended_) {
        ended_ = true;
        status_ = status;
    }
    queue_.Stop();
    {
        std::lock_guard<std::mutex> guard(waitingLock_);
        // closed_ makes a blocked PostLine, and every later one, return false.
        closed_ = true;
    }
    room_.notify_all();
}

}  // namespace ostiva::cli
