/*
 * Simulates a telescope mount's controller at the far end of a line, so that a host program can be
 * tried without hardware. Bytes received are framed into commands and recorded, then answered from
 * the mount model or a replayed trace, with the chosen faults applied; the result is a list of
 * pieces with pauses that the caller writes. The caller reports each scheduled and written piece
 * back, which gives the lateness shown per exchange. A separate text channel reads the state as
 * JSON and changes mount, faults and line. Times are passed in as seconds, and the mount is
 * advanced to them before its state is read or set.
 */
#include "simulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "sky.h"

namespace vorksim
{

namespace
{

const char kMalformedReply[] = "#ERR#;";
// The hex escape ends at S, which is no hex digit, so this is the byte 0x9A followed by "Status;".
// It is joined to a reply inside the same piece, unlike the status messages that planReply sends
// as pieces of their own.
const char kGluedStatus[] = "\x9AStatus;";
const char kUnpromptedText[] = "VORK ready;";
const std::string kRefusedReply = std::string(kRefusalPrefix) + " refused;";
const std::string kAbortPiece = std::string(1, static_cast<char>(kAbortPieceByte)) + "Aborted;";

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char ch : text)
    {
        // As a signed char, a byte from 0x80 up would be negative and print as eight hex digits,
        // too long for the buffer.
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + ch;
        else if (c < 0x20 || c >= 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        }
        else
            quoted += ch;
    }
    return quoted + "\"";
}

std::string jsonNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Builds one JSON object, members in the order added.
class JsonObject
{
public:
    // The value must be finished JSON, since only the key is escaped here; use it for nested
    // arrays and objects. A key added twice appears twice.
    JsonObject& raw(const std::string& key, const std::string& value)
    {
        text_ += (text_.empty() ? "{" : ",") + jsonString(key) + ":" + value;
        return *this;
    }
    JsonObject& add(const std::string& key, const std::string& value) { return raw(key, jsonString(value)); }
    // Without this overload a string literal would pick the bool one, because pointer to bool is a
    // standard conversion and wins over building a std::string; the member would then read true.
    JsonObject& add(const std::string& key, const char* value) { return raw(key, jsonString(value)); }
    JsonObject& add(const std::string& key, double value) { return raw(key, jsonNumber(value)); }
    JsonObject& add(const std::string& key, bool value) { return raw(key, value ? "true" : "false"); }
    // The integer overloads print counts exactly, where jsonNumber would round after ten
    // significant digits.
    JsonObject& add(const std::string& key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    JsonObject& add(const std::string& key, long value) { return raw(key, std::to_string(value)); }
    JsonObject& add(const std::string& key, int value) { return raw(key, std::to_string(value)); }
    // The closing brace is added to the returned copy only, so members can still be added after a
    // call.
    std::string str() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

template <typename Container> std::string jsonStrings(const Container& texts)
{
    std::string array = "[";
    for (const auto& text : texts)
        array += (array.size() > 1 ? "," : "") + jsonString(text);
    return array + "]";
}

// What a fault's rules carry besides their pattern and count.
enum class RuleDetail
{
    None,
    Delay,
    Text,
};

// Delays are kept in seconds and shown in milliseconds. A rule given without TIMES starts with
// remaining at -1, the value controlFault leaves in its count.
std::string jsonRules(const std::vector<FaultRule>& rules, RuleDetail detail = RuleDetail::None)
{
    std::string array = "[";
    for (const FaultRule& rule : rules)
    {
        JsonObject object;
        object.add("pattern", printable(rule.pattern)).add("remaining", rule.remaining);
        if (detail == RuleDetail::Delay)
            object.add("delayMs", rule.delay * 1000.0);
        if (detail == RuleDetail::Text)
            object.add("text", printable(rule.text));
        array += (array.size() > 1 ? "," : "") + object.str();
    }
    return array + "]";
}

const char* motionName(AxisMotion motion, const char* positive, const char* negative)
{
    return motion == AxisMotion::Positive ? positive : motion == AxisMotion::Negative ? negative : "none";
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The rest of the line after the first n words.
std::string restAfterWords(const std::string& line, std::size_t n)
{
    // Keeps the spacing inside the text, which joining the split words would lose. For "set
    // site-name Dark  Hill" and n = 2 the position goes to 3, then 13, then to the D at 14, and
    // the result is "Dark  Hill" with both blanks. A line with too few words gives an empty
    // string.
    std::size_t position = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        position = line.find_first_not_of(" \t", position);
        position = line.find_first_of(" \t", position);
        if (position == std::string::npos)
            return "";
    }
    position = line.find_first_not_of(" \t", position);
    if (position == std::string::npos)
        return "";
    std::size_t end = line.find_last_not_of(" \t\r");
    return line.substr(position, end - position + 1);
}

// The whole text must be a number, so "5x" fails, and so do "inf" and "nan", which strtod accepts.
// The empty text needs its own test because the end pointer then stands on the terminator as well.
// The value is overwritten even on failure.
bool parseDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

// Zero passes, so a caller that needs at least one has to test for it. A number too large for long
// comes back as the largest long.
bool parseCount(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0;
}

// A reply given on a control line, where its ";" may be left out.
std::string terminated(const std::string& reply)
{
    // The reply must not be empty, as back() is undefined then; words from splitWords never are.
    return reply.back() == ';' ? reply : reply + ";";
}

// Leaves the value untouched when the word is not one of the six, which are matched in lower case
// only.
bool parseOnOff(const std::string& text, bool& value)
{
    if (text == "on" || text == "yes" || text == "true")
        value = true;
    else if (text == "off" || text == "no" || text == "false")
        value = false;
    else
        return false;
    return true;
}

// "YYYY-MM-DDTHH:MM:SS" on the local calendar.
bool parseIsoClock(const std::string& text, double& localSeconds)
{
    // The seventh conversion catches trailing text: "2024-03-05T10:00:00" fills six fields and
    // passes, while the same with a Z fills seven and is refused.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &extra) !=
            6 ||
        month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    localSeconds =
        static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    return true;
}

std::string isoClock(double localSeconds)
{
    auto seconds = static_cast<std::int64_t>(std::floor(localSeconds));
    // Division truncates toward zero, so times before day zero are shifted to round down. For -1
    // second this gives day -1 and 86399 seconds of that day, which prints as 23:59:59; plain
    // division would give day 0 and a negative time of day.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t ofDay = seconds - days * 86400;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

const std::string kOk = "OK";

std::string failure(const std::string& reason)
{
    return "ERROR " + reason;
}

} // namespace

// Members are initialised in the order the class declares them, so mount has to be declared before
// startMount_, which copies it.
Simulator::Simulator(double now, unsigned seed) : mount(now), random_(seed), startMount_(mount) {}

// Replaces the copy of the mount that restart hands to resumeFrom. Call it once the mount is set
// up; the state first has to be brought up to now, or the copy would hold an older moment.
void Simulator::keepStartState(double now)
{
    mount.advance(now);
    startMount_ = mount;
}

// Must run before planReply for the same frame: the number counted up here, starting at 1, is the
// one planReply puts on the pieces of the reply. Commands that are later ignored or lost are
// counted too.
void Simulator::record(const Frame& frame, double now)
{
    if (frame.kind == Frame::Kind::Command)
    {
        ++commandsReceived_;
        exchangeTimings_.push_back(ExchangeTiming{commandsReceived_, printable(frame.bytes), now});
        // Once an exchange has been pushed out here, reports about its pieces find no match and
        // are dropped without effect.
        while (exchangeTimings_.size() > kExchangeHistory)
            exchangeTimings_.pop_front();
        ++commandCounts_[commandCode(frame.bytes)];
        lastCommands_.push_back(printable(frame.bytes));
        while (lastCommands_.size() > historySize)
            lastCommands_.pop_front();
        return;
    }
    // Every frame that is not a command ends up here, including the malformed ones that receive
    // still answers with a refusal.
    lastFramingErrors_.push_back(printable(frame.bytes));
    while (lastFramingErrors_.size() > historySize)
        lastFramingErrors_.pop_front();
    if (log)
        log("framing error: \"" + printable(frame.bytes) + "\"");
}

// One call may complete no command or several; the bytes of an unfinished one wait in the framer
// for the next call. The replies to all commands of a call are collected in one output, in the
// order the commands came.
LineOutput Simulator::receive(const char* data, std::size_t size, double now)
{
    LineOutput output;
    for (const Frame& frame : framer_.feed(data, size))
    {
        record(frame, now);
        // A malformed frame is refused only in command mode and while the controller is not
        // silenced. It reaches neither the mount nor the fault rules.
        if (frame.kind == Frame::Kind::Command)
            planReply(frame.bytes, output, now);
        else if (frame.kind == Frame::Kind::Malformed && !faults[Fault::Silent].on && commandMode_)
            output.pieces.push_back(
                Piece{withLineEnd(std::string(kRefusalPrefix) + " malformed command;"), replyDelay});
        // The countdown comes after planReply, so the command that triggers the restart still gets
        // its reply. Commands behind it in the same data then meet a controller that is out of
        // command mode.
        if (frame.kind == Frame::Kind::Command && faults.countDown(Fault::RestartAfter))
            restart(now);
        // Frames left over from this call are neither recorded nor answered, while the pieces
        // planned so far are still returned along with the request to drop the line.
        if (frame.kind == Frame::Kind::Command && faults.countDown(Fault::DropAfter))
        {
            output.dropLine = true;
            break;
        }
    }
    return output;
}

// What the framer gives up on reset is recorded with -1, as no arrival time is known here. For a
// framing error record does not use the time at all.
void Simulator::lineDropped()
{
    for (const Frame& frame : framer_.reset())
        record(frame, -1);
    // What was still to be written is gone with the line.
    forgetUnwrittenReplies();
}

// Without this, statusJson would report these exchanges as ever later, since their last piece
// stays overdue. The lateness already measured is kept, and the exchanges show as written from now
// on.
void Simulator::forgetUnwrittenReplies()
{
    for (ExchangeTiming& timing : exchangeTimings_)
        timing.piecesLeft = 0;
}

// Resets the mount and leaves command mode, nothing more: faults, counters, histories, reply delay
// and bytes waiting in the framer carry over.
void Simulator::restart(double now)
{
    mount.resumeFrom(startMount_, now);
    commandMode_ = false;
    ++restarts_;
    if (log)
        log("restarted; waiting for the mode-entry byte");
}

// Applied to the whole reply before it is split, so a cut may fall between the reply and its line
// end or inside the line end.
std::string Simulator::withLineEnd(std::string reply) const
{
    if (faults[Fault::Crlf].on && !reply.empty() && reply.back() == ';')
        reply += "\r\n";
    return reply;
}

// Plans the reply in a fixed order: mode check, replay, choice of a fault, execution by the mount,
// changes to the bytes, then pieces and pauses. Appends to the output, which may already hold
// replies to earlier commands.
void Simulator::planReply(const std::string& command, LineOutput& output, double now)
{
    const bool modeEntry = commandCode(command) == "B1";
    // Out of command mode the controller listens for the mode-entry byte alone.
    if (!commandMode_ && !modeEntry)
    {
        // Returns before faults.decide is asked, so an ignored command uses up no fault rule. The
        // restart and drop countdowns in receive still see it.
        ++commandsIgnored_;
        return;
    }
    if (replay)
    {
        // A replayed answer goes out with its recorded pauses; the fault rules, the reply delay
        // and the mount model play no part, and no exchange number is set here. Only the
        // mode-entry command can get this far outside command mode, so setting the flag is right
        // for any command.
        commandMode_ = true;
        if (!replay->knows(command) && log)
            log("replay: no reply recorded for \"" + printable(command) + "\"");
        const std::vector<Piece> pieces = replay->answer(command);
        output.pieces.insert(output.pieces.end(), pieces.begin(), pieces.end());
        return;
    }
    std::string text;
    // At most one fault comes back for a command. The text is filled for faults that carry one and
    // is read below for OtherReply and Stray.
    const std::optional<Fault> fault = faults.decide(command, &text);
    std::string bytes;
    // An aborted or refused command never reaches the mount, so nothing moves or changes, and a
    // mode-entry command treated this way does not enter command mode.
    if (fault == Fault::AbortPiece)
        bytes = kAbortPiece;
    else if (fault == Fault::Refuse)
    {
        bytes = kRefusedReply;
        ++errorReplies_;
    }
    else
    {
        // The command takes effect even if its reply is spoilt, replaced or lost further down, so
        // the host and the mount can disagree about what happened.
        Reply reply = mount.execute(command, now);
        if (modeEntry)
            commandMode_ = true;
        bytes = fault == Fault::Malformed ? kMalformedReply : reply.bytes;
        // The other command is really executed as well, after the first, so both may change the
        // mount. The counters below go by the first one's reply.
        if (fault == Fault::OtherReply)
            bytes = mount.execute(text, now).bytes;
        // The zero goes in behind the first byte, so "AB;" is sent as A, zero, B, ";". On an empty
        // reply, position 1 would be out of range and insert would throw.
        if (fault == Fault::ZeroByte && !bytes.empty())
            bytes.insert(1, 1, '\0');
        if (fault == Fault::Echo)
            bytes = command + bytes;
        // Picks the middle but never the last byte, so the closing ";" survives: of 6 bytes index
        // 2 is changed, of 2 bytes index 0.
        if (fault == Fault::CorruptByte && bytes.size() >= 2)
            bytes[(bytes.size() - 1) / 2] = '\xFF';
        if (fault == Fault::StatusBefore)
            bytes = kGluedStatus + bytes;
        if (fault == Fault::StatusAfter)
            bytes += kGluedStatus;
        if (reply.kind == Reply::Kind::Unknown)
        {
            ++unknownCommands_;
            if (log)
                log("unknown command: \"" + printable(command) + "\"");
        }
        // Counts unknown commands too, and goes by what the mount answered, not by the altered
        // bytes. It also runs for replies that are then lost.
        if (reply.kind != Reply::Kind::Answer)
            ++errorReplies_;
    }
    // The silent faults are handled only now, after the mount has acted, so just the answer is
    // missing. Status messages due with it are left out as well.
    if (fault == Fault::Silent || fault == Fault::SilentAfter || fault == Fault::SilentFor)
    {
        ++repliesLost_;
        return;
    }

    // The pause belongs to whichever piece goes first, and each extra piece then sets the gap for
    // the next. With a stray reply and two status messages, the stray waits the full pause, the
    // first message kStrayGap, the second message and the reply kStatusGap each.
    double pause = replyDelay + faults.lateBy(command);
    if (fault == Fault::Unprompted || fault == Fault::Stray)
    {
        output.pieces.push_back(Piece{withLineEnd(fault == Fault::Stray ? text : kUnpromptedText), pause});
        pause = fault == Fault::Stray ? kStrayGap : kStatusGap;
    }
    const FaultState& statusMessages = faults[Fault::StatusMessages];
    for (int i = 0; i < statusMessages.count; ++i)
    {
        int first = statusMessages.firstByte;
        // Zero means no fixed byte was chosen: the messages then go through kStatusMessageBytes in
        // turn, and the place reached is kept from one command to the next.
        if (first == 0)
        {
            first = kStatusMessageBytes[nextStatusByte_];
            nextStatusByte_ = (nextStatusByte_ + 1) % static_cast<int>(std::size(kStatusMessageBytes));
        }
        output.pieces.push_back(Piece{withLineEnd(std::string(1, static_cast<char>(first)) + "Status;"), pause});
        pause = kStatusGap;
    }
    bytes = withLineEnd(bytes);
    // A piece beginning with 0xA5 ends the reception at once, so it stays whole.
    std::vector<Piece> pieces = faults[Fault::Split].on && fault != Fault::AbortPiece
                                    ? splitRandomly(bytes)
                                    : std::vector<Piece>{Piece{bytes, 0}};
    if (fault == Fault::LongReply)
    {
        // Two pieces, so that a reader has taken the first before the rest overflows its buffer.
        const std::string filler(kLongReplyBytes - 1, '#');
        // The filler is one byte short of kLongReplyBytes because the ";" makes up the last one; a
        // line end comes on top. This replaces the real reply and any split made above.
        pieces = {Piece{filler.substr(0, kLongReplyFirstPiece), 0},
                  Piece{withLineEnd(filler.substr(kLongReplyFirstPiece) + ";"), kLongReplyGap}};
    }
    // There is a first piece even when the reply is empty, since both ways of building the list
    // give at least one.
    pieces.front().pauseBefore = pause;
    output.pieces.insert(output.pieces.end(), pieces.begin(), pieces.end());
    // Counts back from the end, so earlier replies in the output stay untouched and an unprompted
    // or stray piece gets no number. With a stray, two status messages and a reply in three
    // pieces, the last 5 of the 6 are marked.
    const std::size_t planned = statusMessages.count + pieces.size();
    for (std::size_t i = output.pieces.size() - planned; i < output.pieces.size(); ++i)
        output.pieces[i].exchange = commandsReceived_;
}

// Call once for each piece put in the queue, with the time it is due; pieceWritten takes the count
// down again. The latest due time is kept because it is what an unfinished reply is measured by.
void Simulator::pieceScheduled(std::uint64_t exchange, double due)
{
    for (ExchangeTiming& timing : exchangeTimings_)
        if (timing.number == exchange)
        {
            timing.lastDue = std::max(timing.lastDue, due);
            ++timing.piecesLeft;
        }
}

void Simulator::pieceWritten(std::uint64_t exchange, double due, double now)
{
    for (ExchangeTiming& timing : exchangeTimings_)
        if (timing.number == exchange)
        {
            // Keeps the worst delay of the pieces, so a later punctual piece does not hide an
            // earlier late one.
            timing.lateness = std::max(timing.lateness, now - due);
            --timing.piecesLeft;
        }
}

// Joined in order, the pieces give back the same bytes and none is empty. A text under two bytes
// cannot be cut and comes back whole.
std::vector<Piece> Simulator::splitRandomly(const std::string& bytes)
{
    if (bytes.size() < 2)
        return {Piece{bytes, 0}};
    // Never more pieces than bytes: n bytes have n - 1 places to cut, and the loop below looks for
    // count - 1 different ones, so it would not end if more were asked for.
    std::size_t maxPieces = std::min(kMaxSplitPieces, bytes.size());
    std::size_t count = std::uniform_int_distribution<std::size_t>(2, maxPieces)(random_);
    std::vector<std::size_t> cuts;
    while (cuts.size() < count - 1)
    {
        std::size_t cut = std::uniform_int_distribution<std::size_t>(1, bytes.size() - 1)(random_);
        if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
            cuts.push_back(cut);
    }
    std::sort(cuts.begin(), cuts.end());
    // The end counts as a last cut, so the loop also emits the tail: "ABCD;" cut at 2 gives cuts 2
    // and 5, and the pieces "AB" and "CD;".
    cuts.push_back(bytes.size());
    std::vector<Piece> pieces;
    std::uniform_real_distribution<double> pauses(0.01, kMaxSplitPause);
    std::size_t start = 0;
    for (std::size_t cut : cuts)
    {
        // The first pause is left at zero because planReply puts the pause before the whole reply
        // there.
        pieces.push_back(Piece{bytes.substr(start, cut - start), pieces.empty() ? 0.0 : pauses(random_)});
        start = cut;
    }
    return pieces;
}

// Not a pure query: it moves the mount on to now, so that position, slew and clock belong to the
// same moment.
std::string Simulator::statusJson(double now)
{
    mount.advance(now);
    const Mount& m = mount;
    const Site& site = m.siteInUse();

    std::string sites = "[";
    for (int i = 0; i < Mount::kSiteCount; ++i)
        sites += (i ? "," : "") + JsonObject()
                                      .add("number", i)
                                      .add("name", m.sites[i].name)
                                      .add("longitude", formatAngleWithLetter(m.sites[i].longitude, 'E', 'W'))
                                      .add("latitude", formatAngleWithLetter(m.sites[i].latitude, 'N', 'S'))
                                      .add("timezone", formatTimezone(m.sites[i].timezone))
                                      .str();
    sites += "]";

    std::string exchanges = "[";
    // With a recorded lateness of 0.1 s and the last piece due at 10.0, an exchange unfinished at
    // 10.25 shows 250 ms. While that piece is not yet due the difference is negative and the
    // recorded lateness stands.
    for (const ExchangeTiming& timing : exchangeTimings_)
    {
        // Microseconds of the steady clock, which other processes on the machine read too.
        // A reply still to be written is as late as its last piece is overdue.
        const double lateness =
            timing.piecesLeft > 0 ? std::max(timing.lateness, now - timing.lastDue) : timing.lateness;
        // Written with six fixed decimals, since jsonNumber keeps ten significant digits and would
        // turn 123456.789012 into 123456.789. Adding clockOrigin converts from the times passed in
        // to the steady clock.
        char arrived[32];
        std::snprintf(arrived, sizeof arrived, "%.6f", clockOrigin + timing.arrived);
        exchanges += (exchanges.size() > 1 ? "," : "") + JsonObject()
                                                             .add("number", timing.number)
                                                             .add("command", timing.command)
                                                             .raw("arrived", arrived)
                                                             .add("latenessMs", lateness * 1000.0)
                                                             .add("written", timing.piecesLeft <= 0)
                                                             .str();
    }
    exchanges += "]";

    std::string counts = "{";
    for (const auto& [code, count] : commandCounts_)
        counts += (counts.size() > 1 ? "," : "") + jsonString(code) + ":" + std::to_string(count);
    counts += "}";

    JsonObject faultState;
    for (const FaultKind& kind : kFaults)
    {
        const FaultState& state = faults[kind.fault];
        // The argument kind decides the shape in the JSON: a flag, a number or a list of rules.
        // There is no default case, so a kind added to the enum is missing from the status until
        // it is handled here.
        switch (kind.arguments)
        {
        case FaultArguments::OnOff:
            faultState.add(kind.json, state.on);
            break;
        case FaultArguments::CountOrOff:
            faultState.add(kind.json, state.countdown);
            break;
        case FaultArguments::CountAndByte:
            // The key "statusByte" is fixed, so a second fault of this kind in kFaults would
            // repeat it. A value of 0 stands for bytes taken in turn.
            faultState.add(kind.json, state.count).add("statusByte", state.firstByte);
            break;
        case FaultArguments::CommandAndText:
            faultState.raw(kind.json, jsonRules(state.rules, RuleDetail::Text));
            break;
        case FaultArguments::CommandAndDelay:
            faultState.raw(kind.json, jsonRules(state.rules, RuleDetail::Delay));
            break;
        case FaultArguments::Command:
        case FaultArguments::CommandAndOther:
            faultState.raw(kind.json, jsonRules(state.rules));
            break;
        }
    }

    // Each call returns a reference to the same temporary, which lives until the end of this
    // statement; str() copies the text out in time.
    return JsonObject()
        .add("time", now)
        .add("line", lineUp ? "up" : "down")
        .add("device", lineName)
        .add("commandMode", commandMode_)
        .add("restarts", restarts_)
        .add("ra", m.ra)
        .add("dec", m.dec)
        .add("raText", formatRa(m.ra))
        .add("decText", formatDec(m.dec))
        .add("targetRa", m.targetRa)
        .add("targetDec", m.targetDec)
        .add("targetRaText", formatRa(m.targetRa))
        .add("targetDecText", formatDec(m.targetDec))
        .add("slewing", m.slew != SlewKind::None)
        .add("slew", slewName(m.slew))
        .add("slewRateRa", m.slewRateRa)
        .add("slewRateDec", m.slewRateDec)
        .add("parked", m.parked)
        .add("parkHourAngle", m.parkHourAngle)
        .add("parkDec", m.parkDec)
        .add("aligned", alignmentName(m.alignment))
        .add("alignmentType", m.alignmentType)
        .add("meridianAvoidance", m.meridianAvoidance)
        .add("epoch", m.epoch)
        .add("tracking", trackingName(m.tracking))
        .add("offsetRa", m.offsetRa)
        .add("offsetDec", m.offsetDec)
        .add("moveNS", motionName(m.motionDec, "north", "south"))
        .add("moveEW", motionName(m.motionRa, "east", "west"))
        .add("moveRate", m.openLoopRate == OpenLoopRate::Slew ? "slew" : "view")
        .add("viewVelocity", m.viewVelocity)
        .add("site", m.siteNumber)
        .add("siteName", site.name)
        .add("siteLongitude", formatAngleWithLetter(site.longitude, 'E', 'W'))
        .add("siteLatitude", formatAngleWithLetter(site.latitude, 'N', 'S'))
        .add("siteTimezone", formatTimezone(site.timezone))
        .raw("sites", sites)
        .add("clockTime", m.clockTimeText(now))
        .add("clockDate", m.clockDateText(now))
        .add("clock", isoClock(m.clockSeconds(now)))
        .add("localSiderealTime", formatRa(m.localSiderealHours(now)))
        .add("timeFormat", m.timeFormat24h ? "24hr" : "12hr")
        .add("dateFormat", m.dateFormatDayFirst ? "dd/mm/yy" : "mm/dd/yy")
        .add("clockSet", m.clockSet)
        .add("refraction", m.refraction)
        .add("asyncUpdates", m.asyncUpdates)
        .add("packetSequenceChecking", m.packetSequenceChecking)
        .add("statusNotifications", m.statusNotifications)
        .add("model", m.model)
        .add("firmware", m.firmware)
        .add("activeFault", m.activeFault)
        .add("softLimitEast", m.softLimitEast)
        .add("softLimitWest", m.softLimitWest)
        .add("commandsReceived", commandsReceived_)
        .add("framingErrors", framer_.framingErrors())
        .add("pendingBytes", static_cast<std::uint64_t>(framer_.pendingBytes()))
        .add("unknownCommands", unknownCommands_)
        .add("errorReplies", errorReplies_)
        .add("repliesLost", repliesLost_)
        .add("commandsIgnored", commandsIgnored_)
        .raw("commandCounts", counts)
        .raw("lastCommands", jsonStrings(lastCommands_))
        .raw("lastFramingErrors", jsonStrings(lastFramingErrors_))
        .raw("exchanges", exchanges)
        .raw("faults", faultState.str())
        .add("replyDelayMs", replyDelay * 1000.0)
        .add("pace", pace)
        .str();
}

// Answers one control line with the JSON state, "OK" or a text beginning with "ERROR". The line
// itself is not touched here: what has to happen to it is handed to the caller in action.
std::string Simulator::control(const std::string& line, double now, LineAction& action)
{
    // Cleared first, so a failed command or one that does not concern the line leaves no earlier
    // request behind.
    action = LineAction{};
    std::vector<std::string> words = splitWords(line);
    if (words.empty())
        return failure("empty command");
    const std::string& verb = words[0];
    if (verb == "status" && words.size() == 1)
        return statusJson(now);
    if (verb == "fault")
        return controlFault(words);
    if (verb == "set")
    {
        // Free texts take the rest of the line.
        if (words.size() >= 2 &&
            (words[1] == "site-name" || words[1] == "active-fault" || words[1] == "model" || words[1] == "firmware"))
        {
            // Taken from the raw line because the words have lost their spacing.
            std::string text = restAfterWords(line, 2);
            if (text.empty() || text.find_first_of(";!") != std::string::npos)
                return failure("text must be non-empty and hold no ';' or '!'");
            // The last branch can only be firmware, as the test above lets four keys through.
            // Another free text needs a change in both places. The site name goes to the site
            // currently selected.
            std::string& target = words[1] == "site-name"      ? mount.sites[mount.siteNumber].name
                                  : words[1] == "active-fault" ? mount.activeFault
                                  : words[1] == "model"        ? mount.model
                                                               : mount.firmware;
            target = text;
            return kOk;
        }
        return controlSet(words, now);
    }
    if (verb == "drop" && words.size() <= 2)
    {
        // Stays at -1 when no time is given, which keeps "drop" apart from "drop 0": "drop 1500"
        // gives restoreAfter 1.5, "drop 0" gives 0 and "drop" gives -1.
        double milliseconds = -1;
        if (words.size() == 2 && (!parseDouble(words[1], milliseconds) || milliseconds < 0))
            return failure("usage: drop [MS]");
        action.kind = LineAction::Kind::Drop;
        action.restoreAfter = milliseconds < 0 ? -1 : milliseconds / 1000.0;
        return kOk;
    }
    if (verb == "restore" && words.size() == 1)
    {
        action.kind = LineAction::Kind::Restore;
        return kOk;
    }
    if (verb == "restart" && words.size() <= 2)
    {
        const std::string dateFormat = words.size() == 2 ? words[1] : "";
        if (!dateFormat.empty() && dateFormat != "dd/mm/yy" && dateFormat != "mm/dd/yy")
            return failure("usage: restart [dd/mm/yy|mm/dd/yy]");
        // The date format has to be set after the restart, which brings back the start state of
        // the mount and could overwrite it.
        restart(now);
        if (!dateFormat.empty())
            mount.dateFormatDayFirst = dateFormat == "dd/mm/yy";
        // Needed here because the restart is also passed on to the line. A restart triggered in
        // receive skips this, as the pieces planned there are still handed to the caller.
        forgetUnwrittenReplies();
        action.kind = LineAction::Kind::Restart;
        return kOk;
    }
    return failure("unknown control command: " + line);
}

// Checks all arguments before it changes any state, so a refused command leaves the faults as they
// were.
std::string Simulator::controlFault(const std::vector<std::string>& words)
{
    if (words.size() == 2 && words[1] == "clear")
    {
        faults.clear();
        return kOk;
    }
    const FaultKind* kind = words.size() >= 2 ? findFault(words[1]) : nullptr;
    const std::string unknown = failure("unknown fault command");
    if (!kind)
        return unknown;
    // Safe because a kind is only found when there are at least two words.
    const std::vector<std::string> arguments(words.begin() + 2, words.end());
    const std::string usage =
        failure("usage: fault " + std::string(kind->control) + " " + controlArguments(kind->arguments));
    FaultState& state = faults[kind->fault];
    long count = -1;
    switch (kind->arguments)
    {
    case FaultArguments::OnOff:
    {
        bool flag = false;
        if (arguments.size() != 1 || !parseOnOff(arguments[0], flag))
            return unknown;
        state.on = flag;
        return kOk;
    }
    case FaultArguments::CountOrOff:
        if (arguments.size() != 1)
            return unknown;
        // "off" leaves the count at -1, which becomes the countdown; 0 is accepted as a real
        // count.
        if (arguments[0] != "off" && !parseCount(arguments[0], count))
            return usage;
        state.countdown = count;
        return kOk;
    case FaultArguments::CountAndByte:
    {
        // The limit of 16 also makes the cast to int harmless. A count of 0 ends the status
        // messages, as the loop in planReply then does nothing.
        if ((arguments.size() != 1 && arguments.size() != 2) || !parseCount(arguments[0], count) || count > 16)
            return unknown;
        // Base 0 takes both 0x9A and 154. A word that is no number gives 0 and fails the range
        // test, so 0 can only mean that no byte was given.
        const long first = arguments.size() == 2 ? std::strtol(arguments[1].c_str(), nullptr, 0) : 0;
        if (arguments.size() == 2 && (first < 0x80 || first > 0xFF))
            return failure("status byte must be 0x80 to 0xFF");
        state.count = static_cast<int>(count);
        state.firstByte = static_cast<int>(first);
        return kOk;
    }
    case FaultArguments::Command:
    case FaultArguments::CommandAndOther:
    case FaultArguments::CommandAndText:
    case FaultArguments::CommandAndDelay:
        break;
    }
    // What the option takes is what the rule needs; TIMES may follow.
    const std::size_t needed = static_cast<std::size_t>(optionArgumentCount(kind->arguments));
    // The code below reads the first argument for all remaining kinds and the second for those
    // with a text, another command or a delay. The count from optionArgumentCount must therefore
    // be at least 1 and 2 for them.
    if (arguments.size() != needed && arguments.size() != needed + 1)
        return unknown;
    if (arguments.size() == needed + 1 && (!parseCount(arguments.back(), count) || count == 0))
        return usage;
    FaultRule rule{arguments[0], count, 0, ""};
    // Tested before the ";" is added, so that a lone ";" is refused as a command.
    if (kind->arguments == FaultArguments::CommandAndOther && arguments[1].size() < 2)
        return usage;
    if (kind->arguments == FaultArguments::CommandAndOther || kind->arguments == FaultArguments::CommandAndText)
        rule.text = terminated(arguments[1]);
    if (kind->arguments == FaultArguments::CommandAndDelay)
    {
        double milliseconds = 0;
        if (!parseDouble(arguments[1], milliseconds) || milliseconds < 0 || milliseconds > 60000)
            return usage;
        // Entered in milliseconds and kept in seconds: 2500 becomes 2.5.
        rule.delay = milliseconds / 1000.0;
    }
    // Rules add up: a second one with the same pattern goes behind the first and does not replace
    // it.
    state.rules.push_back(rule);
    return kOk;
}

// Each branch tests key, number of words and value together, so a known key with a bad value
// usually falls through to the general failure at the end.
std::string Simulator::controlSet(const std::vector<std::string>& words, double now)
{
    const std::string key = words.size() >= 2 ? words[1] : "";
    const std::string value = words.size() >= 3 ? words[2] : "";
    bool flag = false;
    double number = 0;
    double second = 0;
    // Brings the mount up to now under the old settings before any are changed; otherwise a new
    // rate or position would also count for time already past. This happens even if the command is
    // then refused.
    mount.advance(now);
    if (key == "aligned" && words.size() == 3)
    {
        if (value == "no" || value == "NotAligned")
            mount.alignment = Alignment::NotAligned;
        else if (value == "preliminary" || value == "Preliminary")
            mount.alignment = Alignment::Preliminary;
        else if (value == "yes" || value == "Complete")
            mount.alignment = Alignment::Complete;
        else
            return failure("usage: set aligned no|preliminary|yes");
        return kOk;
    }
    if (key == "tracking" && words.size() == 3)
    {
        // Goes through the mount's own command, so the mount decides which names are valid:
        // "sidereal" is sent as "!RStrSidereal;". Faults, command mode and counters are bypassed.
        Reply reply = mount.execute(
            "!RStr" + std::string(1, static_cast<char>(std::toupper(value[0]))) + value.substr(1) + ";", now);
        return reply.kind == Reply::Kind::Answer ? kOk : failure("usage: set tracking drift|sidereal|custom");
    }
    if ((key == "parked" || key == "clock-set" || key == "refraction" || key == "pace") && words.size() == 3 &&
        parseOnOff(value, flag))
    {
        // Parking goes through setParked with the time, while the other three are plain flags;
        // pace belongs to the simulator and not to the mount.
        if (key == "parked")
            mount.setParked(flag, now);
        else
            (key == "clock-set" ? mount.clockSet : key == "refraction" ? mount.refraction : pace) = flag;
        return kOk;
    }
    if (key == "time-format" && (value == "24hr" || value == "12hr") && words.size() == 3)
    {
        mount.timeFormat24h = value == "24hr";
        return kOk;
    }
    if (key == "date-format" && (value == "dd/mm/yy" || value == "mm/dd/yy") && words.size() == 3)
    {
        mount.dateFormatDayFirst = value == "dd/mm/yy";
        return kOk;
    }
    if (key == "clock" && words.size() == 3 && parseIsoClock(value, number))
    {
        mount.setClock(number, now);
        return kOk;
    }
    if ((key == "slew-rate" || key == "slew-rate-ra" || key == "slew-rate-dec") && words.size() == 3 &&
        parseDouble(value, number) && number > 0 && number <= 1000)
    {
        // Each test leaves out only the other axis, so plain "slew-rate" passes both and sets the
        // two rates alike.
        if (key != "slew-rate-dec")
            mount.slewRateRa = number;
        if (key != "slew-rate-ra")
            mount.slewRateDec = number;
        return kOk;
    }
    if (key == "reply-delay" && words.size() == 3 && parseDouble(value, number) && number >= 0 && number <= 60000)
    {
        replyDelay = number / 1000.0;
        return kOk;
    }
    // One digit only, so the number is 0 to 9 and mount.sites needs ten entries, as the number is
    // used as an index unchecked.
    if (key == "site" && words.size() == 3 && value.size() == 1 && value[0] >= '0' && value[0] <= '9')
    {
        mount.siteNumber = value[0] - '0';
        return kOk;
    }
    // The three keys below change the site selected at this moment, so "set site 3" has to come
    // before the longitude meant for site 3.
    Site& site = mount.sites[mount.siteNumber];
    if (key == "longitude" && words.size() == 3 && parseAngleWithLetter(value, 'E', 'W', number) &&
        std::fabs(number) <= 180)
    {
        site.longitude = number;
        return kOk;
    }
    if (key == "latitude" && words.size() == 3 && parseAngleWithLetter(value, 'N', 'S', number) &&
        std::fabs(number) <= 90)
    {
        site.latitude = number;
        return kOk;
    }
    if (key == "timezone" && words.size() == 3 && parseTimezone(value, number))
    {
        site.timezone = number;
        return kOk;
    }
    if (words.size() == 4 && parseDouble(words[2], number) && parseDouble(words[3], second))
    {
        // Right ascension is in hours and 24 itself is refused, while a declination of exactly 90
        // or -90 is allowed.
        bool raDec = number >= 0 && number < 24 && std::fabs(second) <= 90;
        if (key == "position" && raDec)
        {
            // Puts the mount there at once, without a slew; the target is left alone.
            mount.ra = number;
            mount.dec = second;
            return kOk;
        }
        if (key == "target" && raDec)
        {
            mount.targetRa = number;
            mount.targetDec = second;
            return kOk;
        }
        // The hour angle is signed, 12 hours to either side, unlike the right ascension above.
        if (key == "park" && std::fabs(number) <= 12 && std::fabs(second) <= 90)
        {
            mount.parkHourAngle = number;
            mount.parkDec = second;
            return kOk;
        }
        if (key == "offsets" && std::fabs(number) <= 36000 && std::fabs(second) <= 36000)
        {
            mount.offsetRa = number;
            mount.offsetDec = second;
            return kOk;
        }
        // Any two finite numbers are taken, without a check of range or order.
        if (key == "limits")
        {
            mount.softLimitEast = number;
            mount.softLimitWest = second;
            return kOk;
        }
    }
    return failure("bad set command");
}

} // namespace vorksim
