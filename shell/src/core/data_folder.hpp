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

enum class FolderPlace { data_folder, storage_folder, storage_file };

// What one look at a place found: the error of a trial write (0: it worked)
// and the free space of its file system (none: not measured, or the file
// system reports no sizes).
struct PlaceProbe {
    FolderPlace place;
    std::string path;
    int write_error = 0;
    std::optional<std::uint64_t> free_bytes;
};

enum class FolderProblem { read_only, no_permission, full, not_a_folder, other };

struct FolderFault {
    FolderPlace place;
    std::string path;
    FolderProblem problem;
    int error = 0;  // the system's error number, shown for `other`
};

// The decision: the first place that cannot be written or has no room.
std::optional<FolderFault> judge_data_folder(const std::vector<PlaceProbe>& probes);

// The user's words for a fault.
std::string describe(const FolderFault& fault);

// Creates the data folder (readable by the user only, where its mode can be
// set) and probes it, the storage folder and the storage's files: a real
// write of a probe file that is removed again, and the free space. Stored
// data is never opened for more than a look.
std::vector<PlaceProbe> probe_data_folder(const std::string& folder);

// Takes the data folder for this process until it ends; the kernel releases
// it then, however the process ends. False when another process has it. A
// file system without locks cannot tell, and then the start goes on.
bool take_data_folder(const std::string& folder);

// The user's words for a data folder that another process has.
std::string describe_taken(const std::string& folder);

}  // namespace orvane
