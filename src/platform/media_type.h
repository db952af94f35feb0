#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Content sniffing never looks further into a body than this.
inline constexpr std::size_t kSniffLength = 512;

// Media type for a file extension written with its dot (".pdf"): the system's /etc/mime.types
// with a few common types of our own on top; tried as written, then in lower case. Empty text
// when unknown.
std::string mediaTypeByExtension(std::string_view ext);

// Media type that the first bytes of a body reveal, by the WHATWG MIME Sniffing rules that web
// servers apply; only the first kSniffLength bytes count. Never empty.
std::string sniffContentType(std::string_view head);

// Type of a file about to be served: by the extension of the last element of `name`, else by
// sniffing the first kSniffLength bytes of `fd`, read from offset 0 without moving its position.
std::string contentTypeForFile(std::string_view name, int fd);
