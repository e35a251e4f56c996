/*
 * Holds the --help text and turns the argument list into CliOptions, stopping at the first problem
 * and putting a message in ParsedCliOptions::error. An argument that starts with "--" is split at
 * its first '='. The name is looked up in the kOptions table, checked against the rule that each
 * option appears once and against the table's takesValue flag, and then stored in its field. --id
 * is required unless --help or --check-connection is given.
 */
#include "CliOptions.h"

#include <string_view>

namespace ostiva::cli {

const char* const kCliUsage =
    R"(Usage: ostiva-cli --id ID [--password-file PATH] [--settings PATH] [--force]
                  [--reconnect]
       ostiva-cli --check-connection [--settings PATH]
       ostiva-cli --help

Signs in to the session server as the helper ID, then reads one JSON command
per line on standard input and writes one JSON event per line on standard
output. Access codes are requested only when a command asks for one.

Options:
  --id ID               the helper ID to sign in with
  --password-file PATH  read the password from PATH (its first line); without
                        it the password comes from the environment variable
                        OSTIVA_PASSWORD, else from the settings file's saved
                        password when "helper"/"savepw" is 1
  --settings PATH       the settings file (default ./info.dat): server address
                        and port, proxy settings. An installed ostiva-cli
                        started where there is no info.dat uses
                        $XDG_DATA_HOME/ostiva/info.dat (~/.local/share/ostiva)
  --force               sign in even when the helper ID is signed in
                        elsewhere (that console is signed out)
  --reconnect           after a lost connection, sign in again by itself
                        (waits of about 1, 2, 4, ... s, at most 60 s) instead
                        of ending: events connection_lost, reconnecting,
                        reconnected; server commands meanwhile get an error
  --help                show this text
  --check-connection    test the routes to the server with the settings file's
                        server and proxy settings, up to the key exchange,
                        without signing in; one JSON line per step
                        ("check_step": route, step, ms, detail), then
                        "check_result" with the winning route or each route's
                        reason; exit 0 when a route worked, 1 when none did

Commands (standard input):
  {"cmd":"create"}
  {"cmd":"delete","code":N}
  {"cmd":"connect","code":N}
  {"cmd":"report","code":N,"company":"..","name":"..","email":"..","phone":"..","memo":".."}
  {"cmd":"quit"}

Events (standard output): login, code_created, status, viewer, limit, error,
signed_in_elsewhere, connection_lost; with --reconnect also reconnecting and
reconnected.

Exit status: 0 after quit, the end of standard input or the end of the
session; 1 when the login failed or standard output could not be written;
2 for a bad command line.
)";

namespace {

// takesValue decides whether the option takes the next argument or an "=value" part, and whether
// that value must be non-empty.
struct OptionInfo {
    std::string_view name;
    bool takesValue;
};

constexpr OptionInfo kOptions[] = {
    {"--id", true},
    {"--password-file", true},
    {"--settings", true},
    {"--force", false},
    {"--help", false},
    {"--reconnect", false},
    // ---- connection test ----
    {"--check-connection", false},
};

}  // namespace

ParsedCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
    ParsedCliOptions parsed;
    CliOptions& options = parsed.options;
    // One flag per table entry, all starting false, indexed by the entry's position in kOptions.
    bool seen[std::size(kOptions)] = {};

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::string value;
        bool inlineValue = false;
        size_t equals = argument.find('=');
        // Only arguments beginning with "--" are split, and at the first '=': "--id=a=b" gives the
        // name --id and the value "a=b". Other arguments keep the '=' and fail as unknown.
        if (argument.rfind("--", 0) == 0 && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = std::string(argument.substr(equals + 1));
            inlineValue = true;
        }

        size_t index = 0;
        while (index < std::size(kOptions) && kOptions[index].name != name) ++index;
        if (index == std::size(kOptions)) {
            // The message quotes the whole argument, including any "=value" part.
            parsed.error = "unknown argument '" + std::string(argument) + "'";
            return parsed;
        }
        const OptionInfo& option = kOptions[index];
        // A repeat is an error even with the same value: "--force --force" fails.
        if (seen[index]) {
            parsed.error = std::string(option.name) + " given twice";
            return parsed;
        }
        seen[index] = true;

        if (option.takesValue && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = std::string(option.name) + " needs a value";
                return parsed;
            }
            // The index moves past the value, so it is never parsed as an option; "--id --force"
            // therefore sets the id to "--force".
            value = arguments[++i];
        } else if (!option.takesValue && inlineValue) {
            // For example, "--force=yes" is rejected.
            parsed.error = std::string(option.name) + " takes no value";
            return parsed;
        }
        // Both "--id=" and "--id" followed by an empty argument are rejected here.
        if (option.takesValue && value.empty()) {
            parsed.error = std::string(option.name) + " needs a non-empty value";
            return parsed;
        }

        if (name == "--id") {
            options.id = value;
        } else if (name == "--password-file") {
            options.passwordFile = value;
        } else if (name == "--settings") {
            options.settingsPath = value;
            // settingsGiven records that the path came from the command line rather than from the
            // default.
            options.settingsGiven = true;
        } else if (name == "--force") {
            options.force = true;
        } else if (name == "--reconnect") {
            options.reconnect = true;
        } else if (name == "--help") {
            options.help = true;
        } else if (name == "--check-connection") {
            options.checkConnection = true;
        }
    }

    // Checked after the loop, so a missing --id is reported only when every argument was valid,
    // and --help or --check-connection alone passes without one.
    if (!options.help && !options.checkConnection && options.id.empty())
        parsed.error = "--id is required";
    return parsed;
}

}  // namespace ostiva::cli
