/*
 * Checks that writeJSON sets status 200 and the JSON content type and writes the value as one
 * compact body chunk ending in a newline.
 */
#include "server/json_response.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

TEST(WriteJSON, CompactValueAndLineFeedWithEscapes) {
    Response res;
    writeJSON(res, JsonObject{{"public_url", "https://a.example/?x=<1>&y"}, {"running", true}});
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.headerValue("Content-Type"), "application/json");
    ASSERT_EQ(res.body.size(), 1u);
    EXPECT_EQ(std::get<std::string>(res.body[0]),
              "{\"public_url\":\"https://a.example/?x=\\u003c1\\u003e\\u0026y\",\"running\":true}\n");
}

}  // namespace
