/*
 * Questions the controller over one serial port and turns its answers into report rows, each with
 * a verdict, a line of detail and the raw exchanges behind it. examine opens the port and hands
 * the line to Examination, whose steps run in a fixed order because later ones use what earlier
 * ones read: the date format decides how the date is parsed, and clock and site together give the
 * sidereal time. The comparisons with the computer and with x2host's site are functions of plain
 * values that touch no port. The finished report is rendered either as text or as JSON.
 */
#include "doctor/doctor.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "astro.h"
#include "controller/catalogue.h"
#include "controller/line_trace.h"
#include "conform/conform_report.h"
#include "facade.h"
#include "serial_port.h"
#include "text.h"

namespace doctor
{
namespace
{
constexpr double kClockToleranceSeconds = 5;
// A difference this close to one hour is most likely a daylight-saving hour counted on one side only.
constexpr double kDaylightSavingToleranceSeconds = 120;
// Leaves room for smaller accepted errors to add up: a clock 5 s off and a longitude 1/60 degree
// off, which is 4 s of sidereal time, give 9 s together and still pass.
constexpr double kSiderealToleranceSeconds = 15;
constexpr double kSiteToleranceDegrees = 1.0 / 60;
// 0.01 h is 36 s: wide enough for rounding in a parsed zone, narrow enough to tell zones a quarter
// of an hour apart.
constexpr double kZoneToleranceHours = 0.01;
constexpr const char* kBugReport = "send the trace with a bug report";

// The answer without its final ";" and the "%" the controller may pad it with.
std::string answerText(const Exchange& exchange)
{
    std::string text = exchange.reply;
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    // The padding is at the end only once the ";" is gone, so the order of the two steps matters:
    // "N/A%%;" becomes "N/A", and "%%;" becomes empty.
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return text;
}

bool contains(const std::string& text, const char* literal)
{
    return text.find(literal) != std::string::npos;
}

std::string fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The sign is chosen after rounding, so -0.4 gives "+0 s" and not "-0 s"; 3599.6 gives "+3600 s".
// A negative number brings its own minus from to_string.
std::string signedSeconds(double seconds)
{
    const long whole = std::lround(seconds);
    return (whole >= 0 ? "+" : "") + std::to_string(whole) + " s";
}

// Seconds on a calendar of its own (no zone): enough to subtract two civil times.
double civilSeconds(const astro::CivilTime& time)
{
    return astro::unixSecondsFromCivilUtc(time);
}

// The fraction of a second is cut, not rounded, so 59.9 prints as 59.
std::string civilText(const astro::CivilTime& time)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, static_cast<int>(time.second));
    return text;
}

// The letter carries the sign, so the absolute value is formatted and the first character of the
// result, the place of the sign, is dropped. Exactly 0 reads as N.
std::string latitudeText(double degrees)
{
    return formatDegrees(std::fabs(degrees)).substr(1) + (degrees < 0 ? " S" : " N");
}

std::string longitudeText(double eastDegrees)
{
    return formatDegrees(std::fabs(eastDegrees)).substr(1) + (eastDegrees < 0 ? " W" : " E");
}

// Hours are positive east of UTC: 5.5 gives "+5.50 h" and -5 gives "-5.00 h".
std::string zoneText(double hours)
{
    return (hours >= 0 ? "+" : "") + fixed(hours, 2) + " h";
}

// Bytes as the trace writes them: printable ones as they are, others as <XX>.
std::string escaped(const std::string& bytes)
{
    return linetrace::text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// What the controller said, for the row: "(no reply)" for silence, "(incomplete)" after a partial answer.
std::string rawText(const Exchange& exchange)
{
    const std::string text = escaped(exchange.command) + " ";
    if (exchange.reply.empty())
        return text + "(no reply)";
    // A rejected answer may still have come in whole; the ";" that ControllerLine::outcome put
    // back keeps it from being marked incomplete. An accepted reply needs no such test, as the
    // mode acknowledgement ends without a ";".
    const bool ended = exchange.answered || exchange.reply.back() == ';';
    return text + escaped(exchange.reply) + (ended ? "" : " (incomplete)");
}

// The controller's date and time, read in the forms it reported.
struct ControllerClock
{
    bool read = false;
    astro::CivilTime time{};
};

std::string inDialog(const char* button)
{
    return std::string("press \"") + button + "\" in the mount's settings dialog";
}

// Joins with commas and a final "and": three items give "a, b and c", two give "a and b", one
// stands alone, none gives an empty string.
std::string list(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? (i + 1 == items.size() ? " and " : ", ") : "") + items[i];
    return text;
}

// The parts of the site nobody gave, by their options.
std::vector<std::string> missingFromSite(const Site& site)
{
    std::vector<std::string> missing;
    if (!site.latitudeGiven)
        missing.push_back("--latitude");
    if (!site.longitudeGiven)
        missing.push_back("--longitude");
    if (!site.timeZoneGiven)
        missing.push_back("--timezone");
    return missing;
}

std::string noSiteText(const Site& site)
{
    const std::vector<std::string> missing = missingFromSite(site);
    // With all three missing they are not listed, since the rest of the sentence names them
    // anyway. With only the zone missing the text starts "no site given (--timezone missing)".
    return std::string("no site given") + (missing.size() < 3 ? " (" + list(missing) + " missing)" : "") +
           ": give --latitude, --longitude and --timezone to compare (or latitude, longitude and timezone in the "
           "[x2host] section of x2host's settings file)";
}

// One pass over the controller. A typical step adds its row, sends its queries through ask, leaves
// early through unanswered, and otherwise sets detail and verdict; what later steps need is kept
// in members. The line, the facade and the report are held by reference and must outlive the
// object.
class Examination
{
public:
    Examination(ControllerLine& line, const HostFacade& facade, Report& report)
        : line(line), facade(facade), report(report)
    {
    }

    void run()
    {
        // Has to come first, as it finds out whether anything answers at all. For a silent
        // controller the rest is skipped; each query would only wait out its timeout.
        commandMode();
        if (silent)
            return;
        answerRow("model", commands::model);
        answerRow("firmware", commands::firmwareVersion);
        answerRow("active fault", commands::topActiveFault);
        timeFormat();
        // Must precede dateAndTime, which parses the date in the order found here. In the same way
        // siderealTime needs the clock and site steps before it, and position looks at the verdict
        // of the alignment row.
        dateFormat();
        dateAndTime();
        site();
        siderealTime();
        alignment();
        park();
        position();
        tracking();
        softLimits();
    }

private:
    // A row starts as ok, so a step writes a verdict only when something is off. The reference
    // points into a vector and may dangle after the next call of row: finish with one row before
    // adding another.
    Row& row(const std::string& name)
    {
        report.rows.push_back({name, Verdict::ok, "", {}});
        return report.rows.back();
    }

    // Keeps the exchange with the row and returns a copy, as the row's next exchange may move the kept ones.
    static Exchange keep(Row& target, Exchange exchange)
    {
        target.exchanges.push_back(std::move(exchange));
        return target.exchanges.back();
    }

    // The result is a separate copy, so callers may bind several answers to const references and
    // go on asking for the same row; each copy lives to the end of the caller's scope.
    Exchange ask(Row& target, const Command& command, std::string_view argument = {})
    {
        return keep(target, line.ask(command, argument));
    }

    // Marks the row failed and tells the caller to stop. A refusal counts as answered, so it
    // passes here and its text is treated like that of another answer. Where a caller chains
    // several calls with "||", the first failing exchange supplies the detail.
    static bool unanswered(Row& target, const Exchange& exchange)
    {
        if (exchange.answered)
            return false;
        target.verdict = Verdict::failed;
        target.detail = exchange.failure;
        return true;
    }

    void commandMode()
    {
        Row& mode = row("command mode");
        const Exchange& entry = keep(mode, line.enterCommandMode());
        if (acknowledgesModeEntry(entry))
        {
            mode.detail = "entered (0x8F)";
            return;
        }
        // Silence is a failure, while bytes other than the acknowledgement are a difference:
        // something is on the line, but it did not reply as expected.
        mode.verdict = entry.reply.empty() ? Verdict::failed : Verdict::differs;
        mode.detail = entry.reply.empty() ? "no reply to the mode-entry byte 0xB1 within 1 s"
                                          : "the mode-entry byte 0xB1 was not answered with 0x8F: check that a VORK "
                                            "controller is on this port, set to 19200 baud";
        // A controller that answers nothing at all is not asked the rest.
        Row& model = row("model");
        // After a missing or wrong acknowledgement the model query serves as a second sign of
        // life.
        const Exchange& probe = ask(model, commands::model);
        // Any byte, even of a partial answer, shows that the line is not dead. The trial row is
        // then removed together with its exchange, because run asks for the model again and would
        // otherwise leave two model rows.
        if (!probe.reply.empty())
        {
            report.rows.pop_back();
            return;
        }
        silent = true;
        model.verdict = Verdict::failed;
        model.detail = "no reply within 1 s either: the controller stays silent; the other queries were not sent "
                       "(is it on, on this port, at 19200 baud?)";
    }

    // For answers that have nothing to be compared with: the text is shown in quotes as it came,
    // and only an empty one is marked as differing.
    void answerRow(const std::string& name, const Command& command)
    {
        Row& target = row(name);
        const Exchange& exchange = ask(target, command);
        if (unanswered(target, exchange))
            return;
        target.detail = "\"" + printableText(answerText(exchange)) + "\"";
        if (answerText(exchange).empty())
        {
            target.verdict = Verdict::differs;
            target.detail = std::string("an empty answer: ") + kBugReport;
        }
    }

    // One of the controller's two clock forms; the driver takes the second when it finds neither literal.
    struct ClockForm
    {
        const char* row;
        const Command& command;
        const char* first;
        const char* second;
        const char* firstText;
        const char* secondText;
        const char* neitherText;
    };

    // True when the answer names the first form.
    bool clockForm(const ClockForm& form)
    {
        Row& target = row(form.row);
        const Exchange& exchange = ask(target, form.command);
        if (unanswered(target, exchange))
            return false;
        const std::string text = answerText(exchange);
        // The first form wins should both literals occur in the answer.
        const bool first = contains(text, form.first);
        if (first || contains(text, form.second))
            target.detail = first ? form.firstText : form.secondText;
        else
        {
            target.verdict = Verdict::differs;
            target.detail = std::string("neither ") + form.first + " nor " + form.second + ": " + form.neitherText +
                            "; " + kBugReport;
        }
        // False covers three cases: the second form, neither form, and (by the early return above)
        // no answer. A caller that must tell them apart has to look at the row's verdict.
        return first;
    }

    void timeFormat()
    {
        // The time is read by its AM or PM, whichever form it is in.
        clockForm({"time format", commands::timeFormat, "24hr", "12hr", "24-hour", "12-hour",
                   "the driver writes the time in the 12-hour form"});
    }

    void dateFormat()
    {
        // Without an answer this stays false, and readDate then takes the month first.
        dateDayFirst = clockForm({"date format", commands::dateFormat, "dd/mm/yy", "mm/dd/yy", "day first (dd/mm/yy)",
                                  "month first (mm/dd/yy)", "the driver writes the date month first"});
    }

    // Needs three numbers separated by slashes. With the day first, "05/03/24" is 5 March 2024;
    // otherwise it is 3 May 2024. On false the fields of time may already have been overwritten,
    // so the caller must not use them.
    bool readDate(const std::string& text, astro::CivilTime& time) const
    {
        int first = 0, second = 0, year = 0;
        if (std::sscanf(text.c_str(), "%d/%d/%d", &first, &second, &year) != 3)
            return false;
        time.day = dateDayFirst ? first : second;
        time.month = dateDayFirst ? second : first;
        // Short years count from 2000: 24 becomes 2024, while 2024 stays as it is.
        time.year = year < 1000 ? 2000 + year : year;
        // The range test also catches some dates read in the wrong order: "25/12/24" taken month
        // first gives month 25 and is rejected.
        return time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31;
    }

    // Leaves time untouched unless the whole text is accepted.
    static bool readTime(const std::string& text, astro::CivilTime& time)
    {
        int hour = 0, minute = 0;
        double second = 0;
        // Seconds may reach just below 61, which admits a leap second such as 60.5.
        if (std::sscanf(text.c_str(), "%d:%d:%lf", &hour, &minute, &second) != 3 || hour < 0 || hour > 23 ||
            minute < 0 || minute > 59 || second < 0 || second >= 61)
            return false;
        // The 12-hour form may write the first hour of a half day as 12 or as 00.
        if (contains(text, "AM") || contains(text, "PM"))
            hour = hour % 12 + (contains(text, "PM") ? 12 : 0);
        // With a marker, 3 PM has become 3 + 12 = 15, 12 AM has become 0 and 12 PM has stayed 12.
        // Without one, 15:20:00 keeps its hour 15.
        time.hour = hour;
        time.minute = minute;
        time.second = second;
        return true;
    }

    ComputerTime computerTime() const
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, daylightSaving = 0;
        double second = 0;
        facade.localDateTime(year, month, day, hour, minute, second, daylightSaving);
        // The second is floored so that the computed difference agrees with the printed time,
        // which shows whole seconds too.
        return {{year, month, day, hour, minute, std::floor(second)},
                facade.timeZone(),
                facade.siteInUse().timeZoneGiven,
                facade.knowsSiteZoneRules(),
                daylightSaving != 0};
    }

    void dateAndTime()
    {
        Row& target = row("date and time");
        const Exchange& date = ask(target, commands::date);
        const Exchange& time = ask(target, commands::time);
        // Read directly after the two answers and before any judging, so that as little time as
        // possible passes between the controller's clock and the computer's.
        const ComputerTime computer = computerTime();
        if (unanswered(target, date) || unanswered(target, time))
            return;
        // A failure here can leave controllerClock.time half written. The read flag stays false in
        // that case, and siderealTime goes by the flag.
        if (!readDate(answerText(date), controllerClock.time) || !readTime(answerText(time), controllerClock.time))
        {
            target.verdict = Verdict::differs;
            target.detail =
                std::string("the date or time cannot be read in the forms the controller reported: ") + kBugReport;
            return;
        }
        controllerClock.read = true;
        const Judgement judged = judgeClock(controllerClock.time, computer);
        target.verdict = judged.verdict;
        target.detail = judged.detail;
    }

    void site()
    {
        Row& target = row("site");
        // The number of the site in use is asked first because the four queries below take it as
        // their argument.
        const Exchange& number = ask(target, commands::siteInUse);
        if (unanswered(target, number))
            return;
        int siteNumber = 0;
        if (!parseInteger(answerText(number), siteNumber) || siteNumber < 0)
        {
            target.verdict = Verdict::differs;
            target.detail = std::string("the site number is not a number: ") + kBugReport;
            return;
        }
        // Written anew from the parsed number, so the queries carry plain decimal digits, whatever
        // form the answer had.
        const std::string site = std::to_string(siteNumber);
        const Exchange& name = ask(target, commands::siteName, site);
        const Exchange& latitude = ask(target, commands::siteLatitude, site);
        const Exchange& longitude = ask(target, commands::siteLongitude, site);
        const Exchange& zone = ask(target, commands::siteTimeZone, site);
        // All four are asked before the first is checked, so the row shows every exchange even
        // when one of them failed.
        for (const Exchange* exchange : {&name, &latitude, &longitude, &zone})
            if (unanswered(target, *exchange))
                return;
        ControllerSite read{siteNumber, printableText(answerText(name)), 0, 0, 0};
        // The zone goes through the same parser as the longitude, so both come out positive to the
        // east. siderealTime depends on that sign.
        if (!parseLatitude(answerText(latitude), read.latitude) ||
            !parseEastLongitude(answerText(longitude), read.eastLongitude) ||
            !parseEastLongitude(answerText(zone), read.timeZone))
        {
            target.verdict = Verdict::differs;
            target.detail =
                "site " + std::to_string(siteNumber) + ": latitude, longitude or zone cannot be read: " + kBugReport;
            return;
        }
        // Assigned only after all three values could be read; an empty optional tells siderealTime
        // that there is no usable site.
        controllerSite = read;
        const SiteJudgement judged = judgeSite(read, facade.siteInUse());
        target.verdict = judged.verdict;
        target.detail = judged.detail;
        siteAffectsSiderealTime = judged.affectsSiderealTime;
    }

    // No query gives the controller's sidereal time: it is what its own clock, zone and longitude give.
    void siderealTime()
    {
        Row& target = row("sidereal time");
        if (!controllerClock.read || !controllerSite)
        {
            target.verdict = Verdict::failed;
            target.detail = "not computed: the controller's clock or site could not be read";
            return;
        }
        // Local time minus the zone is universal time: 20:00 in zone -5 gives 20 + 5 = 25 h, which
        // is 01:00 on the next day. Working in seconds carries the date along.
        const double universal = civilSeconds(controllerClock.time) - controllerSite->timeZone * 3600;
        const double controller =
            astro::localSiderealHours(astro::julianDayFromUnixSeconds(universal), controllerSite->eastLongitude);
        // The causes are passed in from the earlier rows, so that the advice points back to the
        // clock or the site instead of treating the error as a separate one.
        const Judgement judged =
            judgeSiderealTime(controller, facade.lst(), facade.siteInUse(),
                              rowVerdict("date and time") == Verdict::differs, siteAffectsSiderealTime);
        target.verdict = judged.verdict;
        target.detail = judged.detail;
    }

    // Finds a finished row by its name, so the names used here must match those given to row
    // letter for letter. A name without a row gives failed, which the callers, testing for
    // differs, take as no finding.
    Verdict rowVerdict(const std::string& name) const
    {
        for (const Row& done : report.rows)
            if (done.name == name)
                return done.verdict;
        return Verdict::failed;
    }

    // A state the controller gives in one answer: ok when the answer says what the driver needs.
    void stateRow(const char* name, const Command& command, bool (*isOk)(const std::string&), const char* okText,
                  const char* differsText)
    {
        Row& target = row(name);
        const Exchange& exchange = ask(target, command);
        if (unanswered(target, exchange))
            return;
        // The test is a plain function pointer, so a lambda given for it cannot capture anything.
        const bool good = isOk(answerText(exchange));
        target.verdict = good ? Verdict::ok : Verdict::differs;
        target.detail = good ? okText : differsText;
    }

    // "Complete" alone is not enough: an answer that also contains NotAligned or Preliminary
    // counts as not aligned.
    void alignment()
    {
        stateRow(
            "alignment", commands::alignmentState,
            [](const std::string& text)
            { return contains(text, "Complete") && !contains(text, "NotAligned") && !contains(text, "Preliminary"); },
            "aligned", "not aligned: the driver does not start tracking on link; sync on a star first");
    }

    // Only an answer containing "Yes" counts as parked; other text is reported as not parked.
    void park()
    {
        stateRow(
            "park", commands::atPark, [](const std::string& text) { return !contains(text, "Yes"); }, "not parked",
            "parked: gotos and moves are refused and tracking stays off until an unpark");
    }

    void position()
    {
        Row& target = row("position");
        const Exchange& ra = ask(target, commands::raPosition);
        const Exchange& dec = ask(target, commands::decPosition);
        if (unanswered(target, ra) || unanswered(target, dec))
            return;
        double hours = 0, degrees = 0;
        // Both coordinates have to be readable; one good value is not shown without the other.
        if (parseHours(answerText(ra), hours) && parseDeclination(answerText(dec), degrees))
        {
            target.detail = "RA " + formatHours(hours) + ", Dec " + formatDegrees(degrees);
            return;
        }
        // An unreadable position is expected while the alignment row differs, so the advice is
        // then to sync. If that row is ok or failed, the answer is unexplained and a bug report is
        // asked for.
        target.verdict = Verdict::differs;
        target.detail =
            std::string("no position the driver can read (a controller that is not aligned answers N/A): ") +
            (rowVerdict("alignment") == Verdict::differs ? "sync on a star first" : kBugReport);
    }

    void tracking()
    {
        Row& target = row("tracking");
        const Exchange& mode = ask(target, commands::trackingMode);
        const Exchange& raOffset = ask(target, commands::raRateOffset);
        const Exchange& decOffset = ask(target, commands::decRateOffset);
        if (unanswered(target, mode) || unanswered(target, raOffset) || unanswered(target, decOffset))
            return;
        const std::string text = answerText(mode);
        double ra = 0, dec = 0;
        // The numbers serve only as a check that the answers are readable; the row prints the
        // controller's own text, without converting units.
        const bool numbers = parseNumber(answerText(raOffset), ra) && parseNumber(answerText(decOffset), dec);
        const char* name = contains(text, "Drift")      ? "off (drift)"
                           : contains(text, "Sidereal") ? "sidereal"
                           : contains(text, "Custom")   ? "custom"
                                                        : nullptr;
        // When both the mode and an offset are unreadable, the detail speaks of the mode.
        if (!name || !numbers)
        {
            target.verdict = Verdict::differs;
            target.detail = std::string(!name ? "the tracking mode is none of Drift, Sidereal, Custom"
                                              : "an offset is not a number") +
                            ": " + kBugReport;
            return;
        }
        target.detail = std::string(name) + ", offsets RA " + answerText(raOffset) + ", Dec " + answerText(decOffset) +
                        " as the controller gives them";
    }

    void softLimits()
    {
        Row& target = row("soft limits");
        const Exchange& east = ask(target, commands::softLimitEast);
        const Exchange& west = ask(target, commands::softLimitWest);
        if (unanswered(target, east) || unanswered(target, west))
            return;
        double eastDegrees = 0, westDegrees = 0;
        if (parseNumber(answerText(east), eastDegrees) && parseNumber(answerText(west), westDegrees))
        {
            // The two escaped bytes are the degree sign in UTF-8. A hex escape runs on as long as
            // hex digits follow, so text put right after it must not begin with one.
            target.detail = "east " + answerText(east) + "\xC2\xB0, west " + answerText(west) + "\xC2\xB0";
            return;
        }
        target.verdict = Verdict::differs;
        target.detail = std::string("a limit is not a number: ") + kBugReport;
    }

    ControllerLine& line;
    const HostFacade& facade;
    Report& report;
    // Set only by commandMode, when neither the mode-entry byte nor the model query brought a
    // single byte.
    bool silent = false;
    bool dateDayFirst = false;
    ControllerClock controllerClock;
    std::optional<ControllerSite> controllerSite;
    // Stays false when the site could not be read or compared, so the sidereal time row does not
    // name the site as a cause without evidence.
    bool siteAffectsSiderealTime = false;
};

} // namespace

const char* verdictName(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::ok:
        return "ok";
    case Verdict::differs:
        return "differs";
    case Verdict::failed:
        return "failed";
    case Verdict::unjudged:
        return "unjudged";
    }
    // Reached only for a value outside the enumerators. As the switch has no default, a compiler
    // can warn when a new verdict lacks its case.
    return "?";
}

// A site counts only when latitude, longitude and zone were all given; a partial one is treated
// like none and nothing is compared with it.
bool siteGiven(const Site& site)
{
    return missingFromSite(site).empty();
}

// Compares the controller with standard time, even while the computer's local time includes the
// daylight-saving hour. The detail is built up to the difference first, so it is complete for a
// clock that passes; the likely cause and the advice are added only to one that does not.
Judgement judgeClock(const astro::CivilTime& controller, const ComputerTime& computer)
{
    const double daylightSavingHour = computer.daylightSaving ? 3600 : 0;
    // Adding the hour takes it out of the computer's side: controller 12:00:00 against computer
    // 13:00:00 in daylight saving gives -3600 + 3600 = 0.
    const double difference = civilSeconds(controller) - civilSeconds(computer.local) + daylightSavingHour;
    // A daylight-saving hour can be in it only where the site may be in daylight saving now.
    const bool daylightSavingPossible = computer.daylightSaving || !computer.zoneRulesKnown;
    Judgement judged;
    judged.detail = "controller " + civilText(controller) + ", computer " + civilText(computer.local) +
                    " (local time, as TheSkyX gives it";
    if (!computer.zoneGiven)
        judged.detail += ", in the computer's zone " + zoneText(computer.zoneHours) + ": no --timezone given";
    if (computer.daylightSaving)
    {
        const double standard = civilSeconds(computer.local) - daylightSavingHour;
        // The shifted seconds are turned back into a date and time so that the date follows: 00:30
        // on 1 July less one hour is 23:30 on 30 June. gmtime_r applies no zone, which suits
        // seconds that were counted without one.
        const time_t whole = static_cast<time_t>(standard);
        tm broken{};
        gmtime_r(&whole, &broken);
        judged.detail += ", with the daylight-saving hour: standard time " +
                         civilText({broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour,
                                    broken.tm_min, static_cast<double>(broken.tm_sec)});
    }
    if (!computer.zoneRulesKnown)
        judged.detail += "; standard time assumed: the daylight-saving rules of zone " + zoneText(computer.zoneHours) +
                         " are known here only when it is the computer's zone";
    judged.detail += "): " + signedSeconds(difference);
    if (computer.daylightSaving)
        judged.detail += " from standard time, which the controller keeps";
    if (std::fabs(difference) <= kClockToleranceSeconds)
        return judged;
    judged.verdict = Verdict::differs;
    // Only a controller that is ahead matches: 3590 s is 10 s from the hour and qualifies, -3600 s
    // does not.
    if (daylightSavingPossible && std::fabs(difference - 3600) <= kDaylightSavingToleranceSeconds)
        judged.detail += ", about +1 h: likely a daylight-saving hour the controller was given";
    judged.detail += ": " + inDialog(kSetClockButton);
    if (daylightSavingPossible)
        judged.detail += " while TheSkyX gives standard time (daylight saving off in its location settings, on "
                         "again afterwards)";
    return judged;
}

// The controller's values go into the detail in each case, so the row is useful even when there is
// nothing to compare them with.
SiteJudgement judgeSite(const ControllerSite& controller, const Site& given)
{
    SiteJudgement judged;
    judged.detail = "site " + std::to_string(controller.number) + " \"" + controller.name + "\": latitude " +
                    latitudeText(controller.latitude) + ", longitude " + longitudeText(controller.eastLongitude) +
                    ", zone " + zoneText(controller.timeZone);
    if (!siteGiven(given))
    {
        judged.verdict = Verdict::unjudged;
        judged.detail += "; " + noSiteText(given);
        return judged;
    }
    const bool latitudeDiffers = std::fabs(controller.latitude - given.latitude) > kSiteToleranceDegrees;
    // The difference is taken around the circle: 179.995 and -179.995 are 359.99 apart by
    // subtraction, but remainder gives -0.01, which is within tolerance.
    const bool longitudeDiffers =
        std::fabs(std::remainder(controller.eastLongitude - given.eastLongitude, 360.0)) > kSiteToleranceDegrees;
    const bool zoneDiffers = std::fabs(controller.timeZone - given.timeZone) > kZoneToleranceHours;
    std::vector<std::string> differing;
    for (const auto& [differs, part] : {std::pair{latitudeDiffers, "latitude"},
                                        std::pair{longitudeDiffers, "longitude"}, std::pair{zoneDiffers, "zone"}})
        if (differs)
            differing.push_back(part);
    judged.detail += "; x2host's site " + latitudeText(given.latitude) + ", " + longitudeText(given.eastLongitude) +
                     ", zone " + zoneText(given.timeZone);
    if (differing.empty())
        return judged;
    judged.verdict = Verdict::differs;
    // Latitude is left out because local sidereal time depends only on the instant and the
    // longitude; a wrong zone shifts the instant.
    judged.affectsSiderealTime = longitudeDiffers || zoneDiffers;
    judged.detail += ": " + list(differing) + " differ" + (differing.size() == 1 ? "s" : "") + ": " +
                     inDialog(kSendSiteButton) + ", with TheSkyX's location set to this site";
    return judged;
}

// Both times are in hours. The two flags do not change the verdict; they only choose which causes
// the detail names.
Judgement judgeSiderealTime(double controllerHours, double computerHours, const Site& given, bool clockDiffers,
                            bool siteAffectsSiderealTime)
{
    Judgement judged;
    judged.detail = "from the controller's clock and site " + formatHours(controllerHours);
    if (!siteGiven(given))
    {
        judged.verdict = Verdict::unjudged;
        judged.detail += "; not compared: no site given (see the site row)";
        return judged;
    }
    // Sidereal time wraps at 24 h: 23.999 against 0.001 differs by 23.998, which remainder turns
    // into -0.002 h, or about -7 s.
    const double difference = std::remainder(controllerHours - computerHours, 24.0) * 3600;
    judged.detail += ", from the computer's clock and x2host's site " + formatHours(computerHours) + ": " +
                     signedSeconds(difference) + " (gotos land this far off in right ascension)";
    if (std::fabs(difference) <= kSiderealToleranceSeconds)
        return judged;
    judged.verdict = Verdict::differs;
    std::vector<std::string> causes;
    if (clockDiffers)
        causes.push_back("the clock as the date and time row says");
    if (siteAffectsSiderealTime)
        causes.push_back("the site as the site row says");
    // With no cause from the earlier rows the error is unexplained, so the trace is asked for.
    // With both, the text reads "set the clock as ... and the site as ...".
    judged.detail += ": " + (causes.empty() ? std::string(kBugReport) : "set " + list(causes));
    return judged;
}

int Report::count(Verdict verdict) const
{
    int total = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Row& row : rows)
        total += row.verdict == verdict;
    return total;
}

// Always returns a report: a port that does not open gives a single failed row. The facade
// supplies the computer's side, and traceFile is not filled in here.
Report examine(PosixSerialPort& port, const std::string& portName, const HostFacade& facade)
{
    Report report;
    report.port = portName;
    Row opened{"port", Verdict::ok, "", {}};
    ControllerLine line(port);
    if (line.open(portName) != 0)
    {
        opened.verdict = Verdict::failed;
        opened.detail = port.lastError() + "; nothing was sent";
        report.rows.push_back(opened);
        return report;
    }
    opened.detail = "opened at 19200 baud, no parity, DTR raised, as the driver opens it";
    // The row is added before the examination starts, so it comes first in the report.
    report.rows.push_back(opened);
    // run also returns normally for a silent controller, so the port is closed in that case too.
    Examination(line, facade, report).run();
    line.close();
    return report;
}

std::string renderText(const Report& report)
{
    std::ostringstream out;
    out << "x2host doctor: the controller on " << report.port << " (queries only)\n";
    for (const Row& row : report.rows)
    {
        char head[64];
        // Pads verdict and name so that details line up in one column. A name longer than 14
        // characters pushes its detail to the right, and snprintf cuts the head at 63 characters.
        std::snprintf(head, sizeof head, "  %-8s %-14s ", verdictName(row.verdict), row.name.c_str());
        out << head << row.detail << "\n";
        for (const Exchange& exchange : row.exchanges)
            out << "                            " << rawText(exchange) << "\n";
    }
    // The counts include the port row.
    out << "summary: " << report.count(Verdict::ok) << " ok, " << report.count(Verdict::differs) << " differ, "
        << report.count(Verdict::failed) << " failed, " << report.count(Verdict::unjudged) << " unjudged\n";
    if (!report.traceFile.empty())
        out << "trace of the line: " << report.traceFile << " (send it with a bug report)\n";
    return out.str();
}

// Writes the JSON by hand: a separator goes before each element but the first, so empty lists stay
// valid. Strings pass through jsonString, and controller bytes through escaped before that, so a
// byte such as 0xB1 arrives as readable text.
std::string renderJson(const Report& report)
{
    std::ostringstream out;
    out << "{\n  \"port\": " << jsonString(report.port) << ",\n  \"trace\": " << jsonString(report.traceFile)
        << ",\n  \"rows\": [";
    for (std::size_t i = 0; i < report.rows.size(); ++i)
    {
        const Row& row = report.rows[i];
        out << (i ? ",\n" : "\n") << "    {\"name\": " << jsonString(row.name)
            << ", \"verdict\": " << jsonString(verdictName(row.verdict)) << ", \"detail\": " << jsonString(row.detail)
            << ", \"exchanges\": [";
        // The failure text of an exchange is not written here; unanswered has copied it into the
        // detail of the row it failed.
        for (std::size_t k = 0; k < row.exchanges.size(); ++k)
            out << (k ? ", " : "") << "{\"command\": " << jsonString(escaped(row.exchanges[k].command))
                << ", \"reply\": " << jsonString(escaped(row.exchanges[k].reply))
                << ", \"answered\": " << (row.exchanges[k].answered ? "true" : "false") << "}";
        out << "]}";
    }
    // The "ok" member is a number of rows, like the three after it, and not a true or false result
    // for the whole report.
    out << "\n  ],\n  \"ok\": " << report.count(Verdict::ok) << ",\n  \"differs\": " << report.count(Verdict::differs)
        << ",\n  \"failed\": " << report.count(Verdict::failed)
        << ",\n  \"unjudged\": " << report.count(Verdict::unjudged) << "\n}\n";
    return out.str();
}
} // namespace doctor
