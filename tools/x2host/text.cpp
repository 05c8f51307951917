/*
 * Turns typed text into numbers, angles and command words, and turns angles, result codes and
 * device text into text for display. The angle parsers build on each other: parseNumber() reads
 * one field, parseSexagesimal() joins up to three, and the callers above it add the range or a
 * hemisphere letter. The number and angle parsers leave their output untouched when they return
 * false. No state is kept between calls.
 */
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parseNumber(const std::string& text, double& value)
{
    // strtod and strtol skip leading white space, so it has to be refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also takes hexadecimal, "nan" and "inf"; the letters x and n rule these out. errno
    // catches a number too large for a double.
    if (*end || errno || !std::isfinite(parsed) || std::strpbrk(text.c_str(), "xXnN"))
        return false;
    value = parsed;
    return true;
}

bool parseInteger(const std::string& text, int& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || parsed < -2147483647L - 1 || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseSexagesimal(const std::string& text, double& value)
{
    std::string rest = text;
    bool negative = false;
    // The Unicode minus sign, as typed from some keyboards and pasted from catalogues.
    const char* const unicodeMinus = "\xE2\x88\x92";
    // The sign is taken off before the fields are read, so that it survives a zero first field:
    // "-0:30" gives -0.5.
    if (rest.compare(0, 3, unicodeMinus) == 0)
    {
        negative = true;
        rest.erase(0, 3);
    }
    else if (!rest.empty() && (rest[0] == '-' || rest[0] == '+'))
    {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    // Unit marks become field separators: "°" and the prime and double prime are UTF-8.
    for (const char* mark : {"\xC2\xB0", "\xE2\x80\xB2", "\xE2\x80\xB3", "h", "d", "m", "'", "s", "\""})
        for (std::size_t at = rest.find(mark); at != std::string::npos; at = rest.find(mark, at))
            rest.replace(at, std::strlen(mark), ":");
    // A closing unit mark leaves a colon at the end: "5h34m59.5s" has become "5:34:59.5:".
    while (!rest.empty() && rest.back() == ':')
        rest.pop_back();
    std::vector<std::string> fields;
    for (std::size_t start = 0;;)
    {
        const std::size_t colon = rest.find(':', start);
        fields.push_back(rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 3)
        return false;
    double total = 0;
    double scale = 1;
    // Each field counts a sixtieth of the one before: "5:34:59.5" gives 5 + 34/60 + 59.5/3600,
    // about 5.5832.
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        double field;
        // parseNumber() would accept a sign, which is allowed only in front of the whole value;
        // "5:-30" fails here.
        if (fields[i].empty() || fields[i][0] == '-' || fields[i][0] == '+' || !parseNumber(fields[i], field))
            return false;
        // The first field has no upper limit here; the callers check the range of the total.
        if (i > 0 && field >= 60)
            return false;
        // Only the last field may have a fraction: "5.5:30" is refused.
        if (i + 1 < fields.size() && field != std::floor(field))
            return false;
        total += field / scale;
        scale *= 60;
    }
    value = negative ? -total : total;
    return true;
}

bool parseHours(const std::string& text, double& hours)
{
    double value;
    if (!parseSexagesimal(text, value) || value < 0 || value >= 24)
        return false;
    hours = value;
    return true;
}

bool parseDeclination(const std::string& text, double& deg)
{
    double value;
    if (!parseSexagesimal(text, value) || value < -90 || value > 90)
        return false;
    deg = value;
    return true;
}

namespace
{
bool parseHemisphere(const std::string& text, char positive, char negative, double limit, double& deg)
{
    std::string body = text;
    int sign = 1;
    if (!body.empty())
    {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body.back())));
        if (letter == positive || letter == negative)
        {
            sign = letter == positive ? 1 : -1;
            body.pop_back();
            // With a letter the number may not start with '-' or '+', so "-33S" is refused and not
            // negated twice.
            if (!body.empty() && (body[0] == '-' || body[0] == '+'))
                return false;
        }
    }
    double value;
    if (!parseSexagesimal(body, value) || std::fabs(value) > limit)
        return false;
    deg = sign * value;
    return true;
}
} // namespace

bool parseLatitude(const std::string& text, double& deg)
{
    return parseHemisphere(text, 'N', 'S', 90, deg);
}

bool parseEastLongitude(const std::string& text, double& deg)
{
    return parseHemisphere(text, 'E', 'W', 180, deg);
}

std::string formatHours(double hours)
{
    // The inner steps wrap the hours into one day, so -1 becomes 23. Rounding to whole hundredths
    // of a second before splitting carries into minutes and hours; 23.9999999 rounds up to 24
    // hours, which the last remainder turns into 00h00m00.00s.
    const long hundredths = std::lround(std::fmod(std::fmod(hours, 24) + 24, 24) * 360000.0) % (24L * 360000);
    char text[32];
    std::snprintf(text, sizeof text, "%02ldh%02ldm%02ld.%02lds", hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

std::string formatDegrees(double degrees)
{
    const long tenths = std::lround(std::fabs(degrees) * 36000.0);
    char text[40];
    // The sign is chosen after rounding, so -0.00001 degrees, which rounds to no tenths of a
    // second, prints with "+". For -12.5 the 450000 tenths split into 12, 30, 00 and 0.
    std::snprintf(text, sizeof text, "%s%02ld\xC2\xB0%02ld'%02ld.%01ld\"", degrees < 0 && tenths ? "-" : "+",
                  tenths / 36000, tenths / 600 % 60, tenths / 10 % 60, tenths % 10);
    return text;
}

bool splitCommands(const std::string& line, std::vector<std::vector<std::string>>& commands, std::string& error)
{
    commands.clear();
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word so that a pair of quotes with nothing between them still gives an empty
    // word.
    bool inWord = false;
    char quote = 0;
    auto endWord = [&]
    {
        if (inWord)
            words.push_back(word);
        word.clear();
        inWord = false;
    };
    auto endCommand = [&]
    {
        endWord();
        // Empty commands are dropped, so "a;;b" gives two commands and a blank line none.
        if (!words.empty())
            commands.push_back(words);
        words.clear();
    };
    for (char c : line)
    {
        if (quote)
        {
            // The closing quote does not end the word: text right behind it is joined on, and
            // semicolons, "#" and spaces before it were taken literally.
            if (c == quote)
                quote = 0;
            else
                word += c;
            continue;
        }
        // Only a quote that starts a word quotes; inside a word it is a minute or second mark.
        if ((c == '"' || c == '\'') && !inWord)
        {
            quote = c;
            inWord = true;
        }
        else if (c == '#')
            break;
        else if (c == ';')
            endCommand();
        else if (std::isspace(static_cast<unsigned char>(c)))
            endWord();
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (quote)
    {
        error = std::string("unterminated ") + quote + " quote";
        // Commands already split off are dropped as well, so a line with an open quote yields
        // none.
        commands.clear();
        return false;
    }
    endCommand();
    return true;
}

std::string describeResult(int code)
{
    static const struct
    {
        int code;
        const char* name;
        const char* meaning;
    } codes[] = {
        {0, "SB_OK", "success"},
        {200, "ERR_COMMNOLINK", "the serial port could not be opened (no link to the port)"},
        {201, "ERR_COMMOPENING", "error while opening the serial port"},
        {206, "ERR_CMDFAILED",
         "the command failed: the controller refused it, did not answer in time, or the exchange failed"},
        {207, "ERR_DATAOUT", "data could not be sent"},
        {209, "ERR_RXTIMEOUT", "timed out waiting for data"},
        {211, "ERR_POINTER", "a needed object was missing (for example no dialog from the host)"},
        {212, "ERR_ABORTEDPROCESS", "aborted"},
        {215, "ERR_NOLINK", "not linked: connect first, or the controller did not enter command mode"},
        {228, "ERR_COMMANDNOTSUPPORTED", "not supported"},
    };
    for (const auto& entry : codes)
        if (entry.code == code)
            return std::to_string(code) + " " + entry.name + ": " + entry.meaning;
    return std::to_string(code) + ": a code the host does not know";
}

namespace
{
// The length of the printable UTF-8 character at text[at], or 0 for a byte to escape.
std::size_t printableCharacterLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    std::size_t length = 0;
    // The first byte can narrow the range of the second: after E0 and F0 to exclude overlong
    // forms, after ED to exclude surrogates, after F4 to stay within U+10FFFF.
    unsigned char secondLow = 0x80, secondHigh = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        secondLow = lead == 0xe0 ? 0xa0 : 0x80;
        secondHigh = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        secondLow = lead == 0xf0 ? 0x90 : 0x80;
        secondHigh = lead == 0xf4 ? 0x8f : 0xbf;
    }
    // The length is checked first, so a character cut off at the end of the text is never read
    // past it.
    if (length == 0 || at + length > text.size() || byte(at + 1) < secondLow || byte(at + 1) > secondHigh)
        return 0;
    for (std::size_t i = at + 2; i < at + length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    // U+0080 to U+009F are control characters too.
    if (lead == 0xc2 && byte(at + 1) < 0xa0)
        return 0;
    return length;
}
} // namespace

std::string printableText(const std::string& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();)
    {
        if (const std::size_t length = printableCharacterLength(text, at))
        {
            out.append(text, at, length);
            at += length;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(text[at]));
        out += hex;
        // Only one byte is escaped before trying again, so a broken sequence does not swallow what
        // follows: byte E2 before "A" gives "<E2>A". Line breaks and tabs are escaped too.
        ++at;
    }
    return out;
}
