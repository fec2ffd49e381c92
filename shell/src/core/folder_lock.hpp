// One process per data folder: two web views on one folder would each keep
// their own copy of the stored states, and the last one to write would win.
// The lock is the kernel's, on the data folder itself, so it goes with the
// process that holds it however that process ends, and nothing left in the
// folder by an earlier start can stand in its way.
#pragma once
#include <chrono>
#include <string>

namespace orvane {

// Where the folder itself cannot be locked (network file systems that lock
// only files open for writing), a file in it serves. Never removed: a lock
// on a removed file would exclude nobody.
inline constexpr const char* lock_file_name = "instance.lock";

enum class LockOutcome {
    held,         // this process has the folder
    taken,        // another process has it
    unsupported,  // the file system offers no locks at all
    failed,       // the lock could not be had for another cause
};

struct FolderLock {
    LockOutcome outcome;
    std::string path;  // what was locked, or tried last
    int error = 0;     // the system's error number of that try
};

// What the error of one locking try means.
LockOutcome judge_lock(int error);

// Takes the data folder for this process until it ends. While another
// process has it, tries again for up to `patience`: a copy whose window has
// just closed gives it up within moments.
FolderLock take_data_folder(const std::string& folder, std::chrono::milliseconds patience);

// The user's words for a data folder that another process has.
std::string describe_taken(const std::string& folder);

// The user's words for a running copy that does not answer a second start.
std::string describe_not_answering(const std::string& folder);

// The user's words for a lock that could not be had (`failed`).
std::string describe_lock_fault(const FolderLock& lock);

// The warning for a file system without locks (`unsupported`).
std::string describe_unlocked(const std::string& folder, const FolderLock& lock);

}  // namespace orvane
