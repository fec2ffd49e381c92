// The folder that holds the web view's data: the page's call states and the
// access key in its local storage. Before the web view opens that storage the
// program finds out whether it can be written, because the web view would not
// say so: with a full disk it deletes the storage when it ends, and with the
// storage folder not writable it accepts every change and loses it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Where the web view keeps local storage inside the data folder.
inline constexpr const char* storage_subfolder = "localstorage";

// Below this much free space a disk counts as full. Local storage holds up to
// 5 MiB per origin, and the storage's write-ahead log can need as much again.
inline constexpr std::uint64_t minimum_free_bytes = 16ull * 1024 * 1024;

enum class FolderPlace { data_folder, storage_folder, storage_file, lock_file };

// What one look at a place found: the error of a trial write (0: it worked)
// and the free space of its file system (none: not measured, or the file
// system reports no sizes).
struct PlaceProbe {
    FolderPlace place;
    std::string path;
    int write_error = 0;
    std::optional<std::uint64_t> free_bytes;
    // A symbolic link on the way to the place whose target does not exist
    // (a drive that is not mounted): the link, and where it points.
    std::string broken_link;
    std::string missing_target;

    PlaceProbe(FolderPlace place, std::string path, int write_error,
               std::optional<std::uint64_t> free_bytes = std::nullopt)
        : place(place), path(std::move(path)), write_error(write_error), free_bytes(free_bytes) {}
};

enum class FolderProblem { read_only, no_permission, full, not_a_folder, broken_link, other };

struct FolderFault {
    FolderPlace place;
    std::string path;
    FolderProblem problem;
    int error = 0;             // the system's error number, shown for `other`
    std::string link, target;  // for `broken_link`

    FolderFault(FolderPlace place, std::string path, FolderProblem problem, int error = 0, std::string link = {},
                std::string target = {})
        : place(place), path(std::move(path)), problem(problem), error(error), link(std::move(link)),
          target(std::move(target)) {}
};

// The fault that the system's error number `error` means at a place.
FolderFault fault_at(FolderPlace place, const std::string& path, int error);

// The decision: the first place that cannot be written or has no room.
std::optional<FolderFault> judge_data_folder(const std::vector<PlaceProbe>& probes);

// The user's words for a fault.
std::string describe(const FolderFault& fault);

// Creates the data folder (readable by the user only, where its mode can be
// set) and probes it, the storage folder and the storage's files: a real
// write of a probe file that is removed again, and the free space. Stored
// data is never opened for more than a look.
std::vector<PlaceProbe> probe_data_folder(const std::string& folder);

}  // namespace orvane
