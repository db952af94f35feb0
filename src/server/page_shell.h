#pragma once

#include <string>

#include "server/templates.h"

// How each page sits in the shared shell: its title, style sheet and scripts.
enum class PageKind { Home, Plain };

// The shell's data for a page; handlers add their own fields to it.
PageData pageShell(PageKind kind, const std::string& title, const std::string& platformDomain);

// Sets a text the page shows only when present: the template engine counts an empty text as
// true, so empty texts are left out instead.
void setText(PageData& data, const std::string& key, const std::string& value);
