// Where the console keeps its files: the choice between the program folder
// and the user's own folder, and the first start in the user's folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/FileLocations.h"
#include "support/TempDir.h"

namespace ostiva {
namespace {

FileLocationInputs Installed() {
    FileLocationInputs inputs;
    inputs.workingDirHasSettings = false;
    inputs.programDir = "/usr/lib/ostiva";
    inputs.programDirWritable = false;
    inputs.home = "/home/tech";
    return inputs;
}

TEST(FileLocations, TheProgramFolderModelStaysWheneverItCanWork) {
    // An info.dat in the working directory wins, even for an installed program.
    FileLocationInputs inputs = Installed();
    inputs.workingDirHasSettings = true;
    FileLocations chosen = ChooseFileLocations(inputs);
    EXPECT_FALSE(chosen.perUser);
    EXPECT_EQ(chosen.settingsFile, "./info.dat");
    EXPECT_EQ(chosen.workDir, "/usr/lib/ostiva");
    EXPECT_EQ(chosen.viewerOptionsFile, "/usr/lib/ostiva/info.dat");

    // A portable folder the user may write to, without info.dat anywhere yet.
    inputs = Installed();
    inputs.programDir = "/home/tech/ostiva";
    inputs.programDirWritable = true;
    chosen = ChooseFileLocations(inputs);
    EXPECT_FALSE(chosen.perUser);
    EXPECT_EQ(chosen.settingsFile, "./info.dat");
    EXPECT_EQ(chosen.workDir, "/home/tech/ostiva");
    EXPECT_EQ(chosen.viewerOptionsFile, "/home/tech/ostiva/info.dat");

    // No folder of the user's own can be named: today's behaviour.
    inputs = Installed();
    inputs.home.clear();
    inputs.xdgDataHome = "relative/data";
    EXPECT_FALSE(ChooseFileLocations(inputs).perUser);
}

TEST(FileLocations, AnInstalledProgramWithoutInfoDatWorksInTheUsersFolder) {
    FileLocations chosen = ChooseFileLocations(Installed());
    EXPECT_TRUE(chosen.perUser);
    EXPECT_EQ(chosen.userDir, "/home/tech/.local/share/ostiva");
    EXPECT_EQ(chosen.settingsFile, "/home/tech/.local/share/ostiva/info.dat");
    EXPECT_EQ(chosen.workDir, chosen.userDir);
    EXPECT_EQ(chosen.viewerOptionsFile, chosen.settingsFile);
    EXPECT_EQ(chosen.siteDefaults, "/etc/ostiva/info.dat");

    // Installed means under /usr (even when writable, as for root) or not
    // writable wherever it is; "/usrlocal" is neither.
    FileLocationInputs inputs = Installed();
    inputs.programDirWritable = true;
    EXPECT_TRUE(ChooseFileLocations(inputs).perUser);
    inputs.programDir = "/opt/ostiva";
    EXPECT_FALSE(ChooseFileLocations(inputs).perUser);
    inputs.programDirWritable = false;
    EXPECT_TRUE(ChooseFileLocations(inputs).perUser);
    EXPECT_FALSE(IsInstalledProgramDir("/usrlocal/bin", true));
    EXPECT_TRUE(IsInstalledProgramDir("/usr", true));

    // An absolute XDG_DATA_HOME is used; a relative one is ignored.
    inputs = Installed();
    inputs.xdgDataHome = "/data/tech/";
    EXPECT_EQ(ChooseFileLocations(inputs).settingsFile, "/data/tech/ostiva/info.dat");
    inputs.xdgDataHome = "data";
    EXPECT_EQ(ChooseFileLocations(inputs).userDir, "/home/tech/.local/share/ostiva");
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(FileLocations, TheFirstStartCopiesTheSiteDefaultsOnceAndNeverOverwrites) {
    TempDir dir;
    const std::string site = dir.File("site-info.dat");
    TempDir::Write(site, "[server]\nsvr_addr=127.0.0.1\nsvr_port=39280\n");
    FileLocationInputs inputs = Installed();
    inputs.home = dir.File("home");
    inputs.siteDefaults = site;
    const FileLocations chosen = ChooseFileLocations(inputs);

    ASSERT_TRUE(PrepareFileLocations(chosen));
    EXPECT_EQ(ModeOf(chosen.userDir), 0700u);
    EXPECT_EQ(ModeOf(dir.File("home/.local")), 0700u);  // parents made private too
    EXPECT_EQ(TempDir::Read(chosen.settingsFile), TempDir::Read(site));
    EXPECT_EQ(ModeOf(chosen.settingsFile), 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chosen.userDir),
                            std::filesystem::directory_iterator()),
              1);  // no temporary copy left

    // The user's file is theirs from now on: changed site defaults, or a
    // folder somebody opened up, change nothing but the folder's mode.
    TempDir::Write(chosen.settingsFile, "[helper]\nid=tech\n");
    TempDir::Write(site, "[server]\nsvr_addr=127.0.0.2\n");
    ::chmod(chosen.userDir.c_str(), 0755);
    ASSERT_TRUE(PrepareFileLocations(chosen));
    EXPECT_EQ(TempDir::Read(chosen.settingsFile), "[helper]\nid=tech\n");
    EXPECT_EQ(ModeOf(chosen.userDir), 0700u);
}

TEST(FileLocations, WithoutSiteDefaultsOrWithAnUnusableOneNoFileIsMade) {
    TempDir dir;
    FileLocationInputs inputs = Installed();
    inputs.home = dir.File("home");
    inputs.siteDefaults = dir.File("missing.dat");
    FileLocations chosen = ChooseFileLocations(inputs);
    ASSERT_TRUE(PrepareFileLocations(chosen));
    EXPECT_FALSE(std::filesystem::exists(chosen.settingsFile));

    // A folder in place of the site file, or one too large to be settings.
    std::filesystem::create_directory(dir.File("folder.dat"));
    inputs.siteDefaults = dir.File("folder.dat");
    ASSERT_TRUE(PrepareFileLocations(ChooseFileLocations(inputs)));
    EXPECT_FALSE(std::filesystem::exists(chosen.settingsFile));
    TempDir::Write(dir.File("huge.dat"), std::string(2 * 1024 * 1024, 'x'));
    inputs.siteDefaults = dir.File("huge.dat");
    ASSERT_TRUE(PrepareFileLocations(ChooseFileLocations(inputs)));
    EXPECT_FALSE(std::filesystem::exists(chosen.settingsFile));

    // A user folder that cannot be made is reported.
    TempDir::Write(dir.File("plain"), "");
    inputs.home = dir.File("plain");
    EXPECT_FALSE(PrepareFileLocations(ChooseFileLocations(inputs)));
}

}  // namespace
}  // namespace ostiva
