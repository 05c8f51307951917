/*
 * Supplies the controller object's time source and the number and text helpers its other methods
 * can build on. Time readings and waits go through one timebase pointer, so elapsed times stay
 * consistent when the source is replaced. Parsing and formatting use from_chars and to_chars, so a
 * host locale with a decimal comma changes neither.
 */
#include "controller/vork.h"

#include <charconv>
#include <cmath>
#include <thread>
#include <type_traits>

namespace
{
// Skips leading white space and a "+" that stands for the sign.
const char* numberStart(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    // from_chars takes a minus but rejects a plus, so one plus is skipped here. "+-5" keeps its
    // plus and fails instead of reading as -5.
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

class SteadyTimebase final : public VORK::Timebase
{
public:
    VORK::Clock::time_point now() override { return VORK::Clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SteadyTimebase steadyTimebase;
} // namespace

// slewStartTime calls now(), which needs timebase; the header must keep timebase declared first,
// as members initialise in declaration order.
VORK::VORK()
    : timebase(&steadyTimebase), rateNames(kOpenLoopRateNames.begin(), kOpenLoopRateNames.end()), slewStartTime(now())
{
}

void VORK::setTimebase(Timebase* source)
{
    timebase = source ? source : &steadyTimebase;
    slewStartTime = now();
}

double VORK::secondsSince(Clock::time_point start) const
{
    return std::chrono::duration<double>(now() - start).count();
}

bool VORK::isSkyPosition(double ra, double dec)
{
    // NaN fails these comparisons, so it is refused too.
    return ra >= 0.0 && ra <= 24.0 && dec >= -90.0 && dec <= 90.0;
}

template <typename Number> bool VORK::readLeadingNumber(const std::string& text, Number& value)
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
        // from_chars also accepts "inf" and "nan" as numbers.
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

// The template body is visible only here, so a further number type used elsewhere needs its own
// line.
template bool VORK::readLeadingNumber<int>(const std::string&, int&);
template bool VORK::readLeadingNumber<float>(const std::string&, float&);
template bool VORK::readLeadingNumber<double>(const std::string&, double&);

std::string VORK::fixedText(double value, int decimals, int width)
{
    std::array<char, 400> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(digits.data(), end) : std::string();
    const std::size_t signLength = (!text.empty() && text[0] == '-') ? 1 : 0;
    // With one decimal and width 5, -3.5 gives "-3.5" and becomes "-03.5"; longer text is never
    // cut.
    if (static_cast<int>(text.size()) < width)
        text.insert(signLength, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string VORK::zeroFilled(long long value, int width)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    // The sign counts towards width: -7 at width 3 becomes "-07".
    if (static_cast<int>(text.size()) < width - (value < 0 ? 1 : 0))
        text.insert(0, static_cast<std::size_t>(width - (value < 0 ? 1 : 0)) - text.size(), '0');
    return value < 0 ? "-" + text : text;
}
