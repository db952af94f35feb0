/*
 * Gathers what the open page shows about the item named in the query, then turns it into template
 * data. A remote path is described from the metadata in the query, and a local path is looked up
 * under the document root. An error found during the lookup replaces the caller's message.
 */
#include "shares/open_page.h"

#include "platform/ascii_text.h"
#include "server/http/form.h"
#include "server/page_shell.h"
#include "shares/file_lookup.h"
#include "shares/open_request.h"
#include "shares/share_path.h"

namespace {

std::string queryPath(const Request& req) {
    QueryValues query = queryValues(req);
    std::string file(trimSpace(firstValue(query, "file")));
    // file wins over path. For example, ?file=%20&path=/a gives "/a", because file trims to empty.
    return file.empty() ? std::string(trimSpace(firstValue(query, "path"))) : file;
}

void describeRemote(OpenPageData& page, const Request& req) {
    OpenRequest meta = readMetaQuery(req);
    // With no metadata at all, the remote item cannot be described, so only the path and this
    // notice are shown.
    if (meta.Name.empty() && meta.Mime.empty() && meta.Size == 0 && meta.ModTime.isZero()) {
        page.Error = "远程路径缺少元数据，请从文件选择器进入";
        return;
    }
    page.Name = meta.Name.empty() ? nameFromPath(page.Path) : meta.Name;
    page.Size = meta.Size;
    page.Mime = meta.Mime;
    page.ModTime = meta.ModTime;
    page.IsDir = meta.IsDir;
    // A directory with no declared type gets the same type that local directories report.
    if (page.Mime.empty() && page.IsDir) page.Mime = "inode/directory";
}

void describeLocal(OpenPageData& page, const std::string& documentRoot) {
    LocalItemResult lookup = lookupLocalItem(page.Path, documentRoot);
    if (!lookup.item) {
        page.Error = lookup.error;
        return;
    }
    const LocalItem& item = *lookup.item;
    page.Name = item.name;
    page.IsDir = item.isDir;
    page.ModTime = item.modTime;
    ItemContent content = describeContent(item);
    page.Size = content.size;
    page.Mime = content.mime;
    // A size error keeps the name, type and time that were filled in and only adds the notice.
    if (!content.error.empty()) page.Error = content.error;
}

}  // namespace

OpenPageData openPageData(const Request& req, const std::string& documentRoot, std::string message) {
    OpenPageData page;
    page.Path = queryPath(req);
    page.Error = std::move(message);
    // With no path, the page holds just the message, and every other field keeps its default.
    if (page.Path.empty()) return page;
    if (isRemotePath(page.Path)) {
        describeRemote(page, req);
    } else {
        describeLocal(page, documentRoot);
    }
    return page;
}

PageData openPageFields(const OpenPageData& page, const std::string& platformDomain) {
    PageData data = pageShell(PageKind::Plain, "Open 分享配置", platformDomain);
    setText(data, "Path", page.Path);
    data.set("Name", page.Name);
    data.set("IsDir", page.IsDir);
    data.set("Size", std::to_string(page.Size));
    data.set("ModTime", formatRFC3339Nano(page.ModTime));
    // The modification time goes in twice: once with nanoseconds for display, and once as the
    // form's value.
    data.set("ModTimeValue", formatRFC3339(page.ModTime));
    data.set("Mime", page.Mime);
    setText(data, "Error", page.Error);
    data.set("AllowDownload", page.AllowDownload);
    return data;
}
