/*
 * Gathers the rows and call timings of a conformance run and writes them out, as text for a reader
 * or as JSON for a program. Rows are appended by add, while recordCall folds calls into one entry
 * per operation and allowed class. addTimingChecks turns those entries into rows, so it has to
 * come after the last recorded call and before either renderer. The renderers only read the report
 * and take their totals and verdict from the rows, through the same counting methods, so the two
 * forms agree.
 */
#include "conform/conform_report.h"

#include "conform/checks.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace
{
std::string decimals(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

// Reasons start 65 characters in: 2 of indent, 5 for the outcome, 8 for the severity and these 50.
// The literal 15 in renderText is the sum of the first three and has to follow them.
constexpr std::size_t nameColumn = 50;

// Width in characters; UTF-8 continuation bytes take no room.
std::size_t shownWidth(const std::string& text)
{
    // The mask leaves 0x80 for a continuation byte only. A degree sign, the bytes C2 B0, counts
    // once: C2 gives C0 and is counted, B0 gives 80 and is not.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width)
{
    const std::size_t shown = shownWidth(text);
    // Text that fills or exceeds the width still gets one space, so that the next column does not
    // touch it. The test also has to come before the subtraction, which is unsigned and would wrap
    // round for longer text.
    return shown >= width ? text + " " : text + std::string(width - shown, ' ');
}

const char* articled(Severity severity)
{
    switch (severity)
    {
    case Severity::error:
        return "an error";
    case Severity::warning:
        return "a warning";
    case Severity::note:
        return "a note";
    }
    return "?";
}

std::string counted(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return words.empty() ? "none" : text;
}

std::string jsonList(const std::vector<std::string>& words)
{
    std::string text = "[";
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i ? "," : "") + jsonString(words[i]);
    return text + "]";
}

// indent is that of the line the object opens on: members go two spaces deeper and the closing
// brace comes back to it. An empty list gives {} on one line. Members keep the order they were
// added in, as Labelled is a list and not a map.
std::string jsonObject(const Labelled& members, const std::string& indent)
{
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        text +=
            (i ? ",\n" : "\n") + indent + "  " + jsonString(members[i].first) + ": " + jsonString(members[i].second);
    return text + (members.empty() ? "}" : "\n" + indent + "}");
}
} // namespace

// Both limits belong to the quicker class: 0.1 s is fast, 0.25 s and 1.0 s are standard, 1.01 s is
// extended.
TimingClass classify(double seconds)
{
    if (seconds <= 0.1)
        return TimingClass::fast;
    if (seconds <= 1.0)
        return TimingClass::standard;
    return TimingClass::extended;
}

// These words go into the JSON as well as the text, so changing one changes what a program reads.
// The text column is 5 wide, which leaves room for 4 characters and a space.
const char* outcomeName(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::pass:
        return "pass";
    case Outcome::fail:
        return "fail";
    case Outcome::notApplicable:
        return "n/a";
    }
    return "?";
}

const char* timingClassName(TimingClass timingClass)
{
    switch (timingClass)
    {
    case TimingClass::fast:
        return "fast";
    case TimingClass::standard:
        return "standard";
    case TimingClass::extended:
        return "extended";
    }
    return "?";
}

const char* severityName(Severity severity)
{
    switch (severity)
    {
    case Severity::error:
        return "error";
    case Severity::warning:
        return "warning";
    case Severity::note:
        return "note";
    }
    return "?";
}

// The row starts as an error without a basis; a caller that knows better sets both through the
// returned reference. That reference points into checks and holds only until the next row is
// added, which may move them all.
CheckResult& ConformReport::add(const std::string& category, const std::string& name, Outcome outcome,
                                const std::string& reason, bool broken)
{
    CheckResult check;
    check.category = category;
    check.name = name;
    check.outcome = outcome;
    check.reason = reason;
    check.broken = broken;
    checks.push_back(check);
    return checks.back();
}

// Operation and allowed class together are the key, so one operation called under two classes gets
// two entries and later two rows. Calls of 0.05 s and 0.3 s leave calls 2, longest 0.3 and total
// 0.35.
void ConformReport::recordCall(const std::string& operation, TimingClass allowed, double took)
{
    for (CallTiming& timing : timings)
        if (timing.operation == operation && timing.allowed == allowed)
        {
            ++timing.calls;
            timing.longest = std::max(timing.longest, took);
            timing.total += took;
            return;
        }
    timings.push_back({operation, allowed, 1, took, took});
}

// The longest call alone decides, so a single slow one fails the row however quick the others
// were. The timings stay in place, so a second call of this method would add each row again.
void ConformReport::addTimingChecks()
{
    for (const CallTiming& timing : timings)
    {
        const TimingClass longest = classify(timing.longest);
        const std::string reason = std::to_string(timing.calls) + (timing.calls == 1 ? " call" : " calls") +
                                   ", longest " + decimals(timing.longest, 3) + " s (" + timingClassName(longest) +
                                   "), allowed " + timingClassName(timing.allowed);
        const conform::Check& declared = conform::check(conform::CheckId::timing);
        // Enumerators compare in the order they are declared, fast below standard below extended.
        // A longest call of 0.25 s is standard: it fails where fast is allowed and passes where
        // standard or extended is.
        CheckResult& check = add(conform::categoryName(declared.category), declared.row(timing.operation),
                                 longest <= timing.allowed ? Outcome::pass : Outcome::fail, reason);
        // add left the default severity, and failures counts by severity, so the declared one has
        // to be put in its place.
        check.severity = declared.severity;
        check.basis = declared.basis;
    }
}

int ConformReport::count(Outcome outcome) const
{
    int n = 0;
    for (const CheckResult& check : checks)
        n += check.outcome == outcome;
    return n;
}

// A failure excused by a deviation has become notApplicable, so it is not counted here and cannot
// fail the run.
int ConformReport::failures(Severity severity) const
{
    int n = 0;
    for (const CheckResult& check : checks)
        n += check.outcome == Outcome::fail && check.severity == severity;
    return n;
}

std::string renderText(const ConformReport& report)
{
    std::ostringstream out;
    out << "X2 mount conformance: " << report.plugin << "\n";
    out << "controller   " << report.controller << (report.motionAllowed ? " (motion allowed)" : " (no motion)")
        << "\n";
    if (!report.noDevice.empty())
        out << "no device    " << report.noDevice << "\n";
    if (!report.linkFailure.empty())
        out << "not linked   the checks that need a link did not run; " << report.linkFailure << "\n";
    for (const auto& [label, text] : report.information)
        out << padded(label, 13) << text << "\n";
    for (const auto& [label, text] : report.serialPort)
        out << padded(label, 13) << text << "\n";
    out << "interfaces   before link (" << report.interfacesBeforeLink.size()
        << "): " << joined(report.interfacesBeforeLink) << "\n";
    // Without a link the list is empty and would read "none", as if a linked plug-in offered no
    // interface.
    if (report.linked)
        out << "             after link (" << report.interfacesAfterLink.size()
            << "): " << joined(report.interfacesAfterLink) << "\n";
    out << "kinds        error: breaks a sentence of the SDK headers or the X2 calling contract; warning: the SDK\n"
           "             allows it, but a host can meet it to the user's harm; note: the SDK is silent\n";
    // A heading is written whenever the category differs from the row before, so rows have to be
    // sorted by category or a heading would appear twice.
    std::string category;
    for (const CheckResult& check : report.checks)
    {
        if (check.category != category)
        {
            category = check.category;
            out << "\n" << category << "\n";
        }
        // A check that was not judged made no finding of any kind.
        const bool judged = check.outcome != Outcome::notApplicable || check.excused;
        // An excused failure shows n/a with its severity; other rows that were not judged show n/a
        // with a dash.
        out << "  " << padded(outcomeName(check.outcome), 5) << padded(judged ? severityName(check.severity) : "-", 8);
        // A name too long for its column keeps the reason in the column, on a line of its own.
        if (shownWidth(check.name) < nameColumn)
            out << padded(check.name, nameColumn);
        else
            out << check.name << "\n" << std::string(15 + nameColumn, ' ');
        out << check.reason << "\n";
        if (check.outcome == Outcome::fail && !check.basis.empty())
            out << std::string(15, ' ') << "why " << articled(check.severity) << ": " << check.basis << "\n";
    }
    if (report.linked || !report.changed.empty())
    {
        out << "\nleft as found\n";
        if (!report.found.empty())
            out << "  found     " << report.found << "\n";
        if (report.changed.empty())
            out << "  changed   nothing\n";
        for (const std::string& change : report.changed)
            out << "  changed   " << change << "\n";
        for (const std::string& restoration : report.restored)
            out << "  restored  " << restoration << "\n";
        for (const std::string& difference : report.differs)
            out << "  differs   " << difference << "\n";
    }
    out << "\nsummary: " << report.count(Outcome::pass) << " passed, " << report.count(Outcome::fail) << " failed ("
        << counted(report.failures(Severity::error), "error", "errors") << ", "
        << counted(report.failures(Severity::warning), "warning", "warnings") << ", "
        << counted(report.failures(Severity::note), "note", "notes") << "), " << report.count(Outcome::notApplicable)
        << " not applicable, in " << decimals(report.seconds, 1) << " s\n";
    // A verdict is only as wide as the checks that ran.
    const int judged = report.count(Outcome::pass) + report.count(Outcome::fail);
    // Failed notes do not count, nor do failed warnings unless strict. With 40 passed, 2 failed
    // notes and 5 not applicable it reads "conforms on 40 of 42 checks; 5 not run".
    out << "verdict: "
        << (report.passed()
                ? "conforms on " + std::to_string(report.count(Outcome::pass)) + " of " + std::to_string(judged) +
                      " checks; " + std::to_string(report.count(Outcome::notApplicable)) + " not run"
                : std::string("does not conform"))
        << " (failed " << (report.strict ? "errors and warnings" : "errors") << " count"
        << (report.strict ? "" : "; --strict counts warnings too") << ")\n";
    return out.str();
}

std::string renderJson(const ConformReport& report)
{
    std::ostringstream out;
    out << "{\n";
    out << "  \"plugin\": " << jsonString(report.plugin) << ",\n";
    out << "  \"controller\": " << jsonString(report.controller) << ",\n";
    out << "  \"motionAllowed\": " << (report.motionAllowed ? "true" : "false") << ",\n";
    out << "  \"information\": " << jsonObject(report.information, "  ") << ",\n";
    out << "  \"serialPort\": " << jsonObject(report.serialPort, "  ") << ",\n";
    out << "  \"strict\": " << (report.strict ? "true" : "false") << ",\n";
    out << "  \"noDevice\": " << (report.noDevice.empty() ? "null" : jsonString(report.noDevice)) << ",\n";
    out << "  \"linkFailure\": " << (report.linkFailure.empty() ? "null" : jsonString(report.linkFailure)) << ",\n";
    // null stands for no link, [] for a link after which no interface was answered.
    out << "  \"interfaces\": {\"beforeLink\": " << jsonList(report.interfacesBeforeLink)
        << ", \"afterLink\": " << (report.linked ? jsonList(report.interfacesAfterLink) : "null") << "},\n";
    out << "  \"checks\": [";
    for (std::size_t i = 0; i < report.checks.size(); ++i)
    {
        const CheckResult& check = report.checks[i];
        out << (i ? ",\n" : "\n") << "    {\"category\": " << jsonString(check.category)
            << ", \"name\": " << jsonString(check.name) << ", \"outcome\": " << jsonString(outcomeName(check.outcome))
            << ", \"severity\": " << jsonString(severityName(check.severity))
            << ", \"reason\": " << jsonString(check.reason) << ", \"basis\": " << jsonString(check.basis) << "}";
    }
    out << (report.checks.empty() ? "],\n" : "\n  ],\n");
    out << "  \"timings\": [";
    for (std::size_t i = 0; i < report.timings.size(); ++i)
    {
        const CallTiming& timing = report.timings[i];
        out << (i ? ",\n" : "\n") << "    {\"operation\": " << jsonString(timing.operation)
            << ", \"calls\": " << timing.calls << ", \"longestSeconds\": " << decimals(timing.longest, 4)
            << ", \"totalSeconds\": " << decimals(timing.total, 4)
            << ", \"class\": " << jsonString(timingClassName(classify(timing.longest)))
            << ", \"allowed\": " << jsonString(timingClassName(timing.allowed)) << "}";
    }
    out << (report.timings.empty() ? "],\n" : "\n  ],\n");
    out << "  \"changed\": " << jsonList(report.changed) << ",\n";
    out << "  \"restored\": " << jsonList(report.restored) << ",\n";
    out << "  \"differs\": " << jsonList(report.differs) << ",\n";
    out << "  \"found\": " << jsonString(report.found) << ",\n";
    out << "  \"summary\": {\"passed\": " << report.count(Outcome::pass)
        << ", \"failed\": " << report.count(Outcome::fail) << ", \"errors\": " << report.failures(Severity::error)
        << ", \"warnings\": " << report.failures(Severity::warning)
        << ", \"notes\": " << report.failures(Severity::note)
        << ", \"notApplicable\": " << report.count(Outcome::notApplicable)
        << ", \"seconds\": " << decimals(report.seconds, 2)
        << ", \"conforms\": " << (report.passed() ? "true" : "false") << "}\n";
    out << "}\n";
    return out.str();
}

// Returns the text with its quotes. Bytes from 0x80 up pass unchanged, so the text has to be UTF-8
// for the JSON to be valid.
std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        // Where char is signed, a byte such as C2 is negative and would pass for a control
        // character below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if (c == '\n')
            quoted += "\\n";
        else if (c == '\t')
            quoted += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        }
        else
            quoted += c;
    }
    return quoted + "\"";
}
