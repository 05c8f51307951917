/*
 * Finds the model name in a bar-separated hardware list by scanning its lines until one qualifies;
 * the file version adds opening the list and wording the errors.
 */
#include "hardware_list.h"

#include <fstream>
#include <vector>

bool firstModel(std::istream& in, std::string& model)
{
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 2, "//") == 0)
            continue;
        // A field counts only when a bar closes it: "2|Maker|Mount|" yields three fields and the
        // model Mount, while "2|Maker|Mount" yields two and is passed over.
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start))
        {
            fields.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        if (fields.size() >= 3 && fields[0] == "2" && !fields[2].empty())
        {
            model = fields[2];
            return true;
        }
    }
    return false;
}

bool firstModelOfFile(const std::string& path, std::string& model, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read the hardware list " + path;
        return false;
    }
    if (!firstModel(in, model))
    {
        error = "the hardware list " + path + " has no version 2 line with a model";
        return false;
    }
    return true;
}
