#include "data_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane {
namespace {

constexpr const char* lock_file = "instance.lock";

// mkdir -p with mode 0700: the system error of the first step that fails, 0
// when the folder stands.
int make_folder(const std::string& path) {
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        const int error = errno;
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0) return error;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    return 0;
}

// Writes a probe file into the folder and removes it again.
int trial_write(const std::string& folder) {
    std::string name = folder + "/.probe-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    static constexpr char bytes[] = "probe";
    errno = 0;
    int error = 0;
    if (::write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) error = errno ? errno : ENOSPC;
    if (::close(fd) != 0 && error == 0) error = errno;
    ::unlink(name.c_str());
    return error;
}

std::optional<std::uint64_t> free_space(const std::string& path) {
    struct statvfs fs {};
    // Some file systems (FUSE, network) report no sizes at all: nothing to judge by.
    if (::statvfs(path.c_str(), &fs) != 0 || fs.f_blocks == 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// Opening for reading and writing changes nothing in the file and fails as
// the storage's own writes would.
int trial_open(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

void probe_storage_files(const std::string& storage, std::vector<PlaceProbe>& probes) {
    DIR* dir = ::opendir(storage.c_str());
    if (!dir) {
        const int error = errno;
        probes.push_back({FolderPlace::storage_folder, storage, error, std::nullopt});
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = storage + "/" + entry->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        probes.push_back({FolderPlace::storage_file, path, trial_open(path), std::nullopt});
    }
    ::closedir(dir);
}

FolderProblem classify(int error) {
    switch (error) {
    case EROFS: return FolderProblem::read_only;
    case EACCES: case EPERM: return FolderProblem::no_permission;
    case ENOSPC: case EDQUOT: return FolderProblem::full;
    case ENOTDIR: return FolderProblem::not_a_folder;
    default: return FolderProblem::other;
    }
}

}  // namespace

std::vector<PlaceProbe> probe_data_folder(const std::string& folder) {
    std::vector<PlaceProbe> probes;
    if (const int error = make_folder(folder)) {
        probes.push_back({FolderPlace::data_folder, folder, error, std::nullopt});
        return probes;
    }
    // Only the user may read the access key. A folder whose mode cannot be
    // set (another owner, a file system without modes) is still usable.
    ::chmod(folder.c_str(), 0700);
    probes.push_back({FolderPlace::data_folder, folder, trial_write(folder), free_space(folder)});

    const std::string storage = folder + "/" + storage_subfolder;
    struct stat st {};
    if (::stat(storage.c_str(), &st) != 0) {
        // Not there yet: the web view makes it in the data folder just probed.
        const int error = errno;
        if (error != ENOENT) probes.push_back({FolderPlace::storage_folder, storage, error, std::nullopt});
        return probes;
    }
    if (!S_ISDIR(st.st_mode)) {
        probes.push_back({FolderPlace::storage_folder, storage, ENOTDIR, std::nullopt});
        return probes;
    }
    probes.push_back({FolderPlace::storage_folder, storage, trial_write(storage), free_space(storage)});
    probe_storage_files(storage, probes);
    return probes;
}

std::optional<FolderFault> judge_data_folder(const std::vector<PlaceProbe>& probes) {
    for (const PlaceProbe& p : probes) {
        if (p.write_error != 0) return FolderFault{p.place, p.path, classify(p.write_error), p.write_error};
        if (p.free_bytes && *p.free_bytes < minimum_free_bytes) return FolderFault{p.place, p.path, FolderProblem::full};
    }
    return std::nullopt;
}

std::string describe(const FolderFault& fault) {
    std::string text;
    switch (fault.place) {
    case FolderPlace::data_folder: text = "Der Datenordner "; break;
    case FolderPlace::storage_folder: text = "Der Speicherordner "; break;
    case FolderPlace::storage_file: text = "Die Speicherdatei "; break;
    }
    text += fault.path + " kann nicht benutzt werden: ";
    switch (fault.problem) {
    case FolderProblem::read_only: text += "das Dateisystem ist schreibgeschützt"; break;
    case FolderProblem::no_permission: text += "es fehlt die Schreibberechtigung"; break;
    case FolderProblem::full: text += "auf dem Datenträger ist zu wenig Platz frei"; break;
    case FolderProblem::not_a_folder: text += "der Pfad führt nicht zu einem Ordner"; break;
    case FolderProblem::other:
        text += "Systemfehler " + std::to_string(fault.error) + " (" + std::strerror(fault.error) + ")";
        break;
    }
    return text + ". Die gespeicherten Daten bleiben unverändert.";
}

bool take_data_folder(const std::string& folder) {
    const std::string path = folder + "/" + lock_file;
    // Never closed: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return true;  // the folder was just found writable; nothing to tell by
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
}

std::string describe_taken(const std::string& folder) {
    return "Die App läuft bereits mit dem Datenordner " + folder + "; bitte das offene Fenster benutzen.";
}

}  // namespace orvane
