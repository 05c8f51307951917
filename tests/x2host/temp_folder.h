/*
 * Gives a test its own folder that lives as long as the object, with helpers that write and read
 * files in it by name.
 */
#ifndef X2HOST_TESTS_TEMP_FOLDER_H
#define X2HOST_TESTS_TEMP_FOLDER_H

#include <cstdlib>
#include <fstream>
#include <string>

// A fresh folder under /tmp, removed with what it holds.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the six X in place, so this must be a writable array. If it fails, path
        // stays empty and the destructor removes nothing.
        char name[] = "/tmp/x2host-test-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name)) << text;
        return file(name);
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string path;
};

#endif
