/*
 * Tests the lock that lets only one process use a data folder. judge_lock's mapping from error
 * numbers to outcomes is checked directly; exclusion between processes uses fork with pipes that
 * signal when the child holds the lock and when to let go. Leftovers and a folder without write
 * permission must not block the lock or change the folder's listing. The user-facing texts are
 * compared whole. Fallbacks are reached by having a forked child refuse one system call with a
 * seccomp filter, take the lock, and send the outcome back through a pipe for take_where to parse.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "folder_lock.hpp"
#include "support/temp_dir.hpp"

using orvane::LockOutcome;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Names only, as a set, so comparing before and after shows whether anything was made or removed.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A system call that fails with `error` in a forked process, as it does on
// file systems this machine does not have: all calls of `call`, or only those
// whose third argument (the flags of openat) has a bit of `flags`.
struct Refusal {
    long call;
    int error;
    unsigned flags = 0;
};

// Takes the folder in a child process where `refusal` holds.
orvane::FolderLock take_where(const fs::path& folder, Refusal refusal) {
    // The child writes one line "outcome error path" and exits; the parent reads it to the end,
    // checks the exit status and rebuilds the FolderLock from it.
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        // args holds six 64-bit arguments, so args[2], the third, starts two of them past its
        // beginning; a 32-bit load there takes its first four bytes.
        const auto third_low = static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t));
        // Without flags the argument test always passes: its jump lands on the refusal.
        const std::uint8_t skip_test = refusal.flags ? 0 : 2;
        // Trace: load the call number; if it matches, jump skip_test ahead (0 reaches the flag
        // test, 2 reaches the refusal), otherwise jump 3 to allow. The flag test jumps to the
        // refusal when any bit of flags is set in the argument, and otherwise goes one further to
        // allow.
        sock_filter rules[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(refusal.call), skip_test, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, third_low),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, refusal.flags, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
        // No-new-privileges lets an unprivileged process install the filter; exit status 2 makes
        // the parent throw instead of parsing nothing.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        // 0ms asks for one try with no wait.
        const orvane::FolderLock lock = orvane::take_data_folder(folder.string(), 0ms);
        const std::string line = std::to_string(static_cast<int>(lock.outcome)) + " " + std::to_string(lock.error) +
                                 " " + lock.path;
        (void)!::write(out[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string line;
    char buffer[512];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // write end just before.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child could not refuse the call");
    // Only the first two blanks split the line, so a path with blanks comes back whole.
    const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
    // The fields go in the order outcome, path, error.
    return {static_cast<LockOutcome>(std::stoi(line.substr(0, first))), line.substr(second + 1),
            std::stoi(line.substr(first + 1, second - first - 1))};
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
    // 0 means held, EWOULDBLOCK means another process holds it, ENOLCK and EOPNOTSUPP mean locks
    // are unsupported, and every other listed error counts as a failure.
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
        // The child reports by a single byte whether it holds the lock, then blocks on the release
        // pipe so the parent can try while it still holds it.
        char byte = orvane::take_data_folder(temp.path.string(), 0ms).outcome == LockOutcome::held ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    // Asked with no wait while the child holds it, the parent finds it taken.
    EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 0ms).outcome, LockOutcome::taken) << "a second process";
    (void)!::write(release[1], "x", 1);
    // The 60 s wait only bounds the test: the child exits right after reading the release byte,
    // and the lock must pass to the waiting parent.
    EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 60s).outcome, LockOutcome::held) << "as the first ends";
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// Whatever an earlier start or another user left in the folder, and a folder
// the user may not write in: the lock is the folder's own, and nothing is
// made in it.
TEST(FolderLock, NothingInTheFolderStandsInTheWay) {
    // Cases: an unwritable lock file, a folder in its place, a dangling link, and a folder the
    // user may only read and enter.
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
        // Set after leave, so the leftover can still be made before write permission goes away.
        fs::permissions(temp.path, c.mode);
        const auto before = listing(temp.path);
        const orvane::FolderLock lock = orvane::take_data_folder(temp.path.string(), 0ms);
        EXPECT_EQ(lock.outcome, LockOutcome::held) << c.what << ": error " << lock.error;
        // The path named is the folder, not the lock file: the lock is taken on the folder itself.
        EXPECT_EQ(lock.path, temp.path.string()) << c.what;
        // A second take while the first FolderLock is still alive reports taken, even from the
        // same process.
        EXPECT_EQ(orvane::take_data_folder(temp.path.string(), 0ms).outcome, LockOutcome::taken) << c.what;
        EXPECT_EQ(listing(temp.path), before) << c.what;
    }
}

TEST(FolderLock, TellsTheUserWhatStopsTheStart) {
    const std::string folder = "/home/u/.local/share/o";
    // Each text embeds the folder or lock-file path given to it.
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

// Where the folder itself cannot be locked, the lock file decides; where
// nothing can be locked at all, the start may go on, and says so.
TEST(FolderLock, AFolderThatCannotBeLockedFallsBackToTheLockFile) {
    // Refusing openat only with O_DIRECTORY blocks opening the folder but not the lock file;
    // refusing flock hits every lock.
    const struct {
        const char* what;
        Refusal refusal;
        bool leave_folder_as_lock_file;
        LockOutcome outcome;
        int error;
    } cases[] = {
        {"the folder cannot be opened", {SYS_openat, EACCES, O_DIRECTORY}, false, LockOutcome::held, 0},
        {"... and a folder stands where the lock file goes", {SYS_openat, EACCES, O_DIRECTORY}, true,
         LockOutcome::failed, EISDIR},
        {"every lock refused for another cause", {SYS_flock, EBADF}, false, LockOutcome::failed, EBADF},
        {"no locks at all", {SYS_flock, ENOLCK}, false, LockOutcome::unsupported, ENOLCK},
        {"locks not offered", {SYS_flock, EOPNOTSUPP}, false, LockOutcome::unsupported, EOPNOTSUPP},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const fs::path lock_file = temp.path / orvane::lock_file_name;
        // Made before the child runs, so the fallback meets a folder where it would open the lock
        // file.
        if (c.leave_folder_as_lock_file) fs::create_directory(lock_file);
        const orvane::FolderLock lock = take_where(temp.path, c.refusal);
        EXPECT_EQ(lock.outcome, c.outcome) << c.what;
        EXPECT_EQ(lock.error, c.error) << c.what;
        // In every fallback the path named is the lock file, and that file exists afterwards.
        EXPECT_EQ(lock.path, lock_file.string()) << c.what;
        EXPECT_TRUE(fs::exists(lock_file)) << c.what;
    }
}
