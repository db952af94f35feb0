#pragma once

#include <optional>
#include <string>

#include "shares/open_request.h"
#include "store/share.h"

struct BuildShareResult {
    std::optional<Share> share;
    std::string error;  // shown on the open page when share is empty
};

// A new share from a checked open request, made at `now`. A failing random source aborts the
// request being served (it throws): no share may get a guessable ID.
BuildShareResult buildShare(const OpenRequest& req, const std::string& documentRoot, const Time& now);
