// vorksim: serves the simulated VORK controller on a pseudo-terminal or a serial device.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"
#include "vork_version.h"

namespace
{

// Ten bits per byte at 19200 baud is about 0.52 ms, so a 20-byte reply takes about 10.4 ms.
constexpr double kByteTime = 10.0 / 19200.0; // seconds: start bit, 8 data bits, stop bit
constexpr std::size_t kMaxControlLine = 4096;
constexpr std::size_t kMaxControlClients = 32;
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;
constexpr double kDeviceRetry = 1.0; // seconds before a lost serial device is opened again

// Written by the signal handler and read by Server::run, hence the volatile sig_atomic_t.
// wakeWrite stays -1 until main has made the pipe.
volatile sig_atomic_t stopRequested = 0;
int wakeWrite = -1;

// Uses only what a signal handler may call. The flag alone could be set just after run has tested
// it and before poll sleeps; the byte in the pipe makes that poll return at once. The pipe is
// non-blocking, so repeated signals cannot hang here.
void onStopSignal(int)
{
    stopRequested = 1;
    if (wakeWrite >= 0)
    {
        char byte = 0;
        (void)!write(wakeWrite, &byte, 1);
    }
}

// The steady clock does not jump when the system time is set, so due times and waits stay correct.
double steadyNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void logLine(const std::string& text)
{
    std::fprintf(stderr, "vorksim: %s\n", text.c_str());
}

// Also marks the descriptor close-on-exec, so a program started from this process would not
// inherit it.
void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Raw mode stops the terminal layer from echoing, translating line ends or waiting for whole
// lines, so bytes pass unchanged. The flags then set 8 data bits, no parity, one stop bit and no
// hardware flow control; CLOCAL ignores the modem lines. Returns false when the descriptor does
// not accept terminal settings.
bool setRawSerial(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Filled by parseOptions. An empty path or link means that the feature is off.
struct Options
{
    bool usePty = true;
    std::string device;
    std::string link;
    std::string controlPath;
    std::string stateFile;
    std::string replayTrace;
    unsigned seed = 1;
    // In seconds, while the command line takes milliseconds. A negative value means that a line
    // dropped by the simulator stays down until a control command restores it.
    double restoreAfter = -1;
    bool verbose = false;
    std::vector<std::string> controlLines; // initial state and faults, as control commands
};

// The serial line: a pseudo-terminal master (with the slave held open, so that the
// master does not see a hang-up while the other side closes and reopens it) or a device.
class Line
{
public:
    // May be called again after close, which is how Server::restore brings the line back. A new
    // pseudo-terminal can get another name, so callers must read name() again after each open.
    bool open(const Options& options)
    {
        if (!options.usePty)
            return openDevice(options.device);
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname(fd_) == nullptr)
            return fail("cannot create a pseudo-terminal");
        name_ = ptsname(fd_);
        // The raw settings are made on the slave side, the side a client opens. The global :: is
        // needed here because the member functions open and close hide the system calls.
        slaveFd_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        if (slaveFd_ < 0 || !setRawSerial(slaveFd_))
            return fail("cannot set up " + name_);
        setNonBlocking(fd_);
        fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
        return true;
    }

    // Setting both descriptors to -1 makes a second call harmless and lets isOpen report the
    // state. name_ is kept.
    void close()
    {
        if (slaveFd_ >= 0)
            ::close(slaveFd_);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = slaveFd_ = -1;
    }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

private:
    bool openDevice(const std::string& path)
    {
        name_ = path;
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || !setRawSerial(fd_))
            return fail("cannot open " + path + ": " + std::strerror(errno));
        setNonBlocking(fd_);
        return true;
    }

    // Closes whatever was opened before the failing step, so a failed open leaves no descriptor
    // behind. It returns false so that callers can return its result directly.
    bool fail(const std::string& message)
    {
        logLine(message);
        close();
        return false;
    }

    int fd_ = -1;
    int slaveFd_ = -1;
    std::string name_;
};

bool isSymlink(const std::string& path)
{
    // The word struct is required, because the function stat has the same name as the type. lstat
    // looks at the link itself, so a link whose target is gone still counts.
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0;
}

// Points the link at the target in one step, so a reader never finds it missing half-way.
void updateLink(const std::string& link, const std::string& target)
{
    std::string temporary = link + ".tmp" + std::to_string(getpid());
    // symlink fails when its name exists, so a leftover from an earlier process with the same
    // process id has to go first.
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), link.c_str()) != 0)
    {
        logLine("cannot link " + link + " to " + target + ": " + std::strerror(errno));
        unlink(temporary.c_str());
    }
}

// Removes nothing but a symbolic link, so a regular file that has taken the name in the meantime
// stays.
void removeLink(const std::string& link)
{
    if (!link.empty() && isSymlink(link))
        unlink(link.c_str());
}

void writeStateFile(const std::string& path, const std::string& json)
{
    // A fresh temporary name in the same folder, so the rename replaces the file in one step.
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the XXXXXX in place, so temporary holds the real name from here on.
    int fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        logLine("cannot write next to " + path + ": " + std::strerror(errno));
        return;
    }
    std::string text = json + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // mkstemp creates the file readable by its owner only; this lets other users read the state.
    fchmod(fd, 0644);
    // close stands first so that it runs even when the write fell short. The rename happens only
    // after a full write and a good close, so the old file survives a failure.
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        logLine("cannot replace " + path + ": " + std::strerror(errno));
        unlink(temporary.c_str());
    }
}

// Returns a listening descriptor, or -1 after logging the reason. The caller owns the descriptor,
// and Server::shutdown closes it and removes the path.
int openControlSocket(const std::string& path)
{
    sockaddr_un address{};
    // A path exactly as long as sun_path is refused too, because the terminating zero copied below
    // needs the last byte.
    if (path.size() >= sizeof address.sun_path)
    {
        logLine("control socket path too long: " + path);
        return -1;
    }
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) == 0)
    {
        if (!S_ISSOCK(info.st_mode))
        {
            logLine("control path exists and is not a socket: " + path);
            return -1;
        }
        // A socket file outlives the process that bound it, and bind fails on an existing path, so
        // an old one is removed first. Other kinds of file were refused above.
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
    {
        logLine("cannot listen on " + path + ": " + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

// One connected control client. input holds the bytes received after its last newline, until the
// rest of that request arrives.
struct ControlClient
{
    int fd;
    std::string input;
};

// A piece of output waiting for its time. due is in seconds on the scale of Server::now(), and
// exchange is handed back to the simulator when the piece is scheduled and when it is written.
struct Scheduled
{
    double due;
    std::string bytes;
    std::uint64_t exchange;
};

// Joins the simulator to the line and the control socket in a single thread. Bytes read from the
// line go to the simulator, its answer is queued in output_ with due times, and writeDueOutput
// sends what is due. Control requests can change the simulator or drop and restore the line.
// Options and simulator are held by reference and must outlive the server. Call start first, then
// run, then shutdown, which is also needed when start fails.
class Server
{
public:
    Server(const Options& options, vorksim::Simulator& simulator, double start)
        : options_(options), simulator_(simulator), start_(start)
    {
    }

    bool start(int controlFd)
    {
        controlFd_ = controlFd;
        if (!line_.open(options_))
            return false;
        announceLine();
        return true;
    }

    // Each turn waits for input or the next due time, then reads, serves the clients, writes and
    // restores. Returns when a stop signal came or poll failed.
    void run(int wakeRead)
    {
        while (!stopRequested)
        {
            // The order of the entries matters: wake pipe, line if open, control socket if any,
            // then the clients. The reading side below walks through them in the same order.
            std::vector<pollfd> fds{{wakeRead, POLLIN, 0}};
            // Room on the line matters only for a piece that is due and did not fit.
            bool blocked = !output_.empty() && output_.front().due <= now();
            // Asking for POLLOUT all the time would make poll return at once on a line that has
            // room, and the loop would spin.
            if (line_.isOpen())
                fds.push_back({line_.fd(), static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0});
            if (controlFd_ >= 0)
                fds.push_back({controlFd_, POLLIN, 0});
            for (const ControlClient& client : clients_)
                fds.push_back({client.fd, POLLIN, 0});

            // When blocked, the front piece is already due and waitMilliseconds would give 0, so a
            // fixed 200 ms is used. An interrupted poll is no error: revents are still zero and
            // the loop tests stopRequested again.
            if (poll(fds.data(), fds.size(), blocked ? 200 : waitMilliseconds()) < 0 && errno != EINTR)
            {
                logLine(std::string("poll: ") + std::strerror(errno));
                return;
            }
            std::size_t index = 1;
            // index moves on only if the line had an entry. It has already moved when readLine
            // drops the line, so the later entries still match.
            if (line_.isOpen() && (fds[index++].revents & (POLLIN | POLLHUP | POLLERR)))
                readLine();
            if (controlFd_ >= 0 && (fds[index++].revents & POLLIN))
                acceptClient();
            serveClients(fds, index);
            writeDueOutput();
            if (restoreAt_ >= 0 && now() >= restoreAt_)
                restore();
        }
    }

    void shutdown()
    {
        line_.close();
        removeLink(options_.link);
        for (const ControlClient& client : clients_)
            close(client.fd);
        if (controlFd_ >= 0)
        {
            close(controlFd_);
            unlink(options_.controlPath.c_str());
        }
    }

private:
    // Seconds since start_. main gives the simulator the same origin, so times can pass between
    // the two unchanged.
    double now() const { return steadyNow() - start_; }

    // Waits for the earliest of the next due piece, the planned restore and a cap of 0.2 s.
    // Rounding up avoids waking just before the time: 12.3 ms left gives 13, where 12 would cause
    // an extra turn. Times already past give 0.
    int waitMilliseconds() const
    {
        double wait = 0.2;
        if (!output_.empty())
            wait = std::min(wait, output_.front().due - now());
        if (restoreAt_ >= 0)
            wait = std::min(wait, restoreAt_ - now());
        return std::max(0, static_cast<int>(std::ceil(wait * 1000.0)));
    }

    // Runs after each successful open, as the name may be new. The link is moved before the state
    // is saved, so the state file does not name a line that the link does not yet lead to.
    void announceLine()
    {
        simulator_.lineUp = true;
        simulator_.lineName = line_.name();
        if (!options_.link.empty())
            updateLink(options_.link, line_.name());
        logLine("serving " + line_.name());
        saveState();
    }

    void saveState()
    {
        if (!options_.stateFile.empty())
            writeStateFile(options_.stateFile, simulator_.statusJson(now()));
    }

    void readLine()
    {
        char buffer[4096];
        ssize_t count = read(line_.fd(), buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // End of file or a real error means that the other end is gone. The line is closed and
        // opened again after kDeviceRetry, whatever restoreAfter says.
        if (count <= 0)
        {
            logLine("line lost: " + std::string(count == 0 ? "end of file" : std::strerror(errno)));
            drop(kDeviceRetry);
            return;
        }
        if (options_.verbose)
            logLine("<- " + vorksim::printable(std::string(buffer, count)));
        vorksim::LineOutput output = simulator_.receive(buffer, static_cast<std::size_t>(count), now());
        schedule(output.pieces);
        // The drop waits until output_ is empty, so the pieces queued just above still go out;
        // writeDueOutput carries it out.
        if (output.dropLine)
            dropWhenWritten_ = true;
        saveState();
    }

    // Turns the pauses of a reply into absolute times. Starting no earlier than lastDue_ keeps a
    // new reply behind the previous one. Paced, a 10-byte piece due at 1.000 s ends at about
    // 1.0052 s, and the pause of the next piece counts from there; unpaced, it counts from 1.000
    // s.
    void schedule(const std::vector<vorksim::Piece>& pieces)
    {
        double due = std::max(now(), lastDue_);
        for (const vorksim::Piece& piece : pieces)
        {
            // Nobody reads the line: keep the backlog bounded.
            if (queuedBytes() + piece.bytes.size() > kMaxQueuedBytes)
            {
                logLine("nobody reads the line; reply dropped");
                // The remaining pieces of this reply are dropped as well, while those already
                // queued stay.
                break;
            }
            due += piece.pauseBefore;
            output_.push_back(Scheduled{due, piece.bytes, piece.exchange});
            simulator_.pieceScheduled(piece.exchange, due);
            if (simulator_.pace)
                due += kByteTime * piece.bytes.size();
        }
        lastDue_ = due;
    }

    std::size_t queuedBytes() const
    {
        std::size_t total = 0;
        for (const Scheduled& piece : output_)
            total += piece.bytes.size();
        return total;
    }

    void writeDueOutput()
    {
        while (line_.isOpen() && !output_.empty() && output_.front().due <= now())
        {
            Scheduled& next = output_.front();
            // Copied because writePaced moves next.due forward byte by byte, and pieceWritten is
            // to get the time from before that.
            const double due = next.due;
            // An unfinished piece stays at the front, so order is kept and a later turn goes on
            // with the rest. Returning here also holds back a pending drop.
            if (!(simulator_.pace ? writePaced(next) : writeAtOnce(next)))
                return;
            simulator_.pieceWritten(next.exchange, due, now());
            output_.pop_front();
        }
        if (dropWhenWritten_ && output_.empty())
        {
            dropWhenWritten_ = false;
            drop(options_.restoreAfter);
        }
    }

    // Writes what the line takes now; true when the piece is gone.
    bool writeAtOnce(Scheduled& piece)
    {
        ssize_t written = write(line_.fd(), piece.bytes.data(), piece.bytes.size());
        if (written < 0)
        {
            if (errno != EAGAIN && errno != EINTR)
                logLine(std::string("write: ") + std::strerror(errno));
            return false;
        }
        if (options_.verbose)
            logLine("-> " + vorksim::printable(piece.bytes.substr(0, static_cast<std::size_t>(written))));
        // The line may take only part of the piece; just that part is removed, so no byte is sent
        // twice.
        piece.bytes.erase(0, static_cast<std::size_t>(written));
        return piece.bytes.empty();
    }

    // One byte per byte time; pieces are short, so waiting here holds the loop for a few milliseconds only.
    bool writePaced(Scheduled& piece)
    {
        while (!piece.bytes.empty())
        {
            // A byte is there once its stop bit has gone by.
            double wait = piece.due + kByteTime - now();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            // A one-byte copy lets writeAtOnce do the writing and logging. The real piece loses
            // its byte only after success, so a refused byte is tried again.
            Scheduled first{piece.due, piece.bytes.substr(0, 1), piece.exchange};
            if (!writeAtOnce(first))
                return false;
            piece.bytes.erase(0, 1);
            piece.due += kByteTime;
        }
        return true;
    }

    // Does nothing when the line is already down, so a restore that is already planned keeps its
    // time. Otherwise it discards unsent output, and a negative restoreAfter plans no return.
    void drop(double restoreAfter)
    {
        if (!line_.isOpen())
            return;
        logLine("dropping the line " + line_.name());
        line_.close();
        output_.clear();
        lastDue_ = 0;
        removeLink(options_.link);
        simulator_.lineDropped();
        simulator_.lineUp = false;
        restoreAt_ = restoreAfter >= 0 ? now() + restoreAfter : -1;
        saveState();
    }

    // Called when restoreAt_ has passed or by a control request. A failed open plans the next
    // attempt one second later, so a lost device is tried until it is back.
    void restore()
    {
        restoreAt_ = -1;
        if (line_.isOpen())
            return;
        if (line_.open(options_))
            announceLine();
        else
            restoreAt_ = now() + kDeviceRetry;
    }

    void acceptClient()
    {
        int fd = accept(controlFd_, nullptr, nullptr);
        if (fd < 0)
            return;
        // The client is accepted first and then closed; left in the queue, it would keep the
        // listening socket readable and poll would return at once each turn.
        if (clients_.size() >= kMaxControlClients)
        {
            logLine("too many control clients; closing the newest");
            close(fd);
            return;
        }
        setNonBlocking(fd);
        clients_.push_back(ControlClient{fd, ""});
    }

    void serveClients(const std::vector<pollfd>& fds, std::size_t firstIndex)
    {
        std::vector<ControlClient> kept;
        for (std::size_t i = 0; i < clients_.size(); ++i)
        {
            ControlClient& client = clients_[i];
            // A client accepted in this turn has no entry in fds yet, and the index test keeps it
            // unserved until the next poll. Any event leads to a read, so a hang-up shows as end
            // of file.
            if (firstIndex + i < fds.size() && fds[firstIndex + i].revents && !serveClient(client))
            {
                close(client.fd);
                continue;
            }
            kept.push_back(client);
        }
        clients_ = std::move(kept);
    }

    // Returns false when the client is to be closed. One read may bring several requests or a part
    // of one: "a\nb\nc" answers a and b and keeps c in input.
    bool serveClient(ControlClient& client)
    {
        char buffer[1024];
        ssize_t count = read(client.fd, buffer, sizeof buffer);
        if (count < 0)
            return errno == EAGAIN || errno == EINTR;
        if (count == 0)
            return false;
        client.input.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = client.input.find('\n')) != std::string::npos;)
        {
            std::string request = client.input.substr(0, end);
            client.input.erase(0, end + 1);
            if (!request.empty() && request.back() == '\r')
                request.pop_back();
            if (!answerControl(client.fd, request))
                return false;
        }
        // Only text without a newline is left here, so the limit applies to an unfinished request
        // and not to several short ones in one read.
        if (client.input.size() > kMaxControlLine)
        {
            client.input.clear();
            return answerLine(client.fd, "ERROR line too long");
        }
        return true;
    }

    // The simulator answers first and reports through action what should happen to the line, which
    // only the server can change. The reply may then be replaced by an error if the line was not
    // in the right state.
    bool answerControl(int fd, const std::string& request)
    {
        vorksim::LineAction action;
        std::string reply = simulator_.control(request, now(), action);
        if (action.kind == vorksim::LineAction::Kind::Drop)
        {
            if (!line_.isOpen())
                reply = "ERROR the line is already down";
            drop(action.restoreAfter);
        }
        else if (action.kind == vorksim::LineAction::Kind::Restore)
        {
            if (line_.isOpen())
                reply = "ERROR the line is up";
            restore();
            // restore has already planned another attempt, so the line can still come back later
            // although this request gets an error.
            if (!line_.isOpen())
                reply = "ERROR cannot bring the line back";
        }
        else if (action.kind == vorksim::LineAction::Kind::Restart)
        {
            // A controller that lost its power sends nothing it had not sent yet.
            output_.clear();
            lastDue_ = 0;
        }
        if (reply.rfind("ERROR", 0) == 0)
            logLine("control \"" + request + "\": " + reply);
        saveState();
        return answerLine(fd, reply);
    }

    // Replies are short and the client waits for each, so a blocking write is fine.
    static bool answerLine(int fd, const std::string& reply)
    {
        std::string text = reply + "\n";
        std::size_t sent = 0;
        while (sent < text.size())
        {
            ssize_t count = send(fd, text.data() + sent, text.size() - sent, 0);
            if (count < 0 && (errno == EAGAIN || errno == EINTR))
            {
                // The client sockets are non-blocking, so a full buffer is waited out here, up to
                // one second at a time. During that wait the whole loop stands still; on timeout
                // false makes the caller close the client.
                pollfd wait{fd, POLLOUT, 0};
                if (poll(&wait, 1, 1000) <= 0)
                    return false;
                continue;
            }
            if (count <= 0)
                return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    const Options& options_;
    vorksim::Simulator& simulator_;
    double start_;
    Line line_;
    int controlFd_ = -1;
    std::vector<ControlClient> clients_;
    std::deque<Scheduled> output_;
    double lastDue_ = 0;
    bool dropWhenWritten_ = false;
    double restoreAt_ = -1;
};

void usage(std::FILE* out)
{
    std::fputs(
        "usage: vorksim [--pty | --device PATH] [--link PATH] [--control SOCKET] [--state-file FILE]\n"
        "               [--pace] [--reply-delay MS] [--slew-rate DEG_PER_S] [--slew-rate-ra DEG_PER_S]\n"
        "               [--slew-rate-dec DEG_PER_S] [--seed N] [--verbose]\n"
        "               [--aligned no|preliminary|yes] [--parked yes|no] [--clock-set yes|no]\n"
        "               [--clock YYYY-MM-DDTHH:MM:SS] [--time-format 24hr|12hr] [--date-format dd/mm/yy|mm/dd/yy]\n"
        "               [--site N] [--site-name TEXT] [--longitude DDD:MM:SS{E|W}] [--latitude DD:MM:SS{N|S}]\n"
        "               [--timezone HH:MM{E|W}] [--tracking drift|sidereal|custom] [--offsets RA DEC]\n"
        "               [--position RA_HOURS DEC_DEGREES] [--park HA_HOURS DEC_DEGREES] [--refraction yes|no]\n"
        "               [--limits EAST WEST] [--model TEXT] [--firmware TEXT] [--active-fault TEXT]\n",
        out);
    // With the space put before each option, 14 gives the same 15-column indent as the fixed text
    // above.
    const std::string indent(14, ' ');
    std::string line = indent;
    for (const vorksim::FaultKind& kind : vorksim::kFaults)
    {
        const std::string arguments = vorksim::optionArguments(kind.arguments);
        const std::string option = std::string("[--") + kind.control + (arguments.empty() ? "" : " ") + arguments + "]";
        // The 1 counts that space, so lines built from several options stay within 110 columns.
        if (line.size() + 1 + option.size() > 110)
        {
            std::fprintf(out, "%s\n", line.c_str());
            line = indent;
        }
        line += " " + option;
    }
    std::fprintf(out, "%s\n", line.c_str());
    std::fputs("               [--restore-after MS] [--replay TRACE] [--help] [--version]\n"
               "Every option is described in tools/vorksim/README.md.\n",
               out);
}

struct OptionToControl
{
    const char* option;
    const char* control;
    int arguments;
};

// Options that are only another spelling of a control command. The arguments are appended with
// spaces: "--offsets 1 2" becomes "set offsets 1 2". Their values are checked when main passes the
// lines to the simulator.
const OptionToControl kControlOptions[] = {
    {"--aligned", "set aligned", 1},
    {"--parked", "set parked", 1},
    {"--clock-set", "set clock-set", 1},
    {"--clock", "set clock", 1},
    {"--time-format", "set time-format", 1},
    {"--date-format", "set date-format", 1},
    {"--site", "set site", 1},
    {"--site-name", "set site-name", 1},
    {"--longitude", "set longitude", 1},
    {"--latitude", "set latitude", 1},
    {"--timezone", "set timezone", 1},
    {"--tracking", "set tracking", 1},
    {"--offsets", "set offsets", 2},
    {"--position", "set position", 2},
    {"--park", "set park", 2},
    {"--refraction", "set refraction", 1},
    {"--limits", "set limits", 2},
    {"--model", "set model", 1},
    {"--firmware", "set firmware", 1},
    {"--active-fault", "set active-fault", 1},
    {"--slew-rate", "set slew-rate", 1},
    {"--slew-rate-ra", "set slew-rate-ra", 1},
    {"--slew-rate-dec", "set slew-rate-dec", 1},
    {"--reply-delay", "set reply-delay", 1},
};

// A fault's option is the control command of the same name; one that takes on|off switches it on.
bool faultOption(const std::string& option, std::string& control, int& arguments)
{
    const vorksim::FaultKind* kind = option.rfind("--", 0) == 0 ? vorksim::findFault(option.substr(2)) : nullptr;
    if (!kind)
        return false;
    control = vorksim::faultLine(kind->fault, {});
    if (kind->arguments == vorksim::FaultArguments::OnOff)
        control += " on";
    arguments = vorksim::optionArgumentCount(kind->arguments);
    return true;
}

enum class Request
{
    run,
    help,
    version,
};

// Returns false after logging the first bad option. Help and version end the parsing at once, so
// options after them are not looked at.
bool parseOptions(int argc, char** argv, Options& options, Request& request)
{
    std::vector<std::string> positionLines;
    for (int i = 1; i < argc; ++i)
    {
        std::string option = argv[i];
        // Takes the next argument as the value and moves i past it. When there is none it returns
        // false, so the option matches no branch below and ends up reported as bad.
        auto value = [&](std::string& out)
        {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (option == "--pty")
            options.usePty = true;
        else if (option == "--device" && value(options.device))
            options.usePty = false;
        else if (option == "--link" && value(options.link))
            continue;
        else if (option == "--control" && value(options.controlPath))
            continue;
        else if (option == "--state-file" && value(options.stateFile))
            continue;
        else if (option == "--replay" && value(options.replayTrace))
            continue;
        else if (option == "--pace")
            options.controlLines.push_back("set pace on");
        else if (option == "--verbose")
            options.verbose = true;
        else if (option == "--seed" && value(text))
            options.seed = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
        else if (option == "--restore-after" && value(text))
            options.restoreAfter = std::atof(text.c_str()) / 1000.0;
        else if (option == "--help" || option == "-h")
        {
            request = Request::help;
            return true;
        }
        else if (option == "--version")
        {
            request = Request::version;
            return true;
        }
        else
        {
            auto entry = std::find_if(std::begin(kControlOptions), std::end(kControlOptions),
                                      [&](const OptionToControl& known) { return option == known.option; });
            std::string line;
            int arguments = 0;
            if (entry != std::end(kControlOptions))
            {
                line = entry->control;
                arguments = entry->arguments;
            }
            // Here i is the option itself, so its last argument is argv[i + arguments]. With argc
            // 4, i 2 and two arguments that would be argv[4], which is past the end, and the
            // option is refused.
            if ((line.empty() && !faultOption(option, line, arguments)) || i + arguments >= argc)
            {
                logLine("bad option: " + option);
                return false;
            }
            for (int k = 0; k < arguments; ++k)
                line += std::string(" ") + argv[++i];
            // Position and park state apply after the site and clock they depend on.
            (option == "--position" || option == "--parked" ? positionLines : options.controlLines).push_back(line);
        }
    }
    options.controlLines.insert(options.controlLines.end(), positionLines.begin(), positionLines.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    Request request = Request::run;
    if (!parseOptions(argc, argv, options, request))
    {
        usage(stderr);
        return 2;
    }
    if (request == Request::help)
    {
        usage(stdout);
        return 0;
    }
    if (request == Request::version)
    {
        std::printf("vorksim %s\n", VORK_VERSION_TEXT);
        return 0;
    }
    double start = steadyNow();
    vorksim::Simulator simulator(0.0, options.seed);
    simulator.clockOrigin = start;
    simulator.log = logLine;
    // Start options take the same path as control commands, so both follow the same rules. They
    // run at time 0 and in order, and the first error ends the program with status 2.
    for (const std::string& line : options.controlLines)
    {
        vorksim::LineAction action;
        std::string reply = simulator.control(line, 0.0, action);
        if (reply.rfind("ERROR", 0) == 0)
        {
            logLine("bad option value (" + line + "): " + reply);
            return 2;
        }
    }
    simulator.keepStartState(0.0);
    if (!options.replayTrace.empty())
    {
        std::ifstream trace(options.replayTrace);
        std::string error;
        auto replay = std::make_unique<vorksim::Replay>();
        // Reading the trace to its end leaves the stream failed: only load's answer tells.
        const bool loaded = trace ? replay->load(trace, error) : (error = std::strerror(errno), false);
        if (!loaded)
        {
            logLine("cannot replay " + options.replayTrace + ": " + error);
            return 2;
        }
        logLine("replaying " + std::to_string(replay->exchanges()) + " exchanges of " + options.replayTrace);
        simulator.replay = std::move(replay);
    }
    // updateLink renames over the path, which would replace an ordinary file, so only a free name
    // or an existing symbolic link is accepted.
    if (!options.link.empty() && pathExists(options.link) && !isSymlink(options.link))
    {
        logLine("link path exists and is not a symbolic link: " + options.link);
        return 2;
    }

    int wakePipe[2];
    if (pipe(wakePipe) != 0)
        return 1;
    setNonBlocking(wakePipe[0]);
    setNonBlocking(wakePipe[1]);
    // Set before the handlers are installed, so a signal that reaches onStopSignal finds the pipe
    // ready.
    wakeWrite = wakePipe[1];
    struct sigaction stop
    {
    };
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // Without this, writing to a control client that has gone would kill the process; now send
    // fails and the client is closed.
    signal(SIGPIPE, SIG_IGN);

    int controlFd = -1;
    if (!options.controlPath.empty() && (controlFd = openControlSocket(options.controlPath)) < 0)
        return 1;
    Server server(options, simulator, start);
    if (!server.start(controlFd))
    {
        // The control socket is already bound, so it must be closed and its path removed on this
        // way out too.
        server.shutdown();
        return 1;
    }
    if (options.usePty)
    {
        // Tells the program that started this one which terminal to open. Log lines go to stderr,
        // so stdout carries only this line. The flush matters when stdout is a pipe, where the
        // text would otherwise stay in the buffer.
        std::printf("PTY %s\n", simulator.lineName.c_str());
        std::fflush(stdout);
    }
    server.run(wakePipe[0]);
    server.shutdown();
    logLine("stopped");
    return 0;
}
