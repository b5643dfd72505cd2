// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How an output reaches its target's name: written into a file of its own beside the target
// (unnamed where the file system allows, else under a hidden temporary name) and given the
// target's name only once it is complete, so a failed, cancelled or killed conversion never
// costs the user an existing file and never leaves a half-written one under the target's name.
#pragma once

#include <sys/types.h>

#include <compare>
#include <set>
#include <string>

namespace brevimo {

// The named temporary file beside `target`, used where the folder's file system cannot hold an
// unnamed one: it replaces the target on success only, so a failed or cancelled conversion never
// costs the user an existing file. Hidden, unique to the process (attempt > 0 gives further names
// when one is taken), and short enough for the file system whenever the target's own name is.
std::string TemporaryTargetFor(const std::string& target, int attempt = 0);

// Set in the environment (to anything), BREVIMO_NAMED_TEMPORARIES makes the driver write through
// named temporaries even where the file system offers unnamed ones.
inline constexpr const char* kNamedTemporariesVariable = "BREVIMO_NAMED_TEMPORARIES";

// A file by device and inode: what stays the same file under any of its names.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
using FileIdentities = std::set<FileIdentity>;

// What a name TemporaryTargetFor made tells: the host and pid of its writer. A name of any
// other shape (every name a user gives a file) gives pid 0.
struct TemporaryName {
    std::string host;
    pid_t pid = 0;
};
TemporaryName ParseTemporaryName(const std::string& name);
// This machine as TemporaryTargetFor names it.
const std::string& ThisHostTag();

// Removes this user's named temporaries left in `folder` on this host by processes that no longer
// run (a crash or a kill during a conversion), and another host's once untouched for a day (a
// host that died); never a file of `keep`. Returns how many went.
int RemoveStaleTemporaries(const std::string& folder, const FileIdentities& keep = {});

// The target's name is short enough for the file system of its folder.
bool NameFits(const std::string& target);

// The finished output replaces an existing target by rename, which must not take a folder, a
// device or pipe, or a file the user may not write, in its stead. A link that leads nowhere is
// only a name and goes.
bool CanReplace(const std::string& target);

// The file a routine writes. It stays open while the routine runs, so the data go to this inode
// whatever happens to names in the folder; the routine is handed its /proc/self/fd path. An
// unnamed (O_TMPFILE) file has no name a crash could leave behind. Discarded unless placed.
class CAtomicOutput {
public:
    CAtomicOutput() = default;
    CAtomicOutput(const CAtomicOutput&) = delete;
    CAtomicOutput& operator=(const CAtomicOutput&) = delete;
    ~CAtomicOutput() { Discard(); }

    // Creates the file beside `target` (whose name it does not touch), first sweeping the
    // folder's stale temporaries once per process; `keep`: files of the run, which the sweep
    // never takes.
    bool Open(const std::string& target, const FileIdentities& keep);

    // What the routine writes to: the open file itself where /proc allows, else its name.
    std::string Path() const;
    off_t Size() const;
    bool Sync() const;

    // Gives the data the name `target`, and syncs the folder so that a power cut leaves the name
    // there. With `replace` an existing target is replaced atomically; without, an existing one
    // is left alone and the result is EEXIST. 0 on success, else errno.
    int Place(const std::string& target, bool replace);

    void Discard();

private:
    int Link(const std::string& target, bool replace);
    bool StillOurs() const;

    int m_fd = -1;
    std::string m_name;
};

// Proves that an output can be written beside `target`, without touching any file that is there.
bool CanCreateOutput(const std::string& target, const FileIdentities& keep);

}  // namespace brevimo
