/*
 * At start, loads the embedded files under "static/" into anonymous memory files, so each can be
 * sent with sendfile like a disk file, then serves them under "/static/". All of them share the
 * program binary's modification time. "/static/" itself gets an HTML list of names, an unknown
 * name gets 404, and a known one goes to serveFile.
 */
#include "server/static_files.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/embedded_files.h"

namespace {

constexpr std::string_view kFolder = "static/";
constexpr std::string_view kRoutePrefix = "/static/";

std::shared_ptr<OpenFile> memoryFile(const std::string& name, std::string_view bytes) {
    // MFD_CLOEXEC keeps the descriptor out of any child process the program starts.
    int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // The descriptor is wrapped before writing, so every failing return below closes it through
    // OpenFile's destructor.
    auto file = std::make_shared<OpenFile>(fd);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write would loop forever, so it counts as a failure along with errors.
        if (n <= 0) return nullptr;
        written += static_cast<size_t>(n);
    }
    return file;
}

// The files change only with the program, so the program's own time stands for theirs.
int64_t programModTime() {
    struct stat st {};
    // If stat fails, every file reports time 0.
    return ::stat("/proc/self/exe", &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

std::string listing(const std::map<std::string, FileAnswer>& files) {
    std::string out = "<pre>\n";
    for (const auto& [name, answer] : files) out += "<a href=\"" + name + "\">" + name + "</a>\n";
    return out + "</pre>\n";
}

}  // namespace

std::unique_ptr<StaticFiles> StaticFiles::load(std::string& error) {
    auto set = std::make_unique<StaticFiles>();
    set->modTimeUnix_ = programModTime();
    for (const auto& [path, bytes] : embeddedFiles()) {
        if (!std::string_view(path).starts_with(kFolder)) continue;
        std::string name = path.substr(kFolder.size());
        auto file = memoryFile(name, bytes);
        if (!file) {
            error = "static file " + name + ": " + std::strerror(errno);
            return nullptr;
        }
        set->files_[name] = FileAnswer{file, bytes.size(), set->modTimeUnix_, name, {}};
    }
    if (set->files_.empty()) {
        error = "embedded folder web/static is missing";
        return nullptr;
    }
    return set;
}

void StaticFiles::serve(Response& res, const Request& req) const {
    // Registered under "/static/" only, so every path reaching here starts with that prefix.
    std::string name = req.path.substr(kRoutePrefix.size());
    if (name.empty()) {
        res.setHeader("Content-Type", "text/html; charset=utf-8");
        res.write(listing(files_));
        return;
    }
    auto found = files_.find(name);
    if (found == files_.end()) {
        httpError(res, 404, "404 page not found");
        return;
    }
    serveFile(res, req, found->second);
}
