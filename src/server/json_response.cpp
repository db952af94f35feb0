/*
 * Sets status 200 and appends compact JSON and a newline to the body.
 */
#include "server/json_response.h"

void writeJSON(Response& res, const JsonValue& value) {
    res.status = 200;
    res.setHeader("Content-Type", "application/json");
    res.write(encodeJSON(value, JsonStyle::Compact));
    res.write("\n");
}
