// ostiva-cli: the console without windows, for scripts and headless use.
// Signs in as the given helper, then reads JSON commands on standard input
// and writes JSON events on standard output, one object per line (see
// CliCommand.h, CliEvents.h and --help).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "CliCheck.h"
#include "CliCommand.h"
#include "CliConsole.h"
#include "CliCredentials.h"
#include "CliEvents.h"
#include "CliLoginPrompt.h"
#include "CliOptions.h"
#include "LineReader.h"
#include "console/ViewerLauncher.h"
#include "session/ConnectionCheck.h"
#include "session/ReconnectingSession.h"
#include "session/SessionClient.h"
#include "settings/FileLocations.h"
#include "settings/SettingsKeys.h"
#include "util/Exception.h"
#include "util/ModulePath.h"
#include "util/Utf.h"

namespace {

using namespace ostiva;
using namespace ostiva::cli;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "ostiva-cli: %s\nTry 'ostiva-cli --help'.\n", message.c_str());
    return 2;
}

// A settings file named on the command line must be there: falling back to
// the defaults would sign in somewhere else than the script meant.
bool CheckSettingsFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot read the settings file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) *error = "the settings file " + path + " is not a regular file";
    return regular;
}

// Standard input and output are the command and event channels. The
// console reads and writes them through private copies, and the numbers 0
// and 1 become /dev/null and standard error: the viewers inherit the
// standard streams and must neither take commands nor write into the events.
bool SeparateChannels(int* commands, int* events, std::string* error) {
    *commands = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    *events = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (*commands < 0 || *events < 0) {
        *error = std::string("cannot use standard input and output: ") + std::strerror(errno);
        return false;
    }
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        *error = std::string("cannot redirect standard input and output: ") + std::strerror(errno);
        if (null >= 0) ::close(null);
        return false;
    }
    ::close(null);
    return true;
}

// Overwrites a secret before its memory is given back.
void Wipe(std::u16string& text) {
    volatile char16_t* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

void Wipe(std::optional<std::string>& text) {
    if (!text) return;
    volatile char* p = text->data();
    for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
    text.reset();
}

// --check-connection: the report on standard output, the status from it.
int CheckConnection(const Settings& settings) {
    ConnectionCheck check;
    ConnectionCheckReport report = check.Run(ConnectionCheckInput::FromSettings(settings));
    for (const auto& event : ConnectionCheckEvents(report)) {
        std::string line = event.dump() + "\n";
        if (std::fputs(line.c_str(), stdout) < 0) return 1;
    }
    if (std::fflush(stdout) != 0) return 1;
    return report.Succeeded() ? 0 : 1;
}
// The console's commands go to the plain session, or with --reconnect to the
// session that survives a lost connection; the console is made before either
// knows it.
class CommandsTarget final : public CodeCommands {
  public:
    void Set(CodeCommands* target) { target_ = target; }
    void RequestNewCode() override { target_->RequestNewCode(); }
    void DeleteCode(int32_t code) override { target_->DeleteCode(code); }
    void SaveReport(const AccessCode& entry) override { target_->SaveReport(entry); }

  private:
    CodeCommands* target_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // Writing to a reader that went away fails with EPIPE (and ends the
    // console with status 1) instead of killing the process.
    ::signal(SIGPIPE, SIG_IGN);

    // Out of the environment before any thread exists: the viewers inherit
    // the console's environment and must not see the password.
    std::optional<std::string> environmentPassword;
    if (const char* value = std::getenv(kPasswordVariable)) {
        environmentPassword = value;
        ::unsetenv(kPasswordVariable);
    }

    ParsedCliOptions parsed = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return UsageError(parsed.error);
    const CliOptions& options = parsed.options;
    if (options.help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }

    std::string error;
    if (options.settingsGiven && !CheckSettingsFile(options.settingsPath, &error)) {
        return UsageError(error);
    }
    // Without --settings, the console's rule: ./info.dat, or the user's own
    // folder for an installed program started where there is none. With it,
    // the viewers' folders stay beside the program.
    FileLocationInputs facts = GatherFileLocationInputs();
    if (options.settingsGiven) facts.workingDirHasSettings = true;
    const FileLocations places = ChooseFileLocations(facts);
    PrepareFileLocations(places);
    Settings settings{Profile(options.settingsGiven ? options.settingsPath : places.settingsFile)};
    // Saved passwords come from the desktop keyring where there is one.
    settings.UseSecrets(DesktopKeyring());
    if (options.checkConnection) return CheckConnection(settings);
    Credentials credentials = FindCredentials(options, environmentPassword, settings);
    Wipe(environmentPassword);
    if (settings.TakeSecretProblem() == SecretStatus::Locked) {
        std::fputs("ostiva-cli: the keyring is locked: the saved password could not be read\n",
                   stderr);
    }
    if (!credentials.error.empty()) return UsageError(credentials.error);

    int commands = -1, events = -1;
    if (!SeparateChannels(&commands, &events, &error)) {
        std::fprintf(stderr, "ostiva-cli: %s\n", error.c_str());
        return 1;
    }
    EventWriter out(events);
    CliLoginPrompt prompt(options.force);
    ProcessViewerLauncher viewers({}, FromUtf8(places.viewerOptionsFile));
    CommandsTarget commandsTarget;
    CliConsole console(out, commandsTarget, viewers, ProgramDirectory(), FromUtf8(places.workDir));

    // Without --reconnect the session is the first login's, as it always was;
    // with it, the reconnecting session adopts that login and keeps the
    // password in memory for the next ones.
    std::unique_ptr<ReconnectingSession> reconnecting;
    std::unique_ptr<SessionClient> session;
    if (options.reconnect) {
        reconnecting = std::make_unique<ReconnectingSession>(settings, console, console);
        session = reconnecting->NewSession(&prompt);
    } else {
        session = std::make_unique<SessionClient>(settings, &prompt);
        session->SetEvents(&console);
    }
    commandsTarget.Set(reconnecting ? static_cast<CodeCommands*>(reconnecting.get())
                                    : static_cast<CodeCommands*>(session.get()));

    const bool loggedIn = session->Login(credentials.id, credentials.password);
    if (!loggedIn) {
        Wipe(credentials.password);
        out.Write(LoginFailedEvent(session->LastLoginFailure()));
        return 1;
    }
    const ConsoleAccount account = session->Account();
    if (reconnecting) {
        reconnecting->Adopt(std::move(session), credentials.id, [password = credentials.password] {
            return std::optional<std::u16string>(password);
        });
    }
    Wipe(credentials.password);
    auto stopSession = [&] {
        // The receive loop (and any reconnection) ends before the console it
        // reports to goes away.
        if (reconnecting) reconnecting->Close();
        if (session) session->Stop();
    };
    if (!out.Write(LoginSucceededEvent(account))) {
        stopSession();
        return 1;
    }
    console.Open(account);

    LineReader input(commands, kMaxCommandLine,
                     {[&console](LineSplitter::Line line) { console.PostLine(std::move(line)); },
                      [&console] { console.PostEndOfInput(); }});
    int status;
    try {
        input.Start();
        status = console.Run();
    } catch (const Exception& e) {
        std::fprintf(stderr, "ostiva-cli: %s\n", ToUtf8(e.GetMessageText()).c_str());
        status = 1;
    }
    input.Stop();
    stopSession();
    return status;
}
