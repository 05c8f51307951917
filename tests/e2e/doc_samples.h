#ifndef TESTS_E2E_DOC_SAMPLES_H
#define TESTS_E2E_DOC_SAMPLES_H

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The documents show sample outputs of the tools as run from a clone in /home/you/VORK. These
// helpers compare such a sample with what the tools print now, once both are stripped of what
// differs from run to run: folders, temporary names, pseudo-terminals, clock readings, durations,
// and the figures that depend on how the line's timing fell (how far a timed move went, which timing
// class a call's time fell in, how often a call was polled, how many progress lines a wait printed).

inline std::string readDocument(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of the fenced block whose first line is firstLine (for example "$ x2host ports"),
// without that line; empty when the document has no such block.
inline std::vector<std::string> documentSample(const std::string& document, const std::string& firstLine)
{
    const std::vector<std::string> lines = textLines(document);
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        if (lines[i] != firstLine || lines[i - 1].rfind("```", 0) != 0)
            continue;
        std::vector<std::string> sample;
        for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("```", 0) != 0; ++j)
            sample.push_back(lines[j]);
        return sample;
    }
    return {};
}

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline bool isProgressLine(const std::string& line)
{
    static const std::regex progress("  (slew|park|unpark): .*");
    return std::regex_match(line, progress);
}

// Where the figures of a conformance report's line start: past the check's name in a check row,
// past the word in a "left as found" line; npos for any other line.
inline std::size_t reportFiguresStart(const std::string& line)
{
    static const std::regex checkRow("  (pass|fail|n/a ) .*");
    static const std::regex leftAsFoundRow("  (found    |changed |restored |differs  ) .*");
    if (std::regex_match(line, checkRow))
        return 63;
    if (std::regex_match(line, leftAsFoundRow))
        return 12;
    return std::string::npos;
}

inline std::vector<std::string> normalisedLines(const std::vector<std::string>& lines)
{
    static const std::vector<std::pair<std::regex, std::string>> rules = {
        {std::regex("x2host-sim-[A-Za-z0-9]{6}"), "x2host-sim-XXXXXX"},
        {std::regex("/dev/pts/[0-9]+"), "/dev/pts/N"},
        {std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "), "<stamp> "},
        {std::regex("\"[0-9]{2}/[0-9]{2}/[0-9]{2} - [0-9]{2}:[0-9]{2}:[0-9]{2}\""), "\"<date> - <time>\""},
        {std::regex("[0-9]+\\.[0-9]+ s\\b"), "<t> s"},
        // The version text names the commit the plug-in was built from.
        {std::regex("by Ostrand [0-9]+\\.[0-9]+\\.[0-9]+(\\+[0-9]+\\.g[0-9a-f]+)?"), "by Ostrand <version>"},
        {std::regex("^hour angle .*"), "hour angle <for the time of the run>"},
        // A timed move goes as far as the machine's pace lets it run.
        {std::regex("^(from|to  ) RA .*"), "$1 RA <where the move began or ended>"},
        // Until the link starts tracking the simulated mount drifts, as far as the link's pace lets it.
        {std::regex("^RA [0-9]{2}h[0-9]{2}m[0-9.]+s \\([0-9.]+ h\\)"), "RA <where the mount drifted to>"},
    };
    static const std::regex number("[0-9]+(\\.[0-9]+)?");
    static const std::regex measuredClass("\\((fast|standard|extended)\\)");
    static const std::regex callCount("# calls?\\b");
    std::vector<std::string> out;
    static const std::regex pluginLog("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ \\[plug-in\\] .*");
    static const std::regex jsonReport("JSON report in .*");
    for (std::string line : lines)
    {
        // The plug-in's log goes to standard error, where it falls among the report's lines as it may;
        // whether a JSON report was written too is the run's choice.
        if (std::regex_match(line, pluginLog) || std::regex_match(line, jsonReport))
            continue;
        line = replaceAll(line, VORK_BINARY_DIR, "/home/you/VORK/build");
        line = replaceAll(line, VORK_SOURCE_DIR "/", "");
        for (const auto& [pattern, replacement] : rules)
            line = std::regex_replace(line, pattern, replacement);
        const std::size_t figures = reportFiguresStart(line);
        if (figures < line.size())
        {
            // How long a call took, so its timing class and how often a wait polled, follow the machine's pace.
            std::string figuresText = std::regex_replace(line.substr(figures), number, "#");
            figuresText = std::regex_replace(figuresText, measuredClass, "(<pace>)");
            figuresText = std::regex_replace(figuresText, callCount, "# calls");
            line = line.substr(0, figures) + figuresText;
        }
        // How many progress lines a wait prints depends on the machine's pace: one stands for all.
        if (isProgressLine(line))
        {
            line = line.substr(0, line.find(':') + 1) + " …";
            if (!out.empty() && out.back() == line)
                continue;
        }
        out.push_back(line);
    }
    return out;
}

inline bool isElision(const std::string& line)
{
    return line == "…" || line == "...";
}

// The sample's lines must appear in the output in order and next to each other; a line "…"
// stands for any number of lines left out. The sample starts at the output's first line unless
// it starts with "…", and ends at its last unless it ends with "…".
inline void expectSampleMatches(const std::vector<std::string>& sampleLines, const std::string& output,
                                const std::string& what)
{
    ASSERT_FALSE(sampleLines.empty()) << what << ": no such sample";
    const std::vector<std::string> sample = normalisedLines(sampleLines);
    const std::vector<std::string> printed = normalisedLines(textLines(output));
    std::string printedText;
    for (const std::string& line : printed)
        printedText += line + "\n";

    std::vector<std::vector<std::string>> pieces(1);
    for (const std::string& line : sample)
    {
        if (isElision(line))
            pieces.emplace_back();
        else
            pieces.back().push_back(line);
    }
    const bool anchoredAtStart = !isElision(sample.front());
    const bool anchoredAtEnd = !isElision(sample.back());
    std::size_t at = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p)
    {
        const std::vector<std::string>& piece = pieces[p];
        if (piece.empty())
            continue;
        const bool mustStartHere = p == 0 && anchoredAtStart;
        const bool mustEnd = p + 1 == pieces.size() && anchoredAtEnd;
        bool found = false;
        for (std::size_t start = at; start + piece.size() <= printed.size() && !found; ++start)
        {
            if (std::equal(piece.begin(), piece.end(), printed.begin() + static_cast<std::ptrdiff_t>(start)) &&
                (!mustEnd || start + piece.size() == printed.size()))
            {
                found = true;
                at = start + piece.size();
            }
            if (mustStartHere)
                break;
        }
        if (!found)
        {
            std::string pieceText;
            for (const std::string& line : piece)
                pieceText += line + "\n";
            ADD_FAILURE() << what << ": the sample's lines\n"
                          << pieceText << "are not what the tool prints now (both normalised):\n"
                          << printedText;
            return;
        }
    }
}

inline void expectDocumentSampleMatches(const std::string& documentPath, const std::string& firstLine,
                                        const std::string& output)
{
    expectSampleMatches(documentSample(readDocument(documentPath), firstLine), output,
                        documentPath + " \"" + firstLine + "\"");
}

#endif
