/*
 * Tests the data-folder check in two halves. probe_data_folder visits the data folder, its storage
 * subfolder and the files in it, and records a write error and the free space for each.
 * judge_data_folder turns that list into the first fault, and describe renders the fault as a
 * German message. Table cases drive the judge with made-up probes. The disk tests use a temporary
 * folder to show that probing creates a missing data folder with mode 0700, narrows an existing
 * one to owner only, leaves storage contents unchanged, and creates nothing at the target of a
 * broken link.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "data_folder.hpp"
#include "support/temp_dir.hpp"

using orvane::FolderFault;
using orvane::FolderPlace;
using orvane::FolderProblem;
using orvane::PlaceProbe;

namespace fs = std::filesystem;

namespace {

// Collects every path under the folder recursively, so two listings can show that nothing was
// added or removed.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
    return names;
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Free space of exactly this many bytes counts as enough; one byte less is judged full.
constexpr std::uint64_t enough = orvane::minimum_free_bytes;

}  // namespace

TEST(DataFolder, JudgesTheFirstPlaceThatCannotBeWrittenOrHasNoRoom) {
    struct Case {
        const char* what;
        std::vector<PlaceProbe> probes;
        std::optional<FolderProblem> problem;
        FolderPlace place = FolderPlace::data_folder;
    };
    // A probe without a free size is never judged full on size. Errors map as follows: EROFS to
    // read_only, EACCES and EPERM to no_permission, ENOSPC and EDQUOT to full, ENOTDIR to
    // not_a_folder, anything else to other. In the storage-folder case, the later EACCES on the
    // file is not reported, because the first failing place wins.
    const Case cases[] = {
        {"all writable, room enough", {{FolderPlace::data_folder, "/d", 0, enough},
                                       {FolderPlace::storage_folder, "/d/s", 0, enough},
                                       {FolderPlace::storage_file, "/d/s/f", 0, std::nullopt}}, std::nullopt},
        {"sizes not reported", {{FolderPlace::data_folder, "/d", 0, std::nullopt}}, std::nullopt},
        {"one byte short", {{FolderPlace::data_folder, "/d", 0, enough - 1}}, FolderProblem::full},
        {"nothing free", {{FolderPlace::data_folder, "/d", 0, 0}}, FolderProblem::full},
        {"read-only file system", {{FolderPlace::data_folder, "/d", EROFS, std::nullopt}}, FolderProblem::read_only},
        {"access refused", {{FolderPlace::data_folder, "/d", EACCES, enough}}, FolderProblem::no_permission},
        {"operation refused", {{FolderPlace::data_folder, "/d", EPERM, enough}}, FolderProblem::no_permission},
        {"no space on write", {{FolderPlace::data_folder, "/d", ENOSPC, enough}}, FolderProblem::full},
        {"quota spent", {{FolderPlace::data_folder, "/d", EDQUOT, enough}}, FolderProblem::full},
        {"a file on the path", {{FolderPlace::data_folder, "/d", ENOTDIR, std::nullopt}}, FolderProblem::not_a_folder},
        {"any other error", {{FolderPlace::data_folder, "/d", EIO, enough}}, FolderProblem::other},
        {"the storage folder after a sound data folder",
         {{FolderPlace::data_folder, "/d", 0, enough}, {FolderPlace::storage_folder, "/d/s", EROFS, enough},
          {FolderPlace::storage_file, "/d/s/f", EACCES, std::nullopt}},
         FolderProblem::read_only, FolderPlace::storage_folder},
        {"a storage file", {{FolderPlace::data_folder, "/d", 0, enough}, {FolderPlace::storage_file, "/d/s/f", EACCES, std::nullopt}},
         FolderProblem::no_permission, FolderPlace::storage_file},
    };
    for (const Case& c : cases) {
        auto fault = orvane::judge_data_folder(c.probes);
        // Presence is compared first, so a case with no fault stops before the fault is
        // dereferenced.
        ASSERT_EQ(fault.has_value(), c.problem.has_value()) << c.what;
        if (!fault) continue;
        EXPECT_EQ(fault->problem, *c.problem) << c.what;
        EXPECT_EQ(fault->place, c.place) << c.what;
    }
}

TEST(DataFolder, TellsTheUserWhichPlaceAndWhy) {
    // Every message names the kind of place and its path, then the reason, and ends with the same
    // sentence saying the stored data stay unchanged.
    const std::string kept = ". Die gespeicherten Daten bleiben unverändert.";
    EXPECT_EQ(orvane::describe({FolderPlace::data_folder, "/home/u/.local/share/o", FolderProblem::read_only}),
              "Der Datenordner /home/u/.local/share/o kann nicht benutzt werden: das Dateisystem ist schreibgeschützt" +
                  kept);
    EXPECT_EQ(orvane::describe({FolderPlace::storage_folder, "/d/localstorage", FolderProblem::full}),
              "Der Speicherordner /d/localstorage kann nicht benutzt werden: auf dem Datenträger ist zu wenig Platz "
              "frei" + kept);
    EXPECT_EQ(orvane::describe({FolderPlace::storage_file, "/d/localstorage/f", FolderProblem::no_permission}),
              "Die Speicherdatei /d/localstorage/f kann nicht benutzt werden: es fehlt die Schreibberechtigung" + kept);
    EXPECT_EQ(orvane::describe({FolderPlace::data_folder, "/d", FolderProblem::not_a_folder}),
              "Der Datenordner /d kann nicht benutzt werden: der Pfad führt nicht zu einem Ordner" + kept);
    // A broken_link fault also carries an errno, the link and the link's target, and the message
    // names both.
    EXPECT_EQ(orvane::describe({FolderPlace::data_folder, "/h/.local/share/o", FolderProblem::broken_link, ENOENT,
                                "/h/.local/share", "/media/usb/share"}),
              "Der Datenordner /h/.local/share/o kann nicht benutzt werden: die Verknüpfung /h/.local/share zeigt auf "
              "/media/usb/share, und dieses Ziel fehlt (etwa ein Laufwerk, das nicht eingehängt ist)" + kept);
    const std::string other = orvane::describe({FolderPlace::data_folder, "/d", FolderProblem::other, EIO});
    // For other errors only the start is fixed, including the number 5 for EIO; the system's error
    // text inside the parenthesis can vary.
    EXPECT_EQ(other.rfind("Der Datenordner /d kann nicht benutzt werden: Systemfehler 5 (", 0), 0u) << other;
}

TEST(DataFolder, MakesAMissingFolderForTheUserOnlyAndLeavesNoProbeBehind) {
    TempDir temp;
    // Two levels are missing here, share and example.orvane, so the probe must create the parent
    // as well.
    const fs::path folder = temp.path / "share" / "example.orvane";
    auto probes = orvane::probe_data_folder(folder.string());
    // A freshly made empty folder has no storage subfolder, so only one probe comes back.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].place, FolderPlace::data_folder);
    EXPECT_EQ(probes[0].write_error, 0);
    EXPECT_TRUE(probes[0].free_bytes.has_value());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Masking with 07777 compares only the permission bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // An empty folder afterwards shows that probing left no file of its own behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(DataFolder, ProbesTheStorageAndItsFilesWithoutChangingThem) {
    TempDir temp;
    const fs::path storage = temp.path / orvane::storage_subfolder;
    fs::create_directories(storage);
    write_file(storage / "origin.localstorage", "stored bytes");
    write_file(storage / "origin.localstorage-wal", "");
    // The folder starts out readable by group and others, so the last check can see probing narrow
    // it to owner only.
    fs::permissions(temp.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const auto before = listing(temp.path);

    auto probes = orvane::probe_data_folder(temp.path.string());
    std::set<std::string> files;
    for (const PlaceProbe& p : probes) {
        EXPECT_EQ(p.write_error, 0) << p.path;
        if (p.place == FolderPlace::storage_file) files.insert(p.path);
    }
    // probes[0] is the data folder and probes[1] the storage folder. The storage files come after
    // them in no fixed order, which is why they are collected into a set.
    EXPECT_EQ(probes[1].place, FolderPlace::storage_folder);
    EXPECT_EQ(files, (std::set<std::string>{(storage / "origin.localstorage").string(),
                                             (storage / "origin.localstorage-wal").string()}));
    // An unchanged listing and unchanged content show that probing the files created nothing and
    // rewrote no bytes.
    EXPECT_EQ(listing(temp.path), before);
    EXPECT_EQ(read_file(storage / "origin.localstorage"), "stored bytes");
    EXPECT_EQ(fs::status(temp.path).permissions() & fs::perms::all, fs::perms::owner_all) << "tightened";
}

TEST(DataFolder, AFileWhereAFolderBelongsIsAFault) {
    TempDir temp;
    // An empty file named like the storage subfolder stands where the folder belongs.
    write_file(temp.path / orvane::storage_subfolder, "");
    auto fault = orvane::judge_data_folder(orvane::probe_data_folder(temp.path.string()));
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->place, FolderPlace::storage_folder);
    EXPECT_EQ(fault->problem, FolderProblem::not_a_folder);

    // Here the file is an ancestor of the data folder, so the fault is reported on the data folder
    // itself.
    write_file(temp.path / "share", "");
    fault = orvane::judge_data_folder(orvane::probe_data_folder((temp.path / "share" / "example.orvane").string()));
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->place, FolderPlace::data_folder);
    EXPECT_EQ(fault->problem, FolderProblem::not_a_folder);
}

TEST(DataFolder, AFolderWithoutWritePermissionIsAFault) {
    // Root ignores mode bits, so the write would succeed and the expected fault would not appear.
    if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
    TempDir temp;
    fs::create_directories(temp.path / orvane::storage_subfolder);
    fs::permissions(temp.path / orvane::storage_subfolder, fs::perms::owner_read | fs::perms::owner_exec);
    auto fault = orvane::judge_data_folder(orvane::probe_data_folder(temp.path.string()));
    // Write permission is given back before any assertion can return early, so the folder is left
    // writable whatever the outcome.
    fs::permissions(temp.path / orvane::storage_subfolder, fs::perms::owner_all);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->place, FolderPlace::storage_folder);
    EXPECT_EQ(fault->problem, FolderProblem::no_permission);
}

// A link to nothing on the way names the link and its target, and nothing is
// made at the target: it may be a drive that is not mounted.
TEST(DataFolder, ALinkToNothingIsNamedWithItsTargetAndLeftAlone) {
    TempDir temp;
    // data is an absolute link to a folder that does not exist, while share is a relative link
    // whose target must be reported resolved against temp.path.
    fs::create_symlink(temp.path / "drive" / "orvane", temp.path / "data");
    fs::create_symlink("unmounted", temp.path / "share");
    const struct {
        fs::path folder, link, target;
    } cases[] = {
        {temp.path / "data", temp.path / "data", temp.path / "drive" / "orvane"},
        {temp.path / "share" / "example.orvane", temp.path / "share", temp.path / "unmounted"},
    };
    for (const auto& c : cases) {
        auto fault = orvane::judge_data_folder(orvane::probe_data_folder(c.folder.string()));
        ASSERT_TRUE(fault) << c.folder;
        EXPECT_EQ(fault->problem, FolderProblem::broken_link) << c.folder;
        // path stays the folder that was asked for, link is the link found on the way, and target
        // is where it points.
        EXPECT_EQ(fault->path, c.folder.string());
        EXPECT_EQ(fault->link, c.link.string());
        EXPECT_EQ(fault->target, c.target.string());
    }
    // Only the two links remain, so neither a missing target nor anything below it was created.
    EXPECT_EQ(listing(temp.path), (std::set<std::string>{(temp.path / "data").string(), (temp.path / "share").string()}));
}
