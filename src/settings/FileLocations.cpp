#include "settings/FileLocations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "settings/Profile.h"
#include "util/ModulePath.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

constexpr std::string_view kSettingsName = "info.dat";

std::string Join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// Makes `dir` and its missing parents, each with mode 0700 (parents that
// exist are left as they are).
bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies `from` to a new file `to` (mode 0600). Nothing happens when `to`
// exists in any form, so the user's file is never replaced; a source that is
// not a regular file or is larger than a settings file can be is not copied.
void CopySiteDefaults(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > static_cast<off_t>(Profile::kMaxFileSize)) {
        ::close(in);
        return;
    }
    std::vector<char> bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > Profile::kMaxFileSize) break;
    }
    ::close(in);
    if (bytes.size() > Profile::kMaxFileSize) return;

    // Written under a temporary name and linked into place, so a console
    // started at the same moment sees either no file or the whole copy, and
    // a file that appeared meanwhile is kept.
    const std::string temporary = to + ".site." + std::to_string(::getpid());
    const int out =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) return;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(out, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool complete = written == bytes.size() && ::fsync(out) == 0;
    ::close(out);
    if (complete) (void)::link(temporary.c_str(), to.c_str());  // fails when `to` exists
    ::unlink(temporary.c_str());
}

}  // namespace

bool IsInstalledProgramDir(std::string_view programDir, bool writable) {
    const bool underUsr = programDir == "/usr" || programDir.rfind("/usr/", 0) == 0;
    return underUsr || !writable;
}

std::string UserDataHome(std::string_view xdgDataHome, std::string_view home) {
    // Relative values of the XDG variables are to be ignored.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') return std::string(xdgDataHome);
    if (!home.empty() && home.front() == '/') return Join(home, ".local/share");
    return {};
}

FileLocations ChooseFileLocations(const FileLocationInputs& inputs) {
    FileLocations locations;
    const std::string dataHome = UserDataHome(inputs.xdgDataHome, inputs.home);
    if (!inputs.workingDirHasSettings &&
        IsInstalledProgramDir(inputs.programDir, inputs.programDirWritable) && !dataHome.empty()) {
        locations.perUser = true;
        locations.userDir = Join(dataHome, "ostiva");
        locations.settingsFile = Join(locations.userDir, kSettingsName);
        locations.workDir = locations.userDir;
        locations.viewerOptionsFile = locations.settingsFile;
        locations.siteDefaults = inputs.siteDefaults;
        return locations;
    }
    locations.settingsFile = Join(".", kSettingsName);
    locations.workDir = inputs.programDir;
    locations.viewerOptionsFile = Join(inputs.programDir, kSettingsName);
    return locations;
}

FileLocationInputs GatherFileLocationInputs() {
    FileLocationInputs inputs;
    struct stat info {};
    inputs.workingDirHasSettings = ::lstat(std::string(kSettingsName).c_str(), &info) == 0;
    inputs.programDir = ToUtf8(ProgramDirectory());
    inputs.programDirWritable =
        !inputs.programDir.empty() && ::access(inputs.programDir.c_str(), W_OK) == 0;
    if (const char* value = std::getenv("XDG_DATA_HOME")) inputs.xdgDataHome = value;
    if (const char* value = std::getenv("HOME")) {
        inputs.home = value;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        inputs.home = entry->pw_dir;
    }
    return inputs;
}

bool PrepareFileLocations(const FileLocations& locations) {
    if (!locations.perUser) return true;
    if (!MakeDirectories(locations.userDir)) return false;
    struct stat info {};
    if (::stat(locations.userDir.c_str(), &info) == 0 && info.st_uid == ::getuid() &&
        (info.st_mode & 07777) != 0700) {
        ::chmod(locations.userDir.c_str(), 0700);
    }
    if (!locations.siteDefaults.empty() && ::lstat(locations.settingsFile.c_str(), &info) != 0 &&
        errno == ENOENT) {
        CopySiteDefaults(locations.siteDefaults, locations.settingsFile);
    }
    return true;
}

}  // namespace ostiva
