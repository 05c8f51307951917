#ifndef VORK_TESTS_SUPPORT_SCRATCH_FOLDER_H
#define VORK_TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

// A folder of its own for one case, removed with everything in it: cases run in parallel.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // A new name each try, as mkdtemp does; std::filesystem has it on every system.
        std::random_device random;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt)
        {
            const std::filesystem::path candidate = temporary / ("vork-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                folder = candidate.generic_string();
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// A base that gives a fixture its scratch folder before the fixture's other bases are made.
struct WithScratchFolder
{
    ScratchFolder folder;
};

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFileText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

#endif
