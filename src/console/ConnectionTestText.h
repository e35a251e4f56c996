#pragma once
// The settings window's connection test, without Qt: the test's input from
// the dialog's controls as they stand (unsaved edits included) and the
// report as lines of text in the window's language.

#include <string>
#include <vector>

#include "session/ConnectionCheck.h"
#include "session/FailureText.h"

namespace ostiva {

class Settings;
class SettingsForm;

// The server from the settings file, the proxy from the form's controls,
// and the route remembered for those proxy settings.
ConnectionCheckInput ConnectionTestInput(const SettingsForm& form, const Settings& settings);

// One line per step ("[120 ms] HTTP proxy 10.0.0.1:3128: tunnel open"),
// then the outcome. Never a password: the report holds none.
std::vector<std::u16string> ConnectionTestLines(const ConnectionCheckReport& report,
                                                const ConnectionCheckInput& input,
                                                const TextLookup& text);

}  // namespace ostiva
