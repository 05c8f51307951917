/*
 * Tries a fixed list of locale names in turn and keeps the first whose decimal point really is a
 * comma; the destructor goes back to the name saved at the start.
 */
#include "support/comma_locale.h"

#include <clocale>
#include <cstring>

CommaDecimalLocale::CommaDecimalLocale()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because later setlocale calls may overwrite the returned string.
    previousName = current ? current : "C";
    // The last is how the C runtime of Windows names a locale.
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8",
                                  "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "de_DE", "fr_FR", "German_Germany.1252"})
    {
        if (!std::setlocale(LC_NUMERIC, candidate))
            continue;
        if (std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        {
            activeName = candidate;
            return;
        }
        // Undone at once, so that running out of candidates leaves the locale as found.
        std::setlocale(LC_NUMERIC, previousName.c_str());
    }
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    if (active())
        std::setlocale(LC_NUMERIC, previousName.c_str());
}
