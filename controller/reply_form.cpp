#include "controller/reply_form.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from at, at least one; at moves behind them.
bool skipDigits(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at > start;
}

// Printable ASCII or whole UTF-8 sequences; no control byte, no line noise.
bool isPrintableText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F)
        {
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool fitsText(std::string_view text)
{
    return isPrintableText(text) && (text.empty() || text[0] != '!');
}

bool fitsNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    bool digits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        digits = skipDigits(text, at) || digits;
    }
    if (!digits)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!skipDigits(text, at))
            return false;
    }
    // A unit or word may follow after a space, but no further number field.
    return at == text.size() ||
           (text[at] == ' ' && fitsText(text.substr(at)) && text.find(':', at) == std::string_view::npos);
}

// The value of the digits from at, at least one; at moves behind them.
bool readDigits(std::string_view text, std::size_t& at, double& value)
{
    const std::size_t start = at;
    if (!skipDigits(text, at))
        return false;
    value = 0.0;
    for (std::size_t i = start; i < at; ++i)
        value = value * 10.0 + (text[i] - '0');
    return true;
}

// Three ":" fields of digits, the last with optional decimals; a sign only where the form allows one.
// Minutes run to 59 and seconds to 60 (a formatter that does not carry writes 60).
bool fitsSexagesimal(std::string_view text, bool signAllowed)
{
    std::size_t at = 0;
    if (signAllowed && !text.empty() && (text[0] == '+' || text[0] == '-'))
        at = 1;
    double minutes = 0.0;
    double seconds = 0.0;
    if (!skipDigits(text, at) || at >= text.size() || text[at++] != ':')
        return false;
    if (!readDigits(text, at, minutes) || at >= text.size() || text[at++] != ':')
        return false;
    if (!readDigits(text, at, seconds))
        return false;
    bool fraction = false;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        const std::size_t decimals = at;
        if (!skipDigits(text, at))
            return false;
        fraction = text.find_first_not_of('0', decimals) < at;
    }
    return at == text.size() && minutes < 60.0 && (seconds < 60.0 || (seconds == 60.0 && !fraction));
}

bool holdsWordInAnyCase(std::string_view text, std::string_view word)
{
    const auto sameLetter = [](char a, char b)
    { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(), sameLetter) != text.end();
}

bool holdsOneOf(std::string_view text, std::string_view words)
{
    while (!words.empty())
    {
        const std::size_t bar = words.find('|');
        if (holdsWordInAnyCase(text, words.substr(0, bar)))
            return true;
        words = bar == std::string_view::npos ? std::string_view{} : words.substr(bar + 1);
    }
    return false;
}
} // namespace

bool ReplyForm::fits(const std::string& reply) const
{
    const auto notAvailable = [&reply] { return reply.find("N/A") != std::string::npos && fitsText(reply); };
    switch (kind)
    {
    case Kind::Any:
        return true;
    case Kind::Text:
        return fitsText(reply);
    case Kind::Number:
        return fitsNumber(reply);
    case Kind::Hours:
        return fitsSexagesimal(reply, false) || notAvailable();
    case Kind::SignedDegrees:
        return fitsSexagesimal(reply, true) || notAvailable();
    case Kind::Words:
        return reply.empty() || (fitsText(reply) && holdsOneOf(reply, words));
    }
    return false;
}
