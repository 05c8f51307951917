#ifndef X2HOST_HARDWARE_LIST_H
#define X2HOST_HARDWARE_LIST_H

#include <istream>
#include <string>
#include <vector>

// The Model text of the first version 2 line of a hardware list ("mountlist NAME.txt"): what the
// host passes to the plug-in's factory when that line is chosen. Lines starting with // are comments.
bool firstModel(std::istream& in, std::string& model);
bool firstModelOfFile(const std::string& path, std::string& model, std::string& error);
// The Model texts of all its version 2 lines, in order.
bool modelsOfFile(const std::string& path, std::vector<std::string>& models, std::string& error);

#endif
