#ifndef X2HOST_TEXT_H
#define X2HOST_TEXT_H

#include <string>
#include <vector>

// Decimal ("5.5832", "-12.5") or sexagesimal ("05:34:59.5", "5h34m59.5s", "-12d30m", "-12°30'00\"",
// "-12°30′00″"); the sign may be the Unicode minus ("−12.5").
bool parseSexagesimal(const std::string& text, double& value);
bool parseHours(const std::string& text, double& hours);     // 0 <= hours < 24
bool parseDeclination(const std::string& text, double& deg); // -90 ... 90
// Optional hemisphere letter: "42.36N", "33:51:24S"; a letter replaces the sign.
bool parseLatitude(const std::string& text, double& deg);
bool parseEastLongitude(const std::string& text, double& deg); // "71.06W" gives -71.06
bool parseNumber(const std::string& text, double& value);
bool parseInteger(const std::string& text, int& value);

std::string formatHours(double hours);     // "05h34m59.50s"
std::string formatDegrees(double degrees); // "-12°30'00.0\""

// One line of commands: ";" separates commands, "#" starts a comment, a quote at the start of a
// word groups words up to the same quote.
bool splitCommands(const std::string& line, std::vector<std::vector<std::string>>& commands, std::string& error);

// Text from the plug-in or the controller, safe for a terminal: control bytes and bytes that are
// not UTF-8 become <XX> in hexadecimal, as in the trace.
std::string printableText(const std::string& text);

// "215 ERR_NOLINK: ..." for a host code.
std::string describeResult(int code);

#endif
