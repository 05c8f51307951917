/*
 * Reads the Model text out of the lines of a hardware list, either the first one found or all of
 * them. Both ways rest on modelOfLine, whose empty result means that the line offers no model and
 * is passed over.
 */
#include "hardware_list.h"

#include <fstream>

namespace
{
// The Model text of a version 2 line; empty for comments and other lines.
std::string modelOfLine(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.compare(0, 2, "//") == 0)
        return {};
    std::vector<std::string> fields;
    std::size_t start = 0;
    // A field counts only when a bar closes it, and text after the last bar is dropped. So
    // "2|A|B|" gives B, while "2|A|B" has just two fields and gives nothing.
    for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start))
    {
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    return fields.size() >= 3 && fields[0] == "2" ? fields[2] : std::string();
}
} // namespace

bool firstModel(std::istream& in, std::string& model)
{
    std::string line;
    while (std::getline(in, line))
    {
        // Each line read overwrites model, so after a failed search the caller's earlier text is
        // gone, unless the stream held no line at all.
        model = modelOfLine(line);
        if (!model.empty())
            return true;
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

bool modelsOfFile(const std::string& path, std::vector<std::string>& models, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read the hardware list " + path;
        return false;
    }
    // The caller's list is cleared only once the file is open; an unreadable file leaves it as it
    // was. Repeated models are kept as they come.
    models.clear();
    std::string line;
    while (std::getline(in, line))
        if (std::string model = modelOfLine(line); !model.empty())
            models.push_back(model);
    if (models.empty())
    {
        error = "the hardware list " + path + " has no version 2 line with a model";
        return false;
    }
    return true;
}
