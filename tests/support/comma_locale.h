#ifndef VORK_TESTS_SUPPORT_COMMA_LOCALE_H
#define VORK_TESTS_SUPPORT_COMMA_LOCALE_H

#include <string>

// Switches the C library's LC_NUMERIC to a locale whose decimal separator is a
// comma, as some hosts run, and restores the previous one when destroyed.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // False when no such locale is installed; nothing was changed then.
    bool active() const { return !activeName.empty(); }

private:
    std::string previousName;
    std::string activeName;
};

#endif
