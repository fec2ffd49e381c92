#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "folder_lock.hpp"
#include "support/temp_dir.hpp"

using orvane::LockOutcome;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(FolderLock, JudgesEachTry) {
    const struct {
        int error;
        LockOutcome outcome;
    } cases[] = {
        {0, LockOutcome::held},           {EWOULDBLOCK, LockOutcome::taken}, {ENOLCK, LockOutcome::unsupported},
        {EOPNOTSUPP, LockOutcome::unsupported}, {EACCES, LockOutcome::failed}, {EISDIR, LockOutcome::failed},
        {EBADF, LockOutcome::failed},     {EROFS, LockOutcome::failed},      {EIO, LockOutcome::failed},
    };
    for (const auto& c : cases) EXPECT_EQ(orvane::judge_lock(c.error), c.outcome) << "error " << c.error;
}

// One process at a time, and the lock goes with the process that held it,
// however it ends; a start that comes while the holder ends gets it.
TEST(FolderLock, OneProcessHoldsTheFolderUntilItEnds) {
    TempDir temp;
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = orvane::take_data_folder(temp.path.string(), 0ms).outcome == LockOutcome::held ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 0ms).outcome, LockOutcome::taken) << "a second process";
    (void)!::write(release[1], "x", 1);
    EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 60s).outcome, LockOutcome::held) << "as the first ends";
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// Whatever an earlier start or another user left in the folder, and a folder
// the user may not write in: the lock is the folder's own, and nothing is
// made in it.
TEST(FolderLock, NothingInTheFolderStandsInTheWay) {
    const struct {
        const char* what;
        void (*leave)(const fs::path& lock);
        fs::perms mode;
    } cases[] = {
        {"a lock file nobody may write", [](const fs::path& lock) {
             std::ofstream(lock) << "left";
             fs::permissions(lock, fs::perms::none);
         }, fs::perms::owner_all},
        {"a folder where the lock file was", [](const fs::path& lock) { fs::create_directory(lock); }, fs::perms::owner_all},
        {"a link to nothing", [](const fs::path& lock) { fs::create_symlink("gone", lock); }, fs::perms::owner_all},
        {"nothing, in a folder without write permission", [](const fs::path&) {},
         fs::perms::owner_read | fs::perms::owner_exec},
    };
    for (const auto& c : cases) {
        TempDir temp;
        c.leave(temp.path / orvane::lock_file_name);
        fs::permissions(temp.path, c.mode);
        const auto before = listing(temp.path);
        const orvane::FolderLock lock = orvane::take_data_folder(temp.path.string(), 0ms);
        EXPECT_EQ(lock.outcome, LockOutcome::held) << c.what << ": error " << lock.error;
        EXPECT_EQ(lock.path, temp.path.string()) << c.what;
        EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 0ms).outcome, LockOutcome::taken) << c.what;
        EXPECT_EQ(listing(temp.path), before) << c.what;
    }
}

TEST(FolderLock, TellsTheUserWhatStopsTheStart) {
    const std::string folder = "/home/u/.local/share/o";
    EXPECT_EQ(orvane::describe_taken(folder),
              "Die App läuft bereits mit dem Datenordner /home/u/.local/share/o; bitte das offene Fenster benutzen.");
    EXPECT_EQ(orvane::describe_not_answering(folder),
              "Die App läuft bereits mit dem Datenordner /home/u/.local/share/o, reagiert aber nicht; bitte warten, "
              "bis das offene Fenster wieder reagiert, oder die App beenden.");
    EXPECT_EQ(orvane::describe_lock_fault({LockOutcome::failed, folder + "/instance.lock", EACCES}),
              "Die Sperrdatei /home/u/.local/share/o/instance.lock kann nicht benutzt werden: es fehlt die "
              "Schreibberechtigung. Die gespeicherten Daten bleiben unverändert.");
    EXPECT_EQ(orvane::describe_unlocked(folder, {LockOutcome::unsupported, folder + "/instance.lock", ENOLCK}),
              "Der Datenordner /home/u/.local/share/o lässt sich nicht sperren (Systemfehler 37 (No locks available)); "
              "eine zweite laufende App auf denselben Daten verhindert nur die Anmeldung am Sitzungsbus.");
}
