/*
 * Takes an exclusive, non-blocking flock on the data folder. If the folder itself cannot be
 * locked, it locks a file inside it, and while another process holds the lock it retries until the
 * patience runs out. judge_lock maps each try's error number to an outcome, and the describe
 * functions turn outcomes into the user's German messages.
 */
#include "folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "data_folder.hpp"

namespace orvane {
namespace {

// Opens `path` and locks it; the descriptor stays open for the process's
// life when the lock is had, and is closed otherwise.
FolderLock try_lock(const std::string& path, int flags) {
    // The mode 0600 matters only when O_CREAT makes the lock file.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return {LockOutcome::failed, path, errno};
    const int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    // On success the descriptor is left open for good: closing it would release the flock.
    if (error != 0) ::close(fd);
    return {judge_lock(error), path, error};
}

FolderLock try_folder(const std::string& folder) {
    // An outcome of unsupported or failed on the folder falls back to the lock file; the file's
    // outcome is then returned, whatever it is.
    FolderLock lock = try_lock(folder, O_RDONLY | O_DIRECTORY);
    if (lock.outcome == LockOutcome::held || lock.outcome == LockOutcome::taken) return lock;
    return try_lock(folder + "/" + lock_file_name, O_RDWR | O_CREAT);
}

}  // namespace

LockOutcome judge_lock(int error) {
    switch (error) {
    case 0: return LockOutcome::held;
    // With LOCK_NB, EWOULDBLOCK means another process holds the lock.
    case EWOULDBLOCK: return LockOutcome::taken;
    case ENOLCK: case EOPNOTSUPP: return LockOutcome::unsupported;
    default: return LockOutcome::failed;
    }
}

FolderLock take_data_folder(const std::string& folder, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        FolderLock lock = try_folder(folder);
        // Every outcome but taken returns at once. A taken lock is retried every 20 ms; for
        // example, 500 ms of patience gives about 25 tries. The deadline is checked after a try,
        // so even zero patience makes one try.
        if (lock.outcome != LockOutcome::taken || std::chrono::steady_clock::now() >= deadline) return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string describe_taken(const std::string& folder) {
    return "Die App läuft bereits mit dem Datenordner " + folder + "; bitte das offene Fenster benutzen.";
}

std::string describe_not_answering(const std::string& folder) {
    return "Die App läuft bereits mit dem Datenordner " + folder +
           ", reagiert aber nicht; bitte warten, bis das offene Fenster wieder reagiert, oder die App beenden.";
}

std::string describe_lock_fault(const FolderLock& lock) {
    // Reuses the data folder's fault wording, with the place set to the lock file and the error
    // classified the same way.
    return describe(fault_at(FolderPlace::lock_file, lock.path, lock.error));
}

std::string describe_unlocked(const std::string& folder, const FolderLock& lock) {
    return "Der Datenordner " + folder + " lässt sich nicht sperren (Systemfehler " + std::to_string(lock.error) +
           " (" + std::strerror(lock.error) + ")); eine zweite laufende App auf denselben Daten verhindert nur "
           "die Anmeldung am Sitzungsbus.";
}

}  // namespace orvane
