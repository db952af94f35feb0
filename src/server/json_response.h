#pragma once

#include "platform/json_writer.h"
#include "server/http/response.h"

// Answers 200 with the value as compact JSON and one line feed.
void writeJSON(Response& res, const JsonValue& value);
