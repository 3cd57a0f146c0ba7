// Fuzz target: the template package importer. The input is a package. It is
// checked and unpacked into a destination inside a private folder that also
// holds a folder outside the destination (with a file in it), and the
// destination holds a link to that folder and a plain file. Nothing may be
// written, changed or removed anywhere but beneath the destination, and the
// planted link and file must stay as they were.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/template_package.h"

namespace {

std::string gRoot;  // the private folder

std::string Path(const std::string& rel) {
    return gRoot + "/" + rel;
}

void Check(bool ok) {
    if (!ok)
        std::abort();  // something was written outside the destination
}

// Removes what is inside `dir` (a descriptor, closed here), never following
// a link.
void Empty(int dir) {
    DIR* d = fdopendir(dir);
    if (!d) {
        close(dir);
        return;
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0)
                Empty(sub);
            unlinkat(dirfd(d), name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(d), name.c_str(), 0);
        }
    }
    closedir(d);
}

// The names in a folder (not following links), "." and ".." left out.
int CountEntries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    int n = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            ++n;
    }
    closedir(d);
    return n;
}

std::string ReadAll(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return "<missing>";
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, n);
    close(fd);
    return text;
}

void Plant() {
    mkdir(Path("dest").c_str(), 0777);
    symlink(Path("outside").c_str(), Path("dest/L").c_str());
    int fd = open(Path("dest/F").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
        Check(write(fd, "file", 4) == 4);
        close(fd);
    }
}

void Setup() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tpf-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    gRoot = pattern;
    mkdir(Path("outside").c_str(), 0777);
    int fd = open(Path("outside/keep").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    Check(fd >= 0 && write(fd, "keep", 4) == 4);
    close(fd);
    Plant();
    std::atexit([] {
        int fd = open(gRoot.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0)
            Empty(fd);
        rmdir(gRoot.c_str());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gRoot.empty())
        Setup();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string dest = Path("dest");
    tpf::ImportPlan plan = tpf::PlanImport(text, dest);
    tpf::ImportResult result = tpf::ExecuteImport(plan, text, dest, {.sync = false});
    (void)tpf::DescribeImport(plan, result, "fuzz.tpf");
    if (plan.status == tpf::ImportPlan::Status::kReady)
        (void)tpf::OverwriteMessage("fuzz.tpf", plan.existing, dest);

    // Only the destination and the folder outside it, which is unchanged.
    Check(CountEntries(gRoot) == 2);
    Check(CountEntries(Path("outside")) == 1);
    Check(ReadAll(Path("outside/keep")) == "keep");
    // The planted link and file are as they were.
    char target[4096];
    ssize_t n = readlink(Path("dest/L").c_str(), target, sizeof target);
    Check(n > 0 && std::string(target, n) == Path("outside"));
    Check(ReadAll(Path("dest/F")) == "file");

    int fd = open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0)
        Empty(fd);
    Plant();
    return 0;
}
