// Runs the real vorksim program and talks to it over its pseudo-terminal and control socket.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_status.h"
#include "simulator.h"

namespace
{

constexpr int kTimeoutMs = 20000; // only a hang takes that long

// True also when poll reports just a hang-up or an error, since poll returns those without being
// asked. The caller's next read then tells data from a closed end. A timeout or a failed poll
// gives false.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd wait{fd, POLLIN, 0};
    return poll(&wait, 1, timeoutMs) == 1;
}

// Owns the child process, the read end of its standard output and a fresh temporary directory for
// its socket, state file and link. The unique directory keeps tests that run side by side from
// meeting on the same paths.
class VorksimProcess
{
public:
    explicit VorksimProcess(std::vector<std::string> arguments)
    {
        // Has to be a writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vorksim-test-XXXXXX";
        directory_ = mkdtemp(pattern);
        int output[2];
        if (pipe(output) != 0)
            return;
        // The program path goes in front because it becomes argv[0], which is also the path that
        // execv runs. The test's own options follow the fixed ones.
        arguments.insert(arguments.begin(), {VORKSIM_PROGRAM, "--pty", "--control", socketPath(), "--state-file",
                                             stateFile(), "--link", linkPath()});
        pid_ = fork();
        if (pid_ == 0)
        {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            // These pointers refer to the strings in arguments, which stay alive and unmoved until
            // execv replaces the process. The list must end in a null pointer.
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves out the exit handlers and the buffered
            // output copied from the parent, which exit would run and print a second time. The
            // parent then sees the pipe end and gets an empty first line.
            _exit(127);
        }
        // If the parent kept its copy of the write end, the pipe would never report its end after
        // the child died, and firstLine would sit out the whole timeout.
        close(output[1]);
        stdout_ = output[0];
    }

    ~VorksimProcess()
    {
        // Covers tests that stop early at a failed assertion. After terminate() the child is
        // already reaped, and its process number must not be signalled again because the system
        // may have given it to another process.
        if (pid_ > 0 && !exited_)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
        std::string cleanup = "rm -rf '" + directory_ + "'";
        (void)!std::system(cleanup.c_str());
    }

    std::string socketPath() const { return directory_ + "/control"; }
    std::string stateFile() const { return directory_ + "/state.json"; }
    std::string linkPath() const { return directory_ + "/line"; }

    // The first stdout line, "PTY <path>".
    std::string firstLine()
    {
        // Reading byte by byte leaves whatever follows the newline in the pipe. If the pipe ends
        // or stays silent, the text so far is returned, possibly empty, and the caller's check for
        // "PTY " fails.
        std::string line;
        char c = 0;
        while (waitReadable(stdout_, kTimeoutMs) && read(stdout_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // Ends it with SIGTERM; its exit status.
    int terminate()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        // Death by a signal gives -1, so a test that expects 0 also proves that the program
        // handled SIGTERM and left by an ordinary exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string directory_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
};

// A client's end of the pseudo-terminal, held open for the life of the object. Tests check
// isOpen() first, as a failed open leaves a negative descriptor.
class Port
{
public:
    explicit Port(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios settings{};
        if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0)
        {
            // Raw mode is needed because replies end in ";" and not in a newline: a terminal in
            // line mode would hold them back, and could also echo or translate bytes such as "\r".
            cfmakeraw(&settings);
            tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~Port()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }

    bool send(const std::string& bytes)
    {
        // A partial write counts as failure, since the rest of the bytes is not sent again.
        return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads that many bytes, or what comes before silence.
    std::string receive(std::size_t size)
    {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        while (got < size && waitReadable(fd_, kTimeoutMs))
        {
            const ssize_t count = ::read(fd_, bytes.data() + got, size - got);
            if (count <= 0)
                break;
            got += static_cast<std::size_t>(count);
        }
        return bytes.substr(0, got);
    }

    // Sends the command and reads until a ";" or a lone 0x8F, or silence.
    std::string exchange(const std::string& command)
    {
        if (!send(command))
            return "write failed";
        std::string reply;
        char c = 0;
        while (waitReadable(fd_, kTimeoutMs) && read(fd_, &c, 1) == 1)
        {
            reply += c;
            // 0x8F ends the reply only as its first byte. The cast matters where char is signed:
            // there the byte would be negative and never equal 0x8F. Anything after the ";", such
            // as "\r\n", stays unread for the next call, so tests with line ends use receive()
            // instead.
            if (c == ';' || (reply.size() == 1 && static_cast<unsigned char>(c) == 0x8F))
                break;
        }
        return reply;
    }

    // True when the other end has gone: a read fails or reports the end.
    bool hungUp()
    {
        // Any unread reply byte would make this false, so the test must have read its replies in
        // full before. Silence until the timeout gives false too.
        char c = 0;
        return waitReadable(fd_, kTimeoutMs) && read(fd_, &c, 1) <= 0;
    }

private:
    int fd_;
};

// Opens a new connection for each request, sends one line and returns the answer without its
// newline. Failure to connect comes back as text, so a comparison in a test shows the cause.
std::string controlLine(const std::string& socketPath, const std::string& line)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy leaves out the last byte, so the path stays
    // null-terminated even when it is cut.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return "connect failed";
    }
    std::string request = line + "\n";
    std::string reply;
    char c = 0;
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()))
        while (waitReadable(fd, kTimeoutMs) && read(fd, &c, 1) == 1 && c != '\n')
            reply += c;
    close(fd);
    return reply;
}

// Asks for the status until it holds the text.
bool statusReaches(const std::string& socketPath, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    // The status is asked for before the clock is looked at, so the text gets at least one chance
    // even if the control socket is slow.
    while (controlLine(socketPath, "status").find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat info
    {
    };
    // lstat looks at the link itself. With stat, a link left behind after its terminal had gone
    // would count as missing, and the checks on removal would pass wrongly.
    return lstat(path.c_str(), &info) == 0;
}

TEST(VorksimProgram, ServesCommandsOverItsPseudoTerminal)
{
    VorksimProcess vorksim({"--aligned", "yes", "--slew-rate", "50"});
    std::string first = vorksim.firstLine();
    ASSERT_EQ(first.rfind("PTY /dev/", 0), 0u) << first;
    Port port(first.substr(4));
    ASSERT_TRUE(port.isOpen());

    EXPECT_EQ(port.exchange("\xB1"), "\x8F");
    EXPECT_EQ(port.exchange("!AGas;"), "Complete;");
    EXPECT_EQ(port.exchange("!CG!AGak;"), "No;");
    EXPECT_EQ(port.exchange("!PSreYes;"), "OK;");
    EXPECT_EQ(port.exchange("!PGre;"), "Yes;");

    std::string status = controlLine(vorksim.socketPath(), "status");
    // The one framing error is "!CG", cut off by the "!" of the next command.
    EXPECT_NE(status.find("\"framingErrors\":1"), std::string::npos) << status;
    EXPECT_NE(status.find("\"refraction\":true"), std::string::npos) << status;
    // Five are the 0xB1 byte, !AGas;, !AGak;, !PSreYes; and !PGre;. The cut-off "!CG" is not among
    // them.
    EXPECT_NE(fileText(vorksim.stateFile()).find("\"commandsReceived\":5"), std::string::npos);

    EXPECT_EQ(controlLine(vorksim.socketPath(), "fault abort-piece !AGas;"), "OK");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "Ab"
    // of "Aborted" would become part of it.
    EXPECT_EQ(port.exchange("!AGas;"), "\xA5"
                                       "Aborted;");

    EXPECT_EQ(vorksim.terminate(), 0);
    EXPECT_FALSE(exists(vorksim.socketPath()));
    EXPECT_FALSE(exists(vorksim.linkPath()));
}

TEST(VorksimProgram, DroppedLineComesBackBehindTheSameLink)
{
    VorksimProcess vorksim({});
    ASSERT_EQ(vorksim.firstLine().rfind("PTY ", 0), 0u);
    // Opened through the link, because the link's name is what stays the same when the line comes
    // back. The pointer lets the test replace the port later.
    auto port = std::make_unique<Port>(vorksim.linkPath());
    ASSERT_TRUE(port->isOpen());
    EXPECT_EQ(port->exchange("!AGak;"), "No;");

    EXPECT_EQ(controlLine(vorksim.socketPath(), "drop"), "OK");
    EXPECT_TRUE(port->hungUp());
    EXPECT_FALSE(exists(vorksim.linkPath()));
    EXPECT_NE(controlLine(vorksim.socketPath(), "status").find("\"line\":\"down\""), std::string::npos);

    EXPECT_EQ(controlLine(vorksim.socketPath(), "restore"), "OK");
    port = std::make_unique<Port>(vorksim.linkPath());
    ASSERT_TRUE(port->isOpen());
    EXPECT_EQ(port->exchange("!AGak;"), "No;");
    EXPECT_EQ(vorksim.terminate(), 0);
}

// A reply still held back is lost with the restart; in order, so the acknowledge comes first only if
// neither that reply nor the commands sent before the mode-entry byte are answered.
TEST(VorksimProgram, ARestartLosesWhatWasNotSentAndAnswersOnlyTheModeEntryByte)
{
    VorksimProcess vorksim({"--aligned", "yes"});
    const std::string first = vorksim.firstLine();
    ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
    Port port(first.substr(4));
    const std::string socket = vorksim.socketPath();
    EXPECT_EQ(port.exchange("!PSreYes;"), "OK;");
    // 60000 ms is well beyond the test's 20 s timeout, so this reply is sure to be pending at the
    // restart. The 1 uses the fault up, so the later !PGre; is answered at once.
    ASSERT_EQ(controlLine(socket, "fault late-reply !PGre; 60000 1"), "OK");
    ASSERT_TRUE(port.send("!PGre;"));
    // The terminal and the control socket are separate channels, so the restart could overtake
    // !PGre; without this wait. The comma in the text keeps 2 from matching 20 or more.
    ASSERT_TRUE(statusReaches(socket, "\"commandsReceived\":2,"));

    ASSERT_EQ(controlLine(socket, "restart mm/dd/yy"), "OK");
    EXPECT_NE(controlLine(socket, "status").find("\"commandMode\":false,\"restarts\":1,"), std::string::npos);
    EXPECT_EQ(port.exchange("!PGre;!AGas;\xB1"), "\x8F");
    // "No" shows that the refraction set to Yes before the restart is back at its starting value.
    EXPECT_EQ(port.exchange("!PGre;"), "No;");
    EXPECT_EQ(port.exchange("!AGas;"), "Complete;");
    EXPECT_EQ(port.exchange("!TGdf;"), "mm/dd/yy;");
    const std::string status = controlLine(socket, "status");
    EXPECT_NE(status.find("\"commandMode\":true,\"restarts\":1,"), std::string::npos) << status;
    EXPECT_NE(status.find("\"commandsIgnored\":2,"), std::string::npos) << status;
    EXPECT_EQ(vorksim.terminate(), 0);
}

TEST(VorksimProgram, FaultOptionsApplyFromTheStart)
{
    VorksimProcess vorksim({"--crlf", "--refuse", "!AGas;", "--stray", "!AGak;", "0", "--restart-after", "3"});
    const std::string first = vorksim.firstLine();
    ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
    Port port(first.substr(4));
    // Read by length, since exchange() would stop at the first ";". The single-byte acknowledge
    // has no line end, while the stray "0;" gets its own. The literal is split so that the "0" is
    // not taken into the hex escape.
    const std::string replies = "\x8F"
                                "0;\r\nNo;\r\nError: refused;\r\n";
    ASSERT_TRUE(port.send("\xB1!AGak;!AGas;"));
    EXPECT_EQ(port.receive(replies.size()), replies);
    // Restarted after the third command: the next one goes unanswered.
    ASSERT_TRUE(port.send("!AGak;\xB1"));
    // The 0xB1 byte counted as the first of the three commands. Had !AGak; been answered, the
    // first byte here would be the "0" of its stray text.
    EXPECT_EQ(port.receive(1), "\x8F");
    EXPECT_EQ(vorksim.terminate(), 0);
}

// Each fault's option is its control command run at start, with what the option takes.
TEST(VorksimProgram, EveryFaultHasItsOption)
{
    // Sample values for each form of arguments a fault can take. A form without an entry makes
    // at() throw, so a new one fails this test until it is added here.
    const std::map<std::string, std::vector<std::string>> optionArguments = {
        {"N", {"3"}},
        {"COMMAND", {"!AGas;"}},
        {"COMMAND OTHER", {"!AGas;", "!AGak;"}},
        {"COMMAND TEXT", {"!AGas;", "No"}},
        {"COMMAND MS", {"!AGas;", "100"}},
    };
    std::vector<std::string> arguments;
    for (const vorksim::FaultKind& kind : vorksim::kFaults)
    {
        arguments.push_back(std::string("--") + kind.control);
        const std::string takes = vorksim::optionArguments(kind.arguments);
        if (!takes.empty())
            for (const std::string& argument : optionArguments.at(takes))
                arguments.push_back(argument);
    }
    VorksimProcess vorksim(arguments);
    ASSERT_EQ(vorksim.firstLine().rfind("PTY ", 0), 0u);

    // An in-process simulator without faults supplies the default values. Each fault's member in
    // the program's status must differ from them, which shows that the option took effect and was
    // not merely accepted.
    vorksim::Simulator untouched(0.0);
    vorksim::LineAction action;
    const auto defaults = faultMembers(untouched.control("status", 0, action));
    const auto members = faultMembers(controlLine(vorksim.socketPath(), "status"));
    for (const vorksim::FaultKind& kind : vorksim::kFaults)
        EXPECT_NE(members.at(kind.json), defaults.at(kind.json)) << kind.control;
    EXPECT_EQ(vorksim.terminate(), 0);
}

TEST(VorksimProgram, PacedRepliesTakeTheirByteTimeAfterTheDelay)
{
    const std::string model(60, 'M');
    VorksimProcess vorksim({"--pace", "--reply-delay", "200", "--model", model});
    std::string first = vorksim.firstLine();
    ASSERT_EQ(first.rfind("PTY ", 0), 0u);
    Port port(first.substr(4));
    using Clock = std::chrono::steady_clock;

    auto start = Clock::now();
    EXPECT_EQ(port.exchange("!AGak;"), "No;");
    double delayed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(delayed, 0.2);
    EXPECT_LT(delayed, 3.0);

    EXPECT_EQ(controlLine(vorksim.socketPath(), "set reply-delay 0"), "OK");
    start = Clock::now();
    EXPECT_EQ(port.exchange("!HGsm;"), model + ";");
    // The model and its ";" make 61 bytes, at 10/19200 s each about 0.032 s. The delay was set to
    // 0 before, so pacing alone has to account for this time.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 61 * 10.0 / 19200.0);
}

} // namespace

TEST(VorksimProgram, HelpPrintsTheOptionsAndABadOptionFails)
{
    const struct
    {
        // popen hands the line to a shell and captures standard output only, so the bad option
        // needs 2>&1 for its message to be seen.
        const char* arguments;
        int status;
        const char* printed;
    } cases[] = {
        {"--help", 0, "--aligned no|preliminary|yes"},
        {"-h", 0, "--slew-rate DEG_PER_S"},
        {"--no-such-option 2>&1", 2, "bad option: --no-such-option"},
    };
    for (const auto& example : cases)
    {
        const std::string command = std::string(VORKSIM_PROGRAM) + " " + example.arguments;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string printed;
        char buffer[4096];
        // Reads to the end before pclose, so the program can neither block on a full pipe nor lose
        // its reader while it prints.
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            printed.append(buffer, got);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == example.status) << command << ": " << status;
        EXPECT_NE(printed.find(example.printed), std::string::npos) << printed;
    }
}
