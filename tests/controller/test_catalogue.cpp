// The catalogue of controller commands: each code stands for one command, and a command's text is
// its code and argument between "!" and ";".
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "controller/catalogue.h"

namespace
{
TEST(CatalogueTest, EachCodeNamesOneCommandThatIsFoundByIt)
{
    std::set<std::string_view> codes;
    for (const Command* command : allCommands())
    {
        EXPECT_TRUE(codes.insert(command->code).second) << command->code << " is declared twice";
        EXPECT_EQ(findCommand(command->code), command) << command->code;
        EXPECT_FALSE(command->meaning.empty()) << command->code;
        EXPECT_FALSE(command->sentBy.empty()) << command->code;
    }
    EXPECT_EQ(findCommand("CGr"), nullptr);
    EXPECT_EQ(findCommand(""), nullptr);
}

struct TextCase
{
    const Command& command;
    const char* argument;
    const char* text;
};

class CommandTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(CommandTextTest, IsTheCodeAndArgumentBetweenMarkAndSeparator)
{
    EXPECT_EQ(commandText(GetParam().command, GetParam().argument), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTextTest,
                         ::testing::Values(TextCase{commands::raPosition, "", "!CGra;"},
                                           TextCase{commands::setTrackingMode, "Sidereal", "!RStrSidereal;"},
                                           TextCase{commands::setSiteLongitude, "1071:03:32W", "!SSo1071:03:32W;"}));
} // namespace
