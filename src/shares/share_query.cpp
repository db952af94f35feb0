#include "shares/share_query.h"

#include <locale.h>
#include <wctype.h>

#include <climits>
#include <cwchar>

#include "platform/ascii_text.h"

namespace {

// The UTF-8 locale used for decoding and case mapping; made once, never changed.
locale_t utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// Switches the calling thread to a locale for its lifetime; other threads are unaffected.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(previous_); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t previous_;
};

bool contains(std::string_view text, std::string_view part) {
    return lowerUnicode(text).find(part) != std::string::npos;
}

}  // namespace

std::string lowerUnicode(std::string_view text) {
    const locale_t locale = utf8Locale();
    if (locale == static_cast<locale_t>(0)) return toLowerASCII(text);
    ThreadLocale scope(locale);

    std::string lowered;
    lowered.reserve(text.size());
    std::mbstate_t state{};
    size_t at = 0;
    while (at < text.size()) {
        wchar_t wide = 0;
        size_t used = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            // Not UTF-8 here (or cut short): keep this byte and read on from the next.
            state = std::mbstate_t{};
            lowered += text[at++];
            continue;
        }
        used = used == 0 ? 1 : used;  // an embedded NUL
        char encoded[MB_LEN_MAX];
        std::mbstate_t out{};
        const auto lower = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(wide), locale));
        size_t written = std::wcrtomb(encoded, lower, &out);
        if (written == static_cast<size_t>(-1)) {
            lowered.append(text.substr(at, used));
        } else {
            lowered.append(encoded, written);
        }
        at += used;
    }
    return lowered;
}

bool matchShareQuery(std::string_view name, std::string_view path, std::string_view id,
                     std::string_view query) {
    const std::string wanted = lowerUnicode(query);
    return contains(name, wanted) || contains(path, wanted) || contains(id, wanted);
}
