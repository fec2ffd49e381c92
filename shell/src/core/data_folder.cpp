#include "data_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

namespace orvane {
namespace {

// Where a step of the path is a symbolic link to nothing, the link and its
// target as the user would write it.
std::optional<std::pair<std::string, std::string>> broken_link_at(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target[0] != '/') target = path.substr(0, path.rfind('/') + 1) + target;
    return std::pair{path, target};
}

// mkdir -p with mode 0700. A step that is a link to nothing stops it: the
// target may be a drive that is not mounted, and nothing is made there.
PlaceProbe make_folder(const std::string& path) {
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        const int error = errno;
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0) {
            const int missing = errno;
            PlaceProbe probe(FolderPlace::data_folder, path, error == EEXIST ? missing : error);
            if (auto link = broken_link_at(part); link && missing == ENOENT)
                std::tie(probe.broken_link, probe.missing_target) = *link;
            return probe;
        }
        if (!S_ISDIR(st.st_mode)) return PlaceProbe(FolderPlace::data_folder, path, ENOTDIR);
    }
    return PlaceProbe(FolderPlace::data_folder, path, 0);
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
        probes.push_back(PlaceProbe(FolderPlace::storage_folder, storage, error));
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = storage + "/" + entry->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        probes.push_back(PlaceProbe(FolderPlace::storage_file, path, trial_open(path)));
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
    if (PlaceProbe made = make_folder(folder); made.write_error != 0) {
        probes.push_back(std::move(made));
        return probes;
    }
    // Only the user may read the access key. A folder whose mode cannot be
    // set (another owner, a file system without modes) is still usable.
    ::chmod(folder.c_str(), 0700);
    probes.push_back(PlaceProbe(FolderPlace::data_folder, folder, trial_write(folder), free_space(folder)));

    const std::string storage = folder + "/" + storage_subfolder;
    struct stat st {};
    if (::stat(storage.c_str(), &st) != 0) {
        // Not there yet: the web view makes it in the data folder just probed.
        const int error = errno;
        if (error != ENOENT) probes.push_back(PlaceProbe(FolderPlace::storage_folder, storage, error));
        return probes;
    }
    if (!S_ISDIR(st.st_mode)) {
        probes.push_back(PlaceProbe(FolderPlace::storage_folder, storage, ENOTDIR));
        return probes;
    }
    probes.push_back(PlaceProbe(FolderPlace::storage_folder, storage, trial_write(storage), free_space(storage)));
    probe_storage_files(storage, probes);
    return probes;
}

std::optional<FolderFault> judge_data_folder(const std::vector<PlaceProbe>& probes) {
    for (const PlaceProbe& p : probes) {
        if (!p.broken_link.empty())
            return FolderFault(p.place, p.path, FolderProblem::broken_link, p.write_error, p.broken_link,
                               p.missing_target);
        if (p.write_error != 0) return fault_at(p.place, p.path, p.write_error);
        if (p.free_bytes && *p.free_bytes < minimum_free_bytes) return fault_at(p.place, p.path, ENOSPC);
    }
    return std::nullopt;
}

FolderFault fault_at(FolderPlace place, const std::string& path, int error) {
    return FolderFault(place, path, classify(error), error);
}

std::string describe(const FolderFault& fault) {
    std::string text;
    switch (fault.place) {
    case FolderPlace::data_folder: text = "Der Datenordner "; break;
    case FolderPlace::storage_folder: text = "Der Speicherordner "; break;
    case FolderPlace::storage_file: text = "Die Speicherdatei "; break;
    case FolderPlace::lock_file: text = "Die Sperrdatei "; break;
    }
    text += fault.path + " kann nicht benutzt werden: ";
    switch (fault.problem) {
    case FolderProblem::read_only: text += "das Dateisystem ist schreibgeschützt"; break;
    case FolderProblem::no_permission: text += "es fehlt die Schreibberechtigung"; break;
    case FolderProblem::full: text += "auf dem Datenträger ist zu wenig Platz frei"; break;
    case FolderProblem::not_a_folder: text += "der Pfad führt nicht zu einem Ordner"; break;
    case FolderProblem::broken_link:
        text += "die Verknüpfung " + fault.link + " zeigt auf " + fault.target +
                ", und dieses Ziel fehlt (etwa ein Laufwerk, das nicht eingehängt ist)";
        break;
    case FolderProblem::other:
        text += "Systemfehler " + std::to_string(fault.error) + " (" + std::strerror(fault.error) + ")";
        break;
    }
    return text + ". Die gespeicherten Daten bleiben unverändert.";
}

}  // namespace orvane
