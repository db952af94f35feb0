/*
 * Tests encodeSigned and decodeSigned, which make and check values of the form payload.MAC in
 * unpadded base64url. The MAC is pinned to a known HMAC-SHA256 answer. Any payload must read back,
 * the empty one and binary bytes included. Any altered, reshaped or differently signed value must
 * read as nullopt.
 */
#include "auth/signed_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(SignedValue, MatchesHMACSHA256KnownAnswerInURLAlphabet) {
    // RFC 4231 test case 2; the MAC's base64 holds "-" where the standard alphabet has "+".
    EXPECT_EQ(encodeSigned("Jefe", "what do ya want for nothing?"),
              "d2hhdCBkbyB5YSB3YW50IGZvciBub3RoaW5nPw.W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM");
}

TEST(SignedValue, RoundTripsAnyPayloadWithOneDot) {
    const std::string payloads[] = {
        "",
        R"({"username":"alice","expires_at":"2025-01-02T03:04:05.5+08:00"})",
        std::string("\0\xff\xfe.=+/", 8),
    };
    for (const std::string& payload : payloads) {
        std::string value = encodeSigned(kSecret, payload);
        EXPECT_EQ(std::count(value.begin(), value.end(), '.'), 1) << value;
        // The MAC text is 43 characters: 32 bytes of SHA-256 output make 256 bits, and 256 / 6
        // rounds up to 43 unpadded digits.
        EXPECT_EQ(value.size() - value.find('.') - 1, 43u) << value;
        // No padding and no characters of the standard alphabet may appear anywhere.
        EXPECT_EQ(value.find_first_of("=+/"), std::string::npos) << value;
        EXPECT_EQ(decodeSigned(kSecret, value), payload);
    }
}

TEST(SignedValue, RejectsAlteredOrMalformedValues) {
    const std::string good = encodeSigned(kSecret, R"({"u":"a"})");
    const std::string payloadPart = good.substr(0, good.find('.'));
    const std::string macPart = good.substr(good.find('.') + 1);
    const std::string otherPayload = encodeSigned(kSecret, R"({"u":"b"})");
    std::string flippedMac = macPart;
    // Changes one MAC character, A to B or anything else to A, so the character always differs.
    flippedMac[5] = flippedMac[5] == 'A' ? 'B' : 'A';

    struct Case {
        const char* what;
        std::string value;
    };
    // Besides tampering, the decoder must refuse padding, extra pieces, a missing dot, white
    // space, the standard alphabet and a short MAC. It must also refuse a payload length no base64
    // can have: the 9-byte payload gives 12 digits, and one more A makes 13, which leaves 1 mod 4.
    const Case cases[] = {
        {"payload of another value", otherPayload.substr(0, otherPayload.find('.')) + "." + macPart},
        {"altered MAC", payloadPart + "." + flippedMac},
        {"padding on the MAC", good + "="},
        {"padding on the payload", payloadPart + "==." + macPart},
        {"further piece", good + ".AAAA"},
        {"no dot", payloadPart + macPart},
        {"empty", ""},
        {"only a dot", "."},
        {"standard alphabet", payloadPart + "." + macPart.substr(0, 42) + "+"},
        {"white space inside", payloadPart + " ." + macPart},
        {"impossible length", payloadPart + "A." + macPart},
        {"short MAC", payloadPart + "." + macPart.substr(0, 42)},
        {"MAC without payload", "." + macPart},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeSigned(kSecret, c.value), std::nullopt) << c.what << ": " << c.value;
    }
}

TEST(SignedValue, RejectsValueSignedWithAnotherSecret) {
    // Both a wholly different secret and the same secret without its first byte must fail.
    const std::string previousProcess(48, 'f');
    EXPECT_EQ(decodeSigned(kSecret, encodeSigned(previousProcess, "{}")), std::nullopt);
    EXPECT_EQ(decodeSigned(kSecret.substr(1), encodeSigned(kSecret, "{}")), std::nullopt);
}

}  // namespace
