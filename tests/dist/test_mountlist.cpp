/*
 * Checks the hardware list against the plug-in itself. The fixture parses the list anew for each
 * test, and expectedFor derives from an entry's Model text the mount type and the two setup
 * commands that go with it. The first two tests judge the list alone: its columns, then its set of
 * mount types. The last one passes each Model text through sbPlugInFactory2, links the driver and
 * searches the serial port's recorded writes for those commands.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/main.h"

#include "support/observed_services.h"

using ::testing::Contains;
using ::testing::Not;

namespace
{

struct ListLine
{
    int lineNumber = 0;
    std::vector<std::string> fields;
};

// The entries of a hardware list: every line that is neither empty nor a comment,
// split at '|' (the text after the closing '|' is dropped).
std::vector<ListLine> readListLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<ListLine> lines;
    std::string text;
    // The count advances in the loop header, so skipped lines are counted too and lineNumber is
    // the 1-based line in the file.
    for (int lineNumber = 1; std::getline(file, text); ++lineNumber)
    {
        // On a CRLF line getline leaves the '\r', which would hide the closing '|' from the test
        // below.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text.rfind("//", 0) == 0)
            continue;
        ListLine line{lineNumber, {}};
        std::string field;
        std::istringstream fields(text);
        while (std::getline(fields, field, '|'))
            line.fields.push_back(field);
        // Splitting "2|A" and "2|A|" both gives two fields, so a missing closing '|' is made
        // visible as an extra field that upsets the column checks.
        if (!text.empty() && text.back() != '|')
            line.fields.push_back("(no closing |)");
        lines.push_back(line);
    }
    return lines;
}

// The order is that of the columns in a list line; kFieldCount is 10.
enum Field
{
    kVersion,
    kManufacturer,
    kModel,
    kComment,
    kMapsTo,
    kPlugInDllName,
    kX2Developer,
    kWindows,
    kMac,
    kLinux,
    kFieldCount
};

struct ExpectedMount
{
    MountTypeInterface::Type type;
    const char* alignmentCommand;
    const char* meridianCommand;
};

ExpectedMount expectedFor(const std::string& model)
{
    // "Fork" is looked for first, so it wins in a text with both words. A text with neither counts
    // as AltAz.
    if (model.find("Fork") != std::string::npos)
        return {MountTypeInterface::Symmetrical_Equatorial, "!NSatPolar;", "!NSamLower;"};
    if (model.find("Equatorial") != std::string::npos)
        return {MountTypeInterface::Asymmetrical_Equatorial, "!NSatPolar;", "!NSamFull(GEM);"};
    return {MountTypeInterface::AltAz, "!NSatAltAz;", "!NSamLower;"};
}

std::string libraryNameWithoutExtension()
{
    const std::string fileName = VORK_LIBRARY_FILE_NAME;
    // Cuts at the first dot: "libX.so.1" gives "libX".
    return fileName.substr(0, fileName.find('.'));
}

class MountListTest : public ::testing::Test
{
protected:
    std::vector<ListLine> lines = readListLines(VORK_MOUNTLIST_FILE);
};

TEST_F(MountListTest, EveryLineIsAVersion2EntryForThisLibrary)
{
    // The loop below would pass on an empty list.
    ASSERT_FALSE(lines.empty()) << "no entries in " << VORK_MOUNTLIST_FILE;
    for (const ListLine& line : lines)
    {
        SCOPED_TRACE("line " + std::to_string(line.lineNumber));
        // Must be an ASSERT: the lines below index up to kLinux.
        ASSERT_EQ(line.fields.size(), static_cast<size_t>(kFieldCount));
        EXPECT_EQ(line.fields[kVersion], "2");
        EXPECT_FALSE(line.fields[kManufacturer].empty());
        EXPECT_FALSE(line.fields[kModel].empty());
        EXPECT_FALSE(line.fields[kComment].empty());
        EXPECT_EQ(line.fields[kMapsTo], " ");
        EXPECT_EQ(line.fields[kPlugInDllName], libraryNameWithoutExtension());
        for (Field flag : {kWindows, kMac, kLinux})
            EXPECT_TRUE(line.fields[flag] == "0" || line.fields[flag] == "1") << "system flag " << flag;
        EXPECT_EQ(line.fields[kLinux], "1");
    }
}

TEST_F(MountListTest, OneEntryPerMountTypeWithDistinctModelTexts)
{
    std::multiset<MountTypeInterface::Type> types;
    std::set<std::string> models;
    for (const ListLine& line : lines)
    {
        ASSERT_GT(line.fields.size(), static_cast<size_t>(kModel));
        types.insert(expectedFor(line.fields[kModel]).type);
        models.insert(line.fields[kModel]);
    }
    EXPECT_EQ(models.size(), lines.size());
    // expectedFor knows just these three types, so one of each means exactly three entries.
    for (MountTypeInterface::Type type : {MountTypeInterface::Symmetrical_Equatorial,
                                          MountTypeInterface::Asymmetrical_Equatorial, MountTypeInterface::AltAz})
        EXPECT_EQ(types.count(type), 1u) << "mount type " << type;
}

// The host hands the Model text to the factory; the driver it builds must be
// of the intended type and configure the controller for it on the link.
TEST_F(MountListTest, EachModelTextBuildsItsMountTypeAndConfiguresTheController)
{
    for (const ListLine& line : lines)
    {
        ASSERT_GT(line.fields.size(), static_cast<size_t>(kModel));
        const std::string& model = line.fields[kModel];
        SCOPED_TRACE("Model text \"" + model + "\"");
        const ExpectedMount expected = expectedFor(model);

        // New services for each entry keep the recorded writes of one mount apart from those of
        // the next.
        HandBuiltServices services;
        void* object = nullptr;
        ASSERT_EQ(sbPlugInFactory2(model.c_str(), 0, services.serialPort, services.facade, services.sleeper,
                                   services.settingsStore, services.logger, services.mutex, services.tickCount,
                                   &object),
                  0);
        ASSERT_NE(object, nullptr);
        std::unique_ptr<MountDriverInterface> driver(static_cast<MountDriverInterface*>(object));
        auto* mount = dynamic_cast<X2Mount*>(driver.get());
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(mount->mountType(), expected.type);

        scriptHealthyController(*services.serialPort);
        ASSERT_EQ(driver->establishLink(), 0);
        const std::vector<std::string> writes = services.serialPort->writes();
        EXPECT_THAT(writes, Contains(expected.alignmentCommand));
        EXPECT_THAT(writes, Contains(expected.meridianCommand));
        // std::string makes == below compare text, not pointers. For a fork, "!NSatAltAz;" and
        // "!NSamFull(GEM);" must be absent.
        for (const std::string other : {"!NSatPolar;", "!NSatAltAz;", "!NSamLower;", "!NSamFull(GEM);"})
        {
            if (other == expected.alignmentCommand || other == expected.meridianCommand)
                continue;
            EXPECT_THAT(writes, Not(Contains(other)));
        }
    }
}

} // namespace
