#include "controller/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace
{
// Skips leading white space and a "+" that stands for the sign.
const char* numberStart(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}
} // namespace

namespace codec
{
template <typename Number> bool readLeadingNumber(const std::string& text, Number& value)
{
    const char* start = numberStart(text);
    const char* end = text.c_str() + text.size();
    Number parsed{};
    std::from_chars_result read;
    if constexpr (std::is_integral_v<Number>)
        read = std::from_chars(start, end, parsed, 10);
    else
        read = std::from_chars(start, end, parsed, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr == start)
        return false;
    if constexpr (std::is_floating_point_v<Number>)
    {
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

template bool readLeadingNumber<int>(const std::string&, int&);
template bool readLeadingNumber<float>(const std::string&, float&);
template bool readLeadingNumber<double>(const std::string&, double&);

std::string fixedText(double value, int decimals, int width)
{
    std::array<char, 400> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(digits.data(), end) : std::string();
    const std::size_t signLength = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (static_cast<int>(text.size()) < width)
        text.insert(signLength, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string zeroFilled(long long value, int width)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(text.size()) < width - (value < 0 ? 1 : 0))
        text.insert(0, static_cast<std::size_t>(width - (value < 0 ? 1 : 0)) - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

std::string& rtrim(std::string& text, const std::string& characters)
{
    text.erase(text.find_last_not_of(characters) + 1);
    return text;
}

std::string& ltrim(std::string& text, const std::string& characters)
{
    text.erase(0, text.find_first_not_of(characters));
    return text;
}

std::string& trim(std::string& text, const std::string& characters)
{
    return ltrim(rtrim(text, characters), characters);
}

int parseFields(std::string text, std::vector<std::string>& fields, char separator)
{
    fields.clear();
    if (!text.empty())
        fields.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
        {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields.empty() ? 1 : 0;
}
} // namespace codec
