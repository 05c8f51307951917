/*
 * Checks how command-line words become an Options value, how mistakes are worded, and which
 * options a run would ignore. Cases that should parse mostly go through parse(), while refused
 * ones call parseOptions directly so that the error text can be examined. For the options without
 * effect, the parsed result is passed with a RunMode to ineffectiveOptions, so those cases depend
 * on parsing as well. The last test is separate: it feeds hardware list text through a string
 * stream to firstModel.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "hardware_list.h"
#include "options.h"

namespace
{
// The list starts with the first argument, without a program name. EXPECT is used because gtest's
// ASSERT macros return without a value and so cannot stand in a function that returns Options. A
// refused command line therefore marks the test as failed, with the parser's error, and the caller
// goes on with whatever was filled in.
Options parse(const std::vector<std::string>& arguments)
{
    Options options;
    std::string error;
    EXPECT_TRUE(parseOptions(arguments, options, error)) << error;
    return options;
}
} // namespace

TEST(Options, Defaults)
{
    const Options options = parse({});
    // The default selection is a complete selection text, so a run without --select still names a
    // model.
    EXPECT_EQ(options.selection, "VORK German Equatorial Mount");
    EXPECT_EQ(options.instance, 0);
    // The port is an optional value, so this checks that none was given, which is not the same as
    // an empty name.
    EXPECT_FALSE(options.port);
    EXPECT_FALSE(options.trace);
    EXPECT_FALSE(options.simulate);
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 120);
    EXPECT_TRUE(options.commands.empty());
}

TEST(Options, ValuesInBothSpellings)
{
    // Values come either as the next word or after an equals sign, and the list mixes both. The
    // word after an option that takes a value belongs to it even when it starts with a dash: -5 is
    // the time zone and --slew-rate is the argument of --sim-arg, not an option of its own.
    const Options options = parse({"--plugin",
                                   "/opt/libX.so",
                                   "--select=VORK Fork Mount",
                                   "--instance",
                                   "2",
                                   "--port=/dev/ttyUSB0",
                                   "--settings",
                                   "/tmp/s.ini",
                                   "--ui-dir",
                                   "/a",
                                   "--ui-dir=/b",
                                   "--latitude",
                                   "33:51:24S",
                                   "--longitude",
                                   "71.0589W",
                                   "--timezone",
                                   "-5",
                                   "--elevation",
                                   "43",
                                   "--timeout",
                                   "30",
                                   "--trace",
                                   "--keep-going",
                                   "--simulate",
                                   "--vorksim",
                                   "/bin/vs",
                                   "--sim-arg",
                                   "--slew-rate",
                                   "--sim-arg=20",
                                   "--sim-log",
                                   "/tmp/l"});
    EXPECT_EQ(options.plugin, "/opt/libX.so");
    EXPECT_EQ(options.selection, "VORK Fork Mount");
    EXPECT_EQ(options.instance, 2);
    // value_or turns a missing value into one that cannot match, so a lost option fails the
    // comparison instead of reading an empty optional.
    EXPECT_EQ(options.port.value_or(""), "/dev/ttyUSB0");
    EXPECT_EQ(options.settingsFile, "/tmp/s.ini");
    // A repeated --ui-dir adds a folder instead of replacing the earlier one, and the order given
    // is kept.
    EXPECT_EQ(options.uiFolders, (std::vector<std::string>{"/a", "/b"}));
    // 33:51:24 is 33 + 51/60 + 24/3600 = 33.856667, and the S makes it negative.
    EXPECT_NEAR(options.latitude.value_or(0), -33.856667, 1e-6);
    // Longitude is kept with east positive, so 71.0589W is stored as -71.0589.
    EXPECT_DOUBLE_EQ(options.eastLongitude.value_or(0), -71.0589);
    EXPECT_DOUBLE_EQ(options.timeZone.value_or(0), -5);
    EXPECT_DOUBLE_EQ(options.elevation.value_or(0), 43);
    EXPECT_DOUBLE_EQ(options.timeoutSeconds, 30);
    EXPECT_TRUE(options.trace && options.keepGoing && options.simulate);
    EXPECT_EQ(options.vorksim, "/bin/vs");
    // Each --sim-arg adds exactly one word, so a simulator option and its value need two of them.
    // The order must hold, or 20 would no longer follow --slew-rate.
    EXPECT_EQ(options.simulatorArguments, (std::vector<std::string>{"--slew-rate", "20"}));
    EXPECT_EQ(options.simulatorLog, "/tmp/l");
}

TEST(Options, CommandsFollowTheOptionsAndSplitAtSemicolons)
{
    using Commands = std::vector<std::vector<std::string>>;
    // Once a command word has been seen, option parsing is over. That is why -12:30 stays an
    // argument of goto while --trace before it is taken as an option.
    EXPECT_EQ(parse({"--trace", "goto", "5:34:59.5", "-12:30"}).commands, (Commands{{"goto", "5:34:59.5", "-12:30"}}));
    // Here the semicolon is a word by itself; in the next case it sits inside one quoted shell
    // word, which has to be split at spaces as well.
    EXPECT_EQ(parse({"connect", ";", "position"}).commands, (Commands{{"connect"}, {"position"}}));
    EXPECT_EQ(parse({"connect; position;disconnect"}).commands, (Commands{{"connect"}, {"position"}, {"disconnect"}}));
    // After "--" a word that looks like an option is a command word.
    EXPECT_EQ(parse({"--", "--trace"}).commands, (Commands{{"--trace"}}));
    // A negative number after the command is an argument, not an option.
    EXPECT_EQ(parse({"sync", "5", "-12"}).commands, (Commands{{"sync", "5", "-12"}}));
}

TEST(Options, MistakesAreReportedByName)
{
    // Each message is a fragment looked for within the error. A missing value (--port at the end)
    // and an empty one (--port=) are told apart. Range limits are tried with latitude 95, time
    // zone 15, timeout 0 and month 13. For --now, a space instead of the T and an offset such as
    // +01:00 are refused too. The last case shows that an unclosed quote among the command words
    // also makes parsing fail.
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--port"}, "--port needs a value"},
        {{"--port="}, "bad value for --port"},
        {{"--instance", "two"}, "bad value for --instance"},
        {{"--latitude", "95"}, "bad value for --latitude"},
        {{"--longitude", "12X"}, "bad value for --longitude"},
        {{"--timezone", "15"}, "bad value for --timezone"},
        {{"--timeout", "0"}, "bad value for --timeout"},
        {{"--trace=yes"}, "--trace takes no value"},
        {{"--now", "2026-12-24 13:30:00"}, "bad value for --now"},
        {{"--now", "2026-13-24T13:30:00Z"}, "bad value for --now"},
        {{"--now", "2026-12-24T13:30:00+01:00"}, "bad value for --now"},
        {{"--trace-file="}, "bad value for --trace-file"},
        {{"--script", "s.txt", "info"}, "either --script or commands"},
        {{"port", "\"/dev/tty"}, "unterminated"},
    };
    // Options and error are new for each case, so a message left by an earlier case cannot satisfy
    // a later one.
    for (const auto& c : cases)
    {
        Options options;
        std::string error;
        EXPECT_FALSE(parseOptions(c.arguments, options, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Options, DoctorTakesTheComputersTimeAsUtcAndATraceFile)
{
    const Options options = parse({"--now", "2026-12-24T13:30:00.5Z", "--trace-file", "t.txt", "doctor"});
    // ASSERT stops the test here if the time is missing, because the next line dereferences the
    // optional.
    ASSERT_TRUE(options.now.has_value());
    // The time is held as seconds since 1970 in UTC. 2026-12-24 is day 20811, and 20811 * 86400 +
    // 13.5 * 3600 = 1798119000, with the half second kept as a fraction.
    EXPECT_DOUBLE_EQ(*options.now, 1798119000.5);
    EXPECT_EQ(options.traceFile, "t.txt");
    // Without the Z the time is still read as UTC, so the start of 1970 gives 0 whatever the
    // computer's time zone. Zero is a value here, not a sign that --now was left out.
    EXPECT_DOUBLE_EQ(*parse({"--now=1970-01-01T00:00:00", "doctor"}).now, 0.0);
}

TEST(Options, ConformanceRunAgainstTheSimulatorUnlessAPortIsGiven)
{
    const Options byDefault = parse({"conform"});
    EXPECT_EQ(byDefault.controller, "sim");
    EXPECT_FALSE(byDefault.allowMotion);
    EXPECT_TRUE(byDefault.jsonReport.empty());
    // The size is asserted first because the next check indexes the list. The word conform stays
    // an ordinary command in the parsed result.
    ASSERT_EQ(byDefault.commands.size(), 1u);
    EXPECT_EQ(byDefault.commands[0], std::vector<std::string>{"conform"});

    const Options real = parse({"--controller=/dev/ttyUSB0", "--allow-motion", "--json", "r.json", "conform"});
    EXPECT_EQ(real.controller, "/dev/ttyUSB0");
    EXPECT_TRUE(real.allowMotion);
    EXPECT_EQ(real.jsonReport, "r.json");

    Options options;
    std::string error;
    // With --json as the last word there is no value to take. In the next check, --allow-motion is
    // a switch, so giving it a value is an error even when that value is yes.
    EXPECT_FALSE(parseOptions({"--json"}, options, error));
    EXPECT_FALSE(parseOptions({"--allow-motion=yes"}, options, error));
}

// An option that does nothing in the run chosen is named with the reason; one that works is not.
TEST(Options, OptionsWithoutEffectInTheChosenRunAreNamed)
{
    // This mode keeps RunMode's defaults and stands for a plain run of commands. Each of the other
    // modes turns on a single flag.
    RunMode commands;
    RunMode conformance;
    conformance.conformance = true;
    RunMode demonstration;
    demonstration.demonstration = true;
    RunMode prompt;
    prompt.prompt = true;
    RunMode doctor;
    doctor.doctor = true;
    // The whole list is compared, so the wording and the order of the messages both count. An
    // empty list means that every option in the case matters in that mode: --keep-going is
    // reported at the prompt but not with a script, and --json is accepted for both conform and
    // doctor.
    const struct
    {
        std::vector<std::string> arguments;
        RunMode mode;
        std::vector<std::string> expected;
    } cases[] = {
        {{"--sim-arg=--split", "--sim-log", "/tmp/l", "connect"},
         commands,
         {"--sim-arg has no effect without --simulate", "--sim-log has no effect without --simulate"}},
        {{"--simulate", "--sim-arg=--split", "--vorksim", "/x/vorksim", "connect"}, commands, {}},
        {{"--simulate", "--port", "/dev/ttyUSB0", "connect"},
         commands,
         {"--port has no effect with the simulator: the plug-in gets the simulator's line"}},
        {{"--port", "/dev/ttyUSB0", "--json", "r.json", "--allow-motion", "connect"},
         commands,
         {"--json has no effect outside conform and doctor",
          "--allow-motion has no effect outside conform on a real port (the simulator may always move)"}},
        {{"--controller", "/dev/ttyUSB0", "--allow-motion", "--json", "r.json", "conform"}, conformance, {}},
        {{"--controller", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1", "--keep-going", "conform"},
         conformance,
         {"--port has no effect in conform: --controller names the port",
          "--keep-going has no effect in conform, which runs every check anyway"}},
        {{"--port", "/dev/ttyUSB0", "--strict", "--mountlist", "m.txt", "conform"}, conformance, {}},
        {{"--strict", "--select", "X", "--mountlist", "m.txt", "connect"},
         commands,
         {"--strict has no effect outside conform",
          "--mountlist has no effect with --select, which names the selection text"}},
        {{"--simulate", "--keep-going"},
         demonstration,
         {"--keep-going has no effect in the demonstration, which stops at the first failure"}},
        {{"--keep-going"}, prompt, {"--keep-going has no effect at the prompt, which always goes on"}},
        {{"--keep-going", "--script", "night.x2h"}, commands, {}},
        {{"--now", "2026-12-24T13:30:00Z", "connect"}, commands, {"--now has no effect outside doctor"}},
        {{"--now", "2026-12-24T13:30:00Z", "--json", "d.json", "--port", "/dev/ttyUSB0", "doctor"}, doctor, {}},
    };
    for (const auto& example : cases)
    {
        // What the run decides later is not part of the parsed options, so it is applied here
        // before asking. In the --strict conformance case the controller is still sim but --port
        // names a line, so simulate stays off and no message about --port is expected.
        Options options = parse(example.arguments);
        // main() runs conform of the VORK plug-in against the simulator unless a port is named.
        if (example.mode.conformance && options.controller == "sim" && !options.port)
            options.simulate = true;
        EXPECT_EQ(ineffectiveOptions(options, example.mode), example.expected)
            << ::testing::PrintToString(example.arguments);
    }
}

TEST(HardwareList, TheFirstModelOfAVersionTwoLineIsTheSelectionText)
{
    // Fields are separated by bars: version, maker, then model. In the third case the version 1
    // line is passed over, the first version 2 line has an empty model, and so New is found. A
    // line that ends before the model field, such as 2|Maker, gives nothing.
    const struct
    {
        const char* list;
        bool found;
        const char* model;
    } cases[] = {
        {"// comment|x|y|\n2|Maker|Model A|c| |libX||1|1|1|\n2|Maker|Model B|c| |libX||1|1|1|\n", true, "Model A"},
        {"2|Maker|Model A|c| |libX||1|1|1|\r\n", true, "Model A"},
        {"1|Maker|Old|\n2|Maker||c|\n2|Maker|New|\n", true, "New"},
        {"// only comments\n\n", false, ""},
        {"2|Maker", false, ""},
    };
    for (const auto& test : cases)
    {
        std::istringstream in(test.list);
        std::string model;
        EXPECT_EQ(firstModel(in, model), test.found) << test.list;
        // When no model is found the text must still be empty, so this is checked for the failing
        // cases too.
        EXPECT_EQ(model, test.model) << test.list;
    }
}
