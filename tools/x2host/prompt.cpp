/*
 * Reads one line at a time from the user, through libedit's readline or, without it, from standard
 * input after writing the prompt.
 */
#include "prompt.h"

#include <cstdlib>
#include <iostream>

#ifdef X2HOST_LINE_EDITING
#include <editline/readline.h>
#endif

Prompt::Prompt(std::string promptText) : text(std::move(promptText))
{
#ifdef X2HOST_LINE_EDITING
    // x2host's own handlers answer Ctrl-C and SIGTERM; libedit's would signal the whole process group.
    rl_catch_signals = 0;
    using_history();
#endif
}

Prompt::~Prompt()
{
#ifdef X2HOST_LINE_EDITING
    clear_history();
#endif
}

bool Prompt::editsLines()
{
#ifdef X2HOST_LINE_EDITING
    return true;
#else
    return false;
#endif
}

bool Prompt::read(std::string& line)
{
#ifdef X2HOST_LINE_EDITING
    char* typed = readline(text.c_str());
    if (!typed)
        return false;
    line = typed;
    // readline allocates the line with malloc and leaves freeing it to the caller.
    std::free(typed);
    // Blank lines are returned but kept out of the history.
    if (line.find_first_not_of(" \t") != std::string::npos)
        add_history(line.c_str());
    return true;
#else
    std::cout << text << std::flush;
    return static_cast<bool>(std::getline(std::cin, line));
#endif
}
