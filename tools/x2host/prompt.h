#ifndef X2HOST_PROMPT_H
#define X2HOST_PROMPT_H

#include <string>

// The interactive prompt on a terminal: with line editing and history where x2host was built
// with libedit, else a plain prompt.
class Prompt
{
public:
    explicit Prompt(std::string text);
    ~Prompt();
    Prompt(const Prompt&) = delete;
    Prompt& operator=(const Prompt&) = delete;

    // False at the end of input.
    bool read(std::string& line);
    static bool editsLines();

private:
    std::string text;
};

#endif
