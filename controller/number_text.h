#ifndef VORK_CONTROLLER_NUMBER_TEXT_H
#define VORK_CONTROLLER_NUMBER_TEXT_H

#include <string>
#include <vector>

// Numbers as the controller writes and reads them, in any locale, and the text helpers of its replies.
namespace codec
{
// Fixed-point text with the given decimals, zero-filled after any sign to width.
std::string fixedText(double value, int decimals, int width = 0);
// A whole number zero-filled after any sign to width.
std::string zeroFilled(long long value, int width);
// Leading white space, optional sign, the number; whatever follows is ignored. False when there
// is no number (or, for a floating-point one, no finite number); value is then left alone.
// For int, float and double.
template <typename Number> bool readLeadingNumber(const std::string& text, Number& value);

// Each removes every character of characters from that end of text.
std::string& rtrim(std::string& text, const std::string& characters);
std::string& ltrim(std::string& text, const std::string& characters);
std::string& trim(std::string& text, const std::string& characters);
// The fields of text between separators; 1 when there is none, else 0.
int parseFields(std::string text, std::vector<std::string>& fields, char separator);
} // namespace codec

#endif
