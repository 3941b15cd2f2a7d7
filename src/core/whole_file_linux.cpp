// Writing a whole file with POSIX calls. Every step goes through one descriptor of the folder, so
// all of them act in the same folder even if its path is renamed meanwhile.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/descriptor_linux.h"
#include "core/whole_file.h"

namespace tavrin {
namespace {

// Tries before giving up on finding a free temporary name (a name is taken only by a file that a
// crashed run left behind, or by someone else's doing).
constexpr int kNameAttempts = 100;

// Unique among the processes running: this process's id and a count of its own temporary files.
std::uint64_t next_tag() {
    static std::atomic<std::uint32_t> count{0};
    return (static_cast<std::uint64_t>(::getpid()) << 32) | count.fetch_add(1);
}

// The temporary file's name in the folder, removed when the object goes unless it was renamed
// into place. Removing it is clean-up (after an error that is being reported, or of a second name
// of a file that is in place), so its own failure is not one.
class TemporaryName {
public:
    TemporaryName(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { remove(); }
    void remove() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
        name_.clear();
    }
    const char* c_str() const { return name_.c_str(); }
    // The name no longer needs removing (it was renamed into place).
    void release() { name_.clear(); }

private:
    int folder_;
    std::string name_;
};

struct CreatedTemporary {
    PosixDescriptor file;
    std::string name;
};

// A new temporary file beside final_name: O_EXCL with O_CREAT never opens an existing name, nor
// follows a link at it.
Result<CreatedTemporary> create_temporary(int folder, const std::filesystem::path& final_name, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporary_sibling(final_name, next_tag()).string();
        PosixDescriptor file(
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.valid()) return CreatedTemporary{std::move(file), std::move(name)};
        if (errno != EEXIST) return fail(Error::os(errno));
    }
    return fail(Error::os(EEXIST));
}

}  // namespace

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes, ExistingName existing) {
    const std::filesystem::path dir = path.parent_path();
    PosixDescriptor folder(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return fail(Error::os(errno));
    const std::filesystem::path name = path.filename();

    // The store's files take the user's umask as they always did; a signal file is 0644 as before.
    const mode_t mode = existing == ExistingName::Keep ? 0666 : 0644;
    CreatedTemporary created = TRY(create_temporary(folder.get(), name, mode));
    TemporaryName temporary(folder.get(), std::move(created.name));
    TRY_VOID(write_all(created.file.get(), bytes));
    if (::fsync(created.file.get()) != 0) return fail(Error::os(errno));
    TRY_VOID(created.file.close());

    if (existing == ExistingName::Keep) {
        // A second name for the complete file; an existing name (a dangling link too) is EEXIST.
        // Then the temporary name goes: the file is in place whether or not that works.
        if (::linkat(folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0) != 0)
            return fail(Error::os(errno));
        temporary.remove();
    } else {
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) return fail(Error::os(errno));
        temporary.release();
    }
    if (::fsync(folder.get()) != 0) return fail(Error::os(errno));
    return folder.close();
}

}  // namespace tavrin
