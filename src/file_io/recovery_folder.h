// The folder of recovery copies: the user's own, closed to others, kept across reboots. Each
// running instance of the program writes its own copy there and holds a lock beside it while it
// lives; a copy whose lock is free belongs to an instance that is gone and is offered at a start.
#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace korvel {

// "recovery" in the application's data folder of the user.
QString default_recovery_dir();

// Why `dir` cannot hold recovery copies of the user `owner` (a French phrase), or none when it is
// a folder of that user's that others cannot enter. A link in its place is refused, not followed.
std::optional<QString> private_folder_problem(const QString& dir, uid_t owner);
// The same, once the folder is made when missing (0700) and closed to others when it is the
// user's own and open.
std::optional<QString> make_private_folder(const QString& dir, uid_t owner);
// Why the file at `path` cannot be replaced or read as a recovery copy of `owner`: a link, not a
// plain file, someone else's. None when it is absent or fine.
std::optional<QString> private_file_problem(const QString& path, uid_t owner);

// A name no other instance uses: "recovery-<pid>-<random>.dxf".
QString instance_copy_name();
// The lock that marks the copy at `copy_path` as its instance's, taken when free (never taken, or
// left by a process that is gone); null when a live instance holds it.
std::unique_ptr<QLockFile> lock_copy(const QString& copy_path);

// A copy whose instance is gone, locked by this one while it is offered; dropping it releases the
// lock and leaves the copy for a later start.
struct OrphanCopy {
    QString path;
    QDateTime written;
    std::unique_ptr<QLockFile> lock;
};

struct Orphans {
    // The folder refused: nothing is offered.
    std::optional<QString> problem;
    // Newest first.
    std::vector<OrphanCopy> copies;
};
// The copies of `dir` whose lock is free; locks left by gone instances without a copy are removed.
Orphans claim_orphans(const QString& dir, uid_t owner);

}  // namespace korvel
