#include "ui/windows/CHelperApp.h"

#include <QApplication>

#include "console/LoginForm.h"
#include "console/UpdaterSwap.h"
#include "console/ViewerLauncher.h"
#include "session/ReconnectingSession.h"
#include "session/SessionClient.h"
#include "settings/FileLocations.h"
#include "ui/controls/Pictures.h"
#include "ui/controls/Translations.h"
#include "ui/windows/CHelperDlg.h"
#include "ui/windows/CLoginDlg.h"
#include "ui/windows/ConsoleWindows.h"
#include "ui/windows/MessageBoxPrompt.h"
#include "ui/windows/SingleInstance.h"
#include "ui/windows/TestHook.h"
#include "ui/windows/WindowConsoleEvents.h"
#include "util/ModulePath.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

// The password a reconnection signs in with: the saved one as it stands at
// each attempt, none unless one is saved.
std::optional<std::u16string> SavedPassword(const Settings& settings) {
    std::u16string saved = settings.HelperPassword();
    if (settings.SavePassword() != 1 || saved.empty()) return std::nullopt;
    return saved;
}

}  // namespace

CHelperApp::CHelperApp(QApplication& app) : app_(app) {}

int CHelperApp::Run() {
    // A downloaded updater replaces the old one before anything else.
    SwapUpdater(".");

    SingleInstance instance;
    if (!instance.Claim()) return 0;  // the running console was brought forward

    Translations::Install(app_);
    app_.setWindowIcon(Pictures::Icon(Pictures::ApplicationIcon));
    // The login dialog closes before the main window opens: that is not the
    // end of the program.
    app_.setQuitOnLastWindowClosed(false);

    std::unique_ptr<TestHook> hook = TestHook::FromEnvironment();
    if (hook)
        QObject::connect(&instance, &SingleInstance::raiseRequested, hook.get(),
                         [&hook] { hook->CountRaise(); });

    // "./info.dat" in the working directory, or the user's own folder for an
    // installed console started elsewhere.
    const FileLocations places = ChooseFileLocations(GatherFileLocationInputs());
    PrepareFileLocations(places);  // a folder that cannot be made shows at the first save
    Settings settings{Profile(places.settingsFile)};
    settings.UseSecrets(DesktopKeyring());  // saved passwords in the keyring where there is one
    MessageBoxPrompt prompt;                // over whichever window is active
    WindowConsoleEvents events;
    // "helper"/"reconnect" 1: the session survives a lost connection (its
    // first login is adopted below); 0: one session, ended by its loss.
    std::unique_ptr<ReconnectingSession> reconnecting;
    std::unique_ptr<SessionClient> firstSession;
    if (settings.Reconnect() != 0) {
        reconnecting = std::make_unique<ReconnectingSession>(settings, events, events);
        firstSession = reconnecting->NewSession(&prompt);
    } else {
        firstSession = std::make_unique<SessionClient>(settings, &prompt);
        firstSession->SetEvents(&events);
    }
    SessionClient& session = *firstSession;

    // A failed attempt turns Auto Login off for the whole run, whether or
    // not info.dat could be written.
    LoginMemory loginMemory;
    for (;;) {
        // A fresh dialog for every attempt.
        CLoginDlg login(&session, &prompt, settings, nullptr, &loginMemory);
        const int result = login.exec();
        if (result == kLoginSucceeded) break;
        if (result == kLoginCancelled) return 0;
    }

    const ConsoleAccount account = session.Account();
    CodeCommands* commands = &session;
    if (reconnecting) {
        reconnecting->Adopt(std::move(firstSession), account.helperId,
                            [settings] { return SavedPassword(settings); });
        commands = reconnecting.get();
    }

    ProcessViewerLauncher launcher({}, FromUtf8(places.viewerOptionsFile));
    ConsoleWindows windows(settings);
    CHelperDlg::Environment environment{*commands, launcher, settings, ProgramDirectory()};
    environment.workDir = FromUtf8(places.workDir);
    environment.services = &windows;
    environment.reconnecting = reconnecting.get();
    {
        CHelperDlg window(std::move(environment));
        if (hook) hook->SetMainWindow(&window);
        // A refused login or no saved password while reconnecting: the login
        // dialog, with the ID filled in, over the window. Cancelled, the window
        // stays for reading.
        QObject::connect(&window, &CHelperDlg::signInAgainNeeded, &window, [&] {
            std::unique_ptr<SessionClient> again = reconnecting->NewSession(&prompt);
            CLoginDlg login(again.get(), &prompt, settings, &window, &loginMemory);
            if (login.exec() != kLoginSucceeded) return;
            const ConsoleAccount signedIn = again->Account();
            reconnecting->Adopt(std::move(again), signedIn.helperId,
                                [settings] { return SavedPassword(settings); });
            window.OnReconnected(signedIn);
        });
        events.Attach(&window);
        window.Open(account);
        window.exec();
        // No session event may reach the window once it is gone.
        if (reconnecting) {
            reconnecting->Close();
        } else {
            session.Stop();
        }
        events.Detach();
    }
    return 0;
}

}  // namespace ostiva
