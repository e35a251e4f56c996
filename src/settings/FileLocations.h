#pragma once
// Where the console keeps its files: the settings file, the viewers' work
// folders (imgs, capture, record, chat) and the settings file the viewer is
// told about with -optionsfile=.
//
// The program folder model comes first and is kept whenever it can work: an
// info.dat in the working directory is the settings file, the work folders
// and the viewer's info.dat are beside the program. Only a program that is
// installed (its folder under /usr, or not writable for the user) started
// where there is no info.dat works in a folder of the user's own,
// $XDG_DATA_HOME/ostiva (~/.local/share/ostiva), with everything there; its
// first start copies the site's defaults (/etc/ostiva/info.dat).
//
// ChooseFileLocations decides from facts it is given and touches nothing;
// GatherFileLocationInputs reads those facts from the system and
// PrepareFileLocations makes the user's folder and its first info.dat.

#include <string>
#include <string_view>

namespace ostiva {

inline constexpr std::string_view kSiteDefaultsFile = "/etc/ostiva/info.dat";

struct FileLocationInputs {
    // Whether the working directory holds an entry named info.dat.
    bool workingDirHasSettings = false;
    // The folder of the running program (the viewer lies beside it).
    std::string programDir;
    // Whether the user may create files in programDir.
    bool programDirWritable = true;
    // $XDG_DATA_HOME and $HOME as found; empty when unset.
    std::string xdgDataHome;
    std::string home;
    std::string siteDefaults = std::string(kSiteDefaultsFile);
};

struct FileLocations {
    // The program folder model, or the user's own folder.
    bool perUser = false;
    std::string settingsFile;       // the console's info.dat
    std::string workDir;            // holds imgs, capture, record and chat
    std::string viewerOptionsFile;  // what -optionsfile= names
    // perUser only: the folder to make (0700) and the file its first
    // info.dat is copied from, when that file exists.
    std::string userDir;
    std::string siteDefaults;
};

// Whether a program in `programDir` counts as installed.
bool IsInstalledProgramDir(std::string_view programDir, bool writable);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither can be used.
std::string UserDataHome(std::string_view xdgDataHome, std::string_view home);

FileLocations ChooseFileLocations(const FileLocationInputs& inputs);

// The facts of this process: its working directory, its program's folder,
// the environment (HOME from the password database when unset).
FileLocationInputs GatherFileLocationInputs();

// For the user's own folder: makes it (and missing parents) with mode 0700,
// sets 0700 on it when it is the user's, and, when it holds no info.dat yet,
// copies the site defaults there (0600) if they exist. An existing info.dat
// is never touched. False when the folder could not be made; nothing to do
// for the program folder model.
bool PrepareFileLocations(const FileLocations& locations);

}  // namespace ostiva
